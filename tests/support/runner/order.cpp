#include "tests/support/runner/order.h"

#include <chrono>
#include <cstdint>
#include <string_view>

namespace {

// gtest's seeds run from 1 to this.
constexpr uint32_t kLastSeed = 99999;

// gtest runs the suites of death tests before the others, and keeps them before them when it shuffles.
bool Of_Death_Tests(std::string_view suite) {
  return suite.ends_with("DeathTest") || suite.find("DeathTest/") != suite.npos;
}

// The shuffle of gtest, with its own generator, so that a seed gives the order that gtest gives with it.
template <typename T>
void Shuffle(testing::internal::Random& random, std::vector<T>& items, size_t begin, size_t end) {
  for (size_t width = end - begin; width >= 2; --width) {
    std::swap(items[begin + random.Generate(static_cast<uint32_t>(width))], items[begin + width - 1]);
  }
}

}  // namespace

int First_Seed() {
  const int32_t flag = GTEST_FLAG_GET(random_seed);
  const auto now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  const auto raw = static_cast<uint32_t>(flag == 0 ? now.count() : flag);
  return static_cast<int>((raw - 1) % kLastSeed + 1);
}

int Next_Seed(int seed) { return static_cast<uint32_t>(seed) >= kLastSeed ? 1 : seed + 1; }

std::vector<const testing::TestInfo*> Round_Order(int seed) {
  const testing::UnitTest& program = *testing::UnitTest::GetInstance();
  std::vector<std::vector<const testing::TestInfo*>> suites;
  size_t deadly = 0;
  for (int i = 0; i < program.total_test_suite_count(); ++i) {
    const testing::TestSuite& suite = *program.GetTestSuite(i);
    if (Of_Death_Tests(suite.name())) ++deadly;
    std::vector<const testing::TestInfo*>& tests = suites.emplace_back();
    for (int j = 0; j < suite.total_test_count(); ++j) tests.push_back(suite.GetTestInfo(j));
  }
  if (seed != 0) {
    // Every suite and every test counts, selected or not, as each draw of the generator does for gtest.
    testing::internal::Random random(static_cast<uint32_t>(seed));
    std::vector<size_t> at(suites.size());
    for (size_t i = 0; i < at.size(); ++i) at[i] = i;
    Shuffle(random, at, 0, deadly);
    Shuffle(random, at, deadly, at.size());
    for (auto& tests : suites) Shuffle(random, tests, 0, tests.size());
    std::vector<std::vector<const testing::TestInfo*>> shuffled;
    for (const size_t i : at) shuffled.push_back(std::move(suites[i]));
    suites = std::move(shuffled);
  }
  std::vector<const testing::TestInfo*> order;
  for (const auto& tests : suites) {
    for (const testing::TestInfo* test : tests) {
      if (test->should_run()) order.push_back(test);
    }
  }
  return order;
}
