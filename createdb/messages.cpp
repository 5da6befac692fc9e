/*
 * Prints the reason and exits, or repeats a question until the operator decides.
 */
#include "createdb/messages.h"

#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "services/text.h"
#include "store/errors.h"

void Abort_Creation(const char* text) {
  std::printf("  ERROR(%d): %s!\n", db_errno, text);
  std::exit(kExitFailure);
}

void Confirm_Or_Exit(const std::string& question) {
  for (char answer = '\0'; answer != 'Y';) {
    std::fputs(question.c_str(), stdout);
    std::fflush(stdout);
    int byte = os::Read_Input_Byte();
    answer = To_Upper(byte);
    // Only the first character of a line counts; the rest is read away so that it does not answer
    // the next question.
    if (byte < 0 || answer == 'N') std::exit(kExitFailure);
    while (byte >= 0 && byte != '\n') byte = os::Read_Input_Byte();
  }
}
