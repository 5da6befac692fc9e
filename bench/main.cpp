// Measures the conversion and a fixed set of queries, beside the same work done by SQLite's FTS5, and a short session
// with a named pipe.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "bench/fts.h"
#include "bench/measure.h"
#include "bench/pipe_session.h"
#include "lifecycle/open.h"
#include "search/pack_search.h"
#include "search/pack_selection.h"
#include "search/query_parser.h"
#include "services/bitmap.h"
#include "store/config.h"
#include "store/ring.h"
#include "tools/sample/installation.h"
#include "tools/sample/lexicon.h"
#include "tools/sample/old_database.h"
#include "tools/sample/wire.h"
#include "vocab/words.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

constexpr size_t kStories = 20000;
constexpr int kPacks = 16;
constexpr int kRuns = 5;

// Makes 200,000 stories once and then shrinks the list, so "plain" holds the first 20,000 stories
// of "tenfold". "alike" is "plain" with one more ticker and subject on each story, the same ones
// throughout.
void Write_Old_Databases() {
  sample::Write_Installation(".");
  std::vector<sample::Story> stories = sample::Wire_Stories(10 * kStories);
  sample::Write_Old_Database("tenfold", stories);
  stories.resize(kStories);
  sample::Write_Old_Database("plain", stories);
  for (sample::Story& story : stories) {
    story.tickers.push_back("EVERY");
    story.subjects.push_back("CPI");
  }
  sample::Write_Old_Database("alike", stories);
}

struct Conversion {
  double seconds, peak_mib;
};

// Answers the median time and the highest peak of five runs. Creating the empty database and
// writing the user files stay outside the timed part, which covers the converter alone.
Conversion Convert(const char* old_database, int packs) {
  Conversion result{};
  std::vector<double> runs(kRuns);
  for (double& seconds : runs) {
    // The converter adds to the database it finds, so what the previous run left has to go first.
    fs::remove(kConfigName);
    fs::remove_all("data");
    fs::create_directory("data");
    Run_Program({BRINDEL, std::to_string(packs), "D"});
    sample::Write_User_Files(".");
    seconds = Seconds_Of([&] { result.peak_mib = std::max(result.peak_mib, Run_Program({CORVANE, old_database})); });
  }
  result.seconds = Median(runs);
  return result;
}

// One search in two notations: words for Parse_Search_Words, match for FTS5. The name labels the
// row and any parse error.
struct Query {
  const char* name;
  std::string words, match;
};

std::vector<Query> Queries() {
  const std::string rare = sample::Word_At(20000);
  return {{"frequent word", "billion", "billion"},
          {"rare word", rare, rare},
          {"AND", "bank + market", "bank AND market"},
          {"OR", "wheat oil", "wheat OR oil"},
          {"NOT", "bank - market", "bank NOT market"},
          {"phrase of 2", "\"net loss\"", "\"net loss\""},
          {"phrase of 3", "\"billion of company\"", "\"billion of company\""}};
}

// Starts with the bit of each loaded pack set and hands the bitmap to Select_Packs. Then it
// searches the packs whose bits are set, each from a full story bitmap, and adds up the hits.
int Count(const QUERYREC& query) {
  PackBitmap packs = {};
  for (uint16_t pack = 0; pack < num_packs; ++pack) Set_Bit(packs, pack);
  Select_Packs(&query, packs);
  int hits = 0;
  For_Each_Bit(packs, sizeof packs, [&](uint16_t pack) {
    StoryBitmap stories;
    Bm_Fill(stories);
    hits += Search_Pack(pack, &query, stories);
  });
  return hits;
}

// The two count differently: each has its own stemmer, and FTS5 indexes the marker lines too.
void Compare_Queries(Fts& fts) {
  // The converter was run without switches and so had keep_numbers at 1. The queries are parsed
  // under the same setting.
  keep_numbers = 1;
  if (Load_All_Db_Mem(1) != 0) throw std::runtime_error("The database does not open");
  std::printf("\n%-14s %8s %8s %10s %10s %7s\n", "query", "hits", "FTS5", "us", "FTS5 us", "ratio");
  double product = 1;
  for (Query& query : Queries()) {
    QUERYREC record;
    Clear_Query(&record);
    if (Parse_Search_Words(query.words.data(), &record) != 0) throw std::runtime_error(query.name);
    record.flags = kKeyCriterion;
    const double ours = Microseconds_Per_Call([&] { Count(record); });
    const double theirs = Microseconds_Per_Call([&] { fts.Count(query.match); });
    std::printf("%-14s %8d %8d %10.1f %10.1f %7.2f\n", query.name, Count(record), fts.Count(query.match), ours, theirs,
                ours / theirs);
    product *= ours / theirs;
  }
  // The root of the product, not the average of the ratios, so that a query at half the time and
  // one at double cancel out: 0.5 * 2 = 1.
  std::printf("geometric mean %47.2f\n\n", std::pow(product, 1.0 / Queries().size()));
}

void Run() {
  // First, while this process has no other threads.
  const double pipe_session = Pipe_Session_Microseconds();
  // The programs started below inherit the environment, so this has to be set before the first of
  // them. The path is absolute and does not depend on their directory.
  setenv("NPDIR", fs::absolute("data").c_str(), 1);
  // Holding 200,000 stories in this process would raise the peak memory measured for the
  // converter.
  In_Child(Write_Old_Databases);
  const Conversion tenfold = Convert("tenfold", kPacks), alike = Convert("alike", kPacks);
  // Each call replaces the database of the one before, and the calls run from left to right.
  // "plain" with kPacks must stay the last, because Compare_Queries opens what it leaves behind.
  const Conversion large = Convert("plain", kMaxPacks), plain = Convert("plain", kPacks);

  // Built after the conversions, so that these texts do not count in their peak memory.
  std::vector<std::string> texts;
  for (const sample::Story& story : sample::Wire_Stories(kStories)) texts.push_back(sample::Text_Of(story));
  std::unique_ptr<Fts> fts;
  std::vector<double> runs(kRuns);
  for (double& seconds : runs) {
    // Closes the previous database before the constructor removes its file. Creating the table is
    // not timed, just as creating the database is not timed in Convert.
    fts.reset();
    fts = std::make_unique<Fts>("fts.db");
    seconds = Seconds_Of([&] { fts->Index(texts); });
  }
  Compare_Queries(*fts);

  std::printf("%zu stories into %d packs: %.3f s, FTS5 %.3f s, ratio %.2f\n", kStories, kPacks, plain.seconds,
              Median(runs), plain.seconds / Median(runs));
  std::printf("peak memory: %.1f MiB with %d packs, %.1f MiB with %d\n", plain.peak_mib, kPacks, large.peak_mib,
              kMaxPacks);
  // 1.00 means that the time grows in step with the stories. If "plain" took 2 s and "tenfold" 30
  // s, this would print 30 / 10 / 2 = 1.50.
  std::printf("time per story: %.2f x with ten times the stories, %.2f x with one ticker and subject on all\n",
              tenfold.seconds / 10 / plain.seconds, alike.seconds / plain.seconds);
  std::printf("pipe session (open, request of 64 bytes, reply, close): %.1f us\n", pipe_session);
}

}  // namespace
}  // namespace bench

// Works in the current directory, which should be empty.
int main() try {
  bench::Run();
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "%s\n", error.what());
  return 1;
}
