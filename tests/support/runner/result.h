// What gtest in a test's process tells of its one test, left in a file for the run by hand that started the process.
#pragma once

#include <string>
#include <utility>
#include <vector>

// A failure or a skip, as gtest reported it.
struct ToldPart {
  bool failed;           // else a skip
  std::string location;  // "file:line", as gtest writes it in a report; empty for a failure that the run itself tells
  std::string summary, message;
};

struct Told {
  bool failed = false;   // anything in the process: the test, its suite's set-up or tear-down, or the environment's
  bool skipped = false;  // the test itself, when nothing failed
  std::string outside;   // where it failed outside the test, as the run says it; empty when it did not
  std::vector<ToldPart> parts;  // the test's own, then its suite's failures, then the environment's
  std::vector<std::pair<std::string, std::string>> properties;  // the test's own
};

// In a test's process, before its run: as the run ends, gtest leaves at `path` what it tells of its one test. It leaves
// nothing when it ran no test, or more than one.
void Tell_At_End(const std::string& path);

// Answers false when the file holds no whole result.
bool Read_Told(const std::string& path, Told& told);
