// Timing, and child processes. Every failure throws.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace bench {

double Seconds_Of(const std::function<void()>& work);
double Median(std::vector<double> values);

// The median time of one call, over batches that are long enough for the clock.
double Microseconds_Per_Call(const std::function<void()>& work);

// A program's peak memory counts that of the process which started it. So this one stays small, and leaves what needs
// much memory to a child.
void In_Child(const std::function<void()>& work);

// Runs it in the current directory, with its output thrown away. Answers its peak memory in MiB.
double Run_Program(std::vector<std::string> command);

}  // namespace bench
