// A story as a wire delivers it, and the records in which it is handed to the library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/story_input.h"

namespace sample {

struct Story {
  uint8_t feed = 1;
  uint16_t seq = 0;
  DBTIME time = {9, 30, 0, 1995, 3, 1};
  std::string headline = "Headline";  // without a line end
  std::string body = "";              // lines that end in CR LF
  std::vector<std::string> tickers = {};
  std::vector<std::string> subjects = {};
  std::vector<uint16_t> profiles = {};
  bool temporary = false;
  bool more = false;          // another take follows
  std::string link_key = "";  // what the takes of one story have in common
};

// The headline, an empty line, the body, and the ticker and subject lines if there are any.
std::string Text_Of(const Story& story);

struct StoryInput {
  Story_Header header;
  std::string stybuf;
};
StoryInput Input_Of(const Story& story);

}  // namespace sample
