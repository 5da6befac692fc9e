#include "tests/support/runner/report.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string_view>

namespace {

using testing::internal::FilePath;

// The tests of one suite that ran one after the other, as gtest runs a suite.
struct SuiteRun {
  std::string_view name;
  std::vector<const ReportedTest*> tests;
  int failed = 0, skipped = 0;
  int64_t start_ms = 0, took_ms = 0;
};

std::vector<SuiteRun> Suite_Runs(const std::vector<ReportedTest>& tests) {
  std::vector<SuiteRun> suites;
  for (const ReportedTest& test : tests) {
    if (suites.empty() || suites.back().name != test.test->test_suite_name()) {
      suites.push_back({test.test->test_suite_name(), {}, 0, 0, test.end.start_ms, 0});
    }
    SuiteRun& suite = suites.back();
    suite.tests.push_back(&test);
    suite.failed += test.end.result == TestEnd::kFailed;
    suite.skipped += test.end.result == TestEnd::kSkipped;
    suite.took_ms += test.end.took_ms;
  }
  return suites;
}

std::string Seconds(int64_t ms, std::string_view unit = "") {
  std::ostringstream text;
  text << static_cast<double>(ms) * 1e-3 << unit;
  return text.str();
}

// In local time, as gtest writes it: with the milliseconds for XML, with a Z for JSON.
std::string Timestamp(int64_t ms, bool xml) {
  const time_t seconds = static_cast<time_t>(ms / 1000);
  tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return "";
  char text[40];
  const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  if (xml) std::snprintf(text + length, sizeof text - length, ".%03d", static_cast<int>(ms % 1000));
  return xml ? text : std::string(text) + 'Z';
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// An attribute's value; characters that XML does not allow are left out, as gtest does.
std::string Xml(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '&':
        escaped += "&amp;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\t':
      case '\n':
      case '\r':
        escaped += std::string("&#x0") + kHexDigits[int(c)] + ';';
        break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20) escaped += c;
    }
  }
  return escaped;
}

std::string Json(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
      case '"':
      case '/':
        escaped += std::string("\\") + c;
        break;
      case '\b':
        escaped += "\\b";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\f':
        escaped += "\\f";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        if (byte < 0x20) {
          escaped += std::string("\\u00") + kHexDigits[byte >> 4] + kHexDigits[byte & 15];
        } else {
          escaped += c;
        }
    }
  }
  return escaped;
}

// Only the characters that XML allows, as gtest keeps them in character data.
std::string Xml_Characters(std::string_view text) {
  std::string kept;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') kept += c;
  }
  return kept;
}

// Character data, split where it holds the mark that would end it, as gtest splits it.
std::string Cdata(std::string_view text) {
  std::string data = "<![CDATA[";
  for (size_t at; (at = text.find("]]>")) != text.npos; text.remove_prefix(at + 3)) {
    data += Xml_Characters(text.substr(0, at)) + "]]>]]&gt;<![CDATA[";
  }
  return data + Xml_Characters(text) + "]]>";
}

// What the test's entry shows: what gtest in its process told, and the way it ended when that was otherwise.
std::vector<ToldPart> Parts_Of(const TestEnd& end) {
  std::vector<ToldPart> parts = end.told.parts;
  if (!end.unreported.empty()) parts.push_back({true, "", end.unreported, end.unreported});
  return parts;
}

// A part's text after its place, as gtest writes it, or alone for a failure that the run itself tells.
std::string Placed(const ToldPart& part, const std::string& text) {
  return part.location.empty() ? text : part.location + '\n' + text;
}

std::string Xml_Entry(const ReportedTest& run) {
  const testing::TestInfo& test = *run.test;
  std::string entry = "    <testcase name=\"" + Xml(test.name()) + '"';
  if (test.value_param()) entry += " value_param=\"" + Xml(test.value_param()) + '"';
  if (test.type_param()) entry += " type_param=\"" + Xml(test.type_param()) + '"';
  entry += " file=\"" + Xml(test.file()) + "\" line=\"" + std::to_string(test.line()) + "\" status=\"run\" result=\"" +
           (run.end.result == TestEnd::kSkipped ? "skipped" : "completed") + "\" time=\"" + Seconds(run.end.took_ms) +
           "\" timestamp=\"" + Timestamp(run.end.start_ms, true) + "\" classname=\"" + Xml(test.test_suite_name()) +
           '"';
  const std::vector<ToldPart> parts = Parts_Of(run.end);
  const auto& properties = run.end.told.properties;
  if (parts.empty() && properties.empty()) return entry + " />\n";
  entry += ">\n";
  for (const ToldPart& part : parts) {
    const std::string kind = part.failed ? "failure" : "skipped";
    entry += "      <" + kind + " message=\"" + Xml(Placed(part, part.summary)) + '"' +
             (part.failed ? " type=\"\">" : ">") + Cdata(Placed(part, part.message)) + "</" + kind + ">\n";
  }
  if (!properties.empty()) {
    entry += "      <properties>\n";
    for (const auto& [name, value] : properties) {
      entry += "        <property name=\"" + Xml(name) + "\" value=\"" + Xml(value) + "\"/>\n";
    }
    entry += "      </properties>\n";
  }
  return entry + "    </testcase>\n";
}

