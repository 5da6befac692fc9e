/*
 * Runs the example program twice on one database: the second query, wheat without tariff, must
 * pass over the story just added and still find the first run's, so stories have to outlast the
 * process that stored them.
 */
#include <gmock/gmock.h>

#include "tests/support/database.h"

namespace {

using testing::EndsWith;

using Example = DatabaseTest;

TEST_F(Example, FindsItsOwnStoryAndThoseOfEarlierRuns) {
  Create_Database();
  const auto run = [](const char* headline, const char* body, const char* query) {
    const Outcome outcome = Run_Program({EXAMPLE, headline, body, query});
    EXPECT_EQ(outcome.exit_code, 0) << outcome.output;
    return outcome.output;
  };
  const std::string first = "Found 0/0: Harvest\r\n\r\nWheat exports rose.\n";
  EXPECT_THAT(run("Harvest", "Wheat exports rose.", "KEY=(\"wheat export\")"), EndsWith(first));
  EXPECT_THAT(run("Trade", "A tariff on wheat.", "KEY=(wheat - tariff)"), EndsWith(first));
}

}  // namespace
