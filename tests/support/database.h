// A database with the sample's installation, and the plain ways to fill it and to read it. A process opens a database
// once, so a test that opens it again does each visit in a child (tests/support/child.h).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "store/story_header.h"
#include "tests/support/child.h"
#include "tests/support/scratch.h"
#include "tools/sample/story.h"

using Addresses = std::vector<STORYADDR>;

class DatabaseTest : public ScratchTest {
 protected:
  // Runs brindel. The server directory is the current one, and NPDIR is its directory "data".
  void Create_Database(uint16_t packs = 4);
};

// As a server does, with the switches as they stand. A failure ends the process.
void Open_Database();

// A child that opens the database so and keeps it until it is killed. It has opened it, or failed to, on return.
Child Start_Holder();

// Offers the story once, and answers as Process_Story.
int Offer_Story(const sample::Story& story, STORYADDR* at = nullptr, STORYADDR older = kNoStory);

// Stores it, with the rollover and the quick save that may be due. A failure ends the process.
STORYADDR Add_Story(const sample::Story& story, STORYADDR older = kNoStory);

// These fail the test when the story cannot be read.
std::string Stored_Text(STORYADDR at);
STORYHDR Stored_Header(STORYADDR at);

// Fails the test unless the stored text and header are those of a story of the sample's wires.
void Expect_Stored(STORYADDR at, const sample::Story& story);

// The stories of a bitmap, and those that the user finds with a query; from the oldest on.
std::vector<STORYADDR> Stories_Of(uint16_t bitmap_id, uint16_t user = 1);
std::vector<STORYADDR> Find(std::string query, uint16_t user = 1);

inline void PrintTo(const STORYADDR& at, std::ostream* out) { *out << at.pack << '/' << at.story; }