std::string Json_Entry(const ReportedTest& run) {
  const testing::TestInfo& test = *run.test;
  const auto key = [](std::string_view name, const std::string& value) {
    return "          \"" + std::string(name) + "\": " + value + ",\n";
  };
  const auto text = [](std::string_view value) { return '"' + Json(value) + '"'; };
  std::string entry = "        {\n" + key("name", text(test.name()));
  if (test.value_param()) entry += key("value_param", text(test.value_param()));
  if (test.type_param()) entry += key("type_param", text(test.type_param()));
  entry += key("file", text(test.file())) + key("line", std::to_string(test.line())) + key("status", "\"RUN\"") +
           key("result", run.end.result == TestEnd::kSkipped ? "\"SKIPPED\"" : "\"COMPLETED\"") +
           key("timestamp", text(Timestamp(run.end.start_ms, false))) +
           key("time", text(Seconds(run.end.took_ms, "s"))) +
           "          \"classname\": " + text(test.test_suite_name());
  for (const auto& [name, value] : run.end.told.properties) entry += ",\n          " + text(name) + ": " + text(value);
  bool first = true;
  for (const ToldPart& part : Parts_Of(run.end)) {
    if (!part.failed) continue;
    entry += std::string(",\n") + (first ? "          \"failures\": [\n" : "") +
             "            {\n              \"failure\": " + text(Placed(part, part.message)) +
             ",\n              \"type\": \"\"\n            }";
    first = false;
  }
  if (!first) entry += "\n          ]";
  return entry + "\n        }";
}

std::string Xml_Report(const std::vector<SuiteRun>& suites, int tests, int failed, int64_t start_ms, int64_t took_ms,
                       int seed) {
  std::string report = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites tests=\"" + std::to_string(tests) +
                       "\" failures=\"" + std::to_string(failed) + "\" disabled=\"0\" errors=\"0\" time=\"" +
                       Seconds(took_ms) + "\" timestamp=\"" + Timestamp(start_ms, true) + '"';
  if (seed != 0) report += " random_seed=\"" + std::to_string(seed) + '"';
  report += " name=\"AllTests\">\n";
  for (const SuiteRun& suite : suites) {
    report += "  <testsuite name=\"" + Xml(suite.name) + "\" tests=\"" + std::to_string(suite.tests.size()) +
              "\" failures=\"" + std::to_string(suite.failed) + "\" disabled=\"0\" skipped=\"" +
              std::to_string(suite.skipped) + "\" errors=\"0\" time=\"" + Seconds(suite.took_ms) + "\" timestamp=\"" +
              Timestamp(suite.start_ms, true) + "\">\n";
    for (const ReportedTest* test : suite.tests) report += Xml_Entry(*test);
    report += "  </testsuite>\n";
  }
  return report + "</testsuites>\n";
}

std::string Json_Report(const std::vector<SuiteRun>& suites, int tests, int failed, int64_t start_ms, int64_t took_ms,
                        int seed) {
  std::string report = "{\n  \"tests\": " + std::to_string(tests) + ",\n  \"failures\": " + std::to_string(failed) +
                       ",\n  \"disabled\": 0,\n  \"errors\": 0,\n";
  if (seed != 0) report += "  \"random_seed\": " + std::to_string(seed) + ",\n";
  report += "  \"timestamp\": \"" + Timestamp(start_ms, false) + "\",\n  \"time\": \"" + Seconds(took_ms, "s") +
            "\",\n  \"name\": \"AllTests\",\n  \"testsuites\": [\n";
  for (size_t i = 0; i < suites.size(); ++i) {
    const SuiteRun& suite = suites[i];
    report += std::string(i == 0 ? "" : ",\n") + "    {\n      \"name\": \"" + Json(suite.name) +
              "\",\n      \"tests\": " + std::to_string(suite.tests.size()) +
              ",\n      \"failures\": " + std::to_string(suite.failed) +
              ",\n      \"disabled\": 0,\n      \"errors\": 0,\n      \"timestamp\": \"" +
              Timestamp(suite.start_ms, false) + "\",\n      \"time\": \"" + Seconds(suite.took_ms, "s") +
              "\",\n      \"testsuite\": [\n";
    for (size_t j = 0; j < suite.tests.size(); ++j) report += (j == 0 ? "" : ",\n") + Json_Entry(*suite.tests[j]);
    report += "\n      ]\n    }";
  }
  return report + "\n  ]\n}\n";
}

}  // namespace

ReportPlace Asked_Report(const std::string& program) {
  const std::string flag = GTEST_FLAG_GET(output);
  const size_t colon = flag.find(':');
  const std::string format = flag.substr(0, colon);
  // gtest has warned of any other format already.
  if (format != "xml" && format != "json") return {};
  const FilePath start(testing::UnitTest::GetInstance()->original_working_dir());
  if (colon == flag.npos)
    return {format, FilePath::MakeFileName(start, FilePath("test_detail"), 0, format.c_str()).string()};
  FilePath path(flag.substr(colon + 1));
  if (!path.IsAbsolutePath()) path = FilePath::ConcatPaths(start, path);
  if (path.IsDirectory()) {
    path = FilePath::GenerateUniqueFileName(path, FilePath(program).RemoveDirectoryName(), format.c_str());
  }
  return {format, path.string()};
}

bool Write_Report(const ReportPlace& place, const std::vector<ReportedTest>& tests, int64_t start_ms, int64_t took_ms,
                  int seed) {
  const std::vector<SuiteRun> suites = Suite_Runs(tests);
  int failed = 0;
  for (const SuiteRun& suite : suites) failed += suite.failed;
  const int count = static_cast<int>(tests.size());
  const std::string report = place.format == "xml" ? Xml_Report(suites, count, failed, start_ms, took_ms, seed)
                                                   : Json_Report(suites, count, failed, start_ms, took_ms, seed);
  FilePath(place.path).RemoveFileName().CreateDirectoriesRecursively();
  std::ofstream file(place.path, std::ios::binary | std::ios::trunc);
  file << report;
  if (file.flush()) return true;
  std::printf("[  FAILED  ] cannot write the report %s\n", place.path.c_str());
  return false;
}
