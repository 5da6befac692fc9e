// How brindel ends a failed run, and asks the operator. Nothing is undone at a failure.
#pragma once

#include <string>

constexpr int kExitFailure = -1;

// Prints the text with db_errno.
[[noreturn]] void Abort_Creation(const char* text);

// Asks until the answer is Y, or ends the program at N or at the end of the input.
void Confirm_Or_Exit(const std::string& question);
