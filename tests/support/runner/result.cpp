#include "tests/support/runner/result.h"

#include <gtest/gtest.h>

#include <fstream>
#include <istream>
#include <ostream>

namespace {

// Each text is written as its length, a colon and its bytes, so that no text can end another early.
void Put(std::ostream& out, const std::string& text) { out << text.size() << ':' << text; }

bool Get(std::istream& in, std::string& text) {
  size_t size = 0;
  char colon = 0;
  if (!(in >> size) || !in.get(colon) || colon != ':') return false;
  text.resize(size);
  return static_cast<bool>(in.read(text.data(), static_cast<std::streamsize>(size)));
}

void Write(std::ostream& out, const Told& told) {
  out << told.failed << ' ' << told.skipped << ' ';
  Put(out, told.outside);
  out << ' ' << told.parts.size();
  for (const ToldPart& part : told.parts) {
    out << ' ' << part.failed << ' ';
    Put(out, part.location);
    Put(out, part.summary);
    Put(out, part.message);
  }
  out << ' ' << told.properties.size();
  for (const auto& [name, value] : told.properties) {
    out << ' ';
    Put(out, name);
    Put(out, value);
  }
  out << '\n';
}

bool Read(std::istream& in, Told& told) {
  size_t parts = 0, properties = 0;
  if (!(in >> told.failed >> told.skipped) || !Get(in, told.outside) || !(in >> parts)) return false;
  told.parts.resize(parts);
  for (ToldPart& part : told.parts) {
    if (!(in >> part.failed) || !Get(in, part.location) || !Get(in, part.summary) || !Get(in, part.message)) {
      return false;
    }
  }
  if (!(in >> properties)) return false;
  told.properties.resize(properties);
  for (auto& [name, value] : told.properties) {
    if (!Get(in, name) || !Get(in, value)) return false;
  }
  return true;
}

// The failures of a result, and its skips unless they are not asked for, as a report shows them.
void Add_Parts(const testing::TestResult& result, bool skips, std::vector<ToldPart>& parts) {
  for (int i = 0; i < result.total_part_count(); ++i) {
    const testing::TestPartResult& part = result.GetTestPartResult(i);
    if (!part.failed() && !(skips && part.skipped())) continue;
    parts.push_back({part.failed(),
                     testing::internal::FormatCompilerIndependentFileLocation(part.file_name(), part.line_number()),
                     part.summary(), part.message()});
  }
}

class Teller : public testing::EmptyTestEventListener {
 public:
  explicit Teller(std::string path) : path_(std::move(path)) {}

  // After the environments' tear-down, and before gtest removes the file that tells of an early end.
  void OnTestProgramEnd(const testing::UnitTest& program) override {
    const testing::TestSuite* suite = nullptr;
    const testing::TestInfo* test = nullptr;
    int ran = 0;
    for (int i = 0; i < program.total_test_suite_count(); ++i) {
      const testing::TestSuite& each = *program.GetTestSuite(i);
      for (int j = 0; j < each.total_test_count(); ++j) {
        if (!each.GetTestInfo(j)->should_run()) continue;
        ++ran;
        suite = &each;
        test = each.GetTestInfo(j);
      }
    }
    if (ran != 1) return;
    Told told;
    told.failed = program.Failed();
    told.skipped = test->result()->Skipped();
    Add_Parts(*test->result(), true, told.parts);
    Add_Parts(suite->ad_hoc_test_result(), false, told.parts);
    Add_Parts(program.ad_hoc_test_result(), false, told.parts);
    if (suite->ad_hoc_test_result().Failed()) told.outside = "failed in SetUpTestSuite or TearDownTestSuite";
    if (program.ad_hoc_test_result().Failed()) {
      told.outside +=
          (told.outside.empty() ? "" : "; ") + std::string("failed outside any suite, as in a global environment");
    }
    for (int i = 0; i < test->result()->test_property_count(); ++i) {
      const testing::TestProperty& property = test->result()->GetTestProperty(i);
      told.properties.emplace_back(property.key(), property.value());
    }
    // A process that ends while it writes has not removed the file that tells of an early end, so nobody reads this.
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    Write(out, told);
  }

 private:
  std::string path_;
};

}  // namespace

void Tell_At_End(const std::string& path) { testing::UnitTest::GetInstance()->listeners().Append(new Teller(path)); }

bool Read_Told(const std::string& path, Told& told) {
  std::ifstream in(path, std::ios::binary);
  return in && Read(in, told) && (in >> std::ws).eof();
}
