// An open database that takes stories of any wire, in any shape, and shows what it has posted for them.
#pragma once

#include <gmock/gmock.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/database.h"

// Every feed but this one shares feed slot 0, and number words are kept.
constexpr uint8_t kFeedWithoutSlot = 200;
class IntakeTest : public DatabaseTest {
 protected:
  void SetUp() override;
};

enum StoryPart : size_t {
  kHeadlinePart = offsetof(Stybuf_Header, hl_off),
  kBodyPart = offsetof(Stybuf_Header, body_off),
  kPagePart = offsetof(Stybuf_Header, page_off),
  kTickerPart = offsetof(Stybuf_Header, tkr_off),
  kSubjectPart = offsetof(Stybuf_Header, subj_off),
  kExtraPart = offsetof(Stybuf_Header, xtra_off),
  kEmlnmField1 = offsetof(Stybuf_Header, em_f1_off),
  kEmlnmField2 = offsetof(Stybuf_Header, em_f2_off),
  kEmlnmField3 = offsetof(Stybuf_Header, em_f3_off),
};

// The two records of a story, to be changed at will.
struct Draft : sample::StoryInput {
  explicit Draft(const sample::Story& story = {}) : StoryInput(sample::Input_Of(story)) {}

  Stybuf_Header& Parts() { return *reinterpret_cast<Stybuf_Header*>(stybuf.data()); }
  STORYADDR At() const { return {header.pack, header.story}; }

  // Replaces the part. No NUL follows it.
  Draft& With(StoryPart part, const std::string& bytes);

  // Answers as Process_Story, after the quick save that may be due.
  int Offer(const uint8_t* emlnm = nullptr, STORYADDR older = kNoStory);

  // Fails the test unless the answer is 0.
  STORYADDR Store();
};

// The words of a story of the current pack that are posted at their positions, as written, with blanks between them.
// Fails the test for a posting of any other word or position.
std::string Indexed_Words(STORYADDR at);

// What follows the label in the story's last line that has it; empty without one.
std::string Stored_Line(STORYADDR at, const std::string& label);

// Bytes that do not compress and hold no word, line end or NUL.
std::string Noise(size_t length);
