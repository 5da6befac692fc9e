// The one report of a run by hand, in the format and at the place that --gtest_output asks, as gtest writes it for a
// run in one process. Its entries are made from what gtest in each test's process told of its test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/runner/test_process.h"

struct ReportPlace {
  std::string format;  // "xml" or "json"; empty when no report is asked
  std::string path;
};

// Where gtest would write its report, found as gtest finds it when the program starts. Ask before the flags change.
ReportPlace Asked_Report(const std::string& program);

struct ReportedTest {
  const testing::TestInfo* test;
  TestEnd end;
};

// Writes the report of a round in which the tests ran in that order. `seed` is that of a shuffled round, else 0.
// Answers false, having said why, when it cannot.
bool Write_Report(const ReportPlace& place, const std::vector<ReportedTest>& tests, int64_t start_ms, int64_t took_ms,
                  int seed);
