// The statistics report on the current pack. For the thread that adds stories, between two of them.
#pragma once

enum StatsOccasion {
  kScreenOutput,  // on standard output; the others are appended to NP_STAT.DAT
  kSaveOnExit,
  kOnLineSave,
  kPackRollOver,  // of pack 0: the file becomes NP_STAT.ODT first
  kKeyboardMisc,
  kStartup,
};

// 1: some reports show the feeds in a detailed table.
inline int detail_stats;

// A file that cannot be opened is logged. An occasion that is none of the above writes nothing.
void Write_DB_Stats(int occasion);
