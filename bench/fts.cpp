/*
 * Wraps one SQLite connection with a single full-text table, where Index and Count both go through
 * Run, which binds one text, steps once and resets.
 */
#include "bench/fts.h"

#include <filesystem>
#include <stdexcept>

namespace bench {

Fts::Fts(const std::string& path) {
  std::filesystem::remove(path);
  sqlite3* db;
  const int rc = sqlite3_open(path.c_str(), &db);
  // Owned before the check, so a failed open still closes the handle, and Check can read its
  // message.
  db_.reset(db);
  Check(rc == SQLITE_OK);
  Execute("CREATE VIRTUAL TABLE stories USING fts5(text, tokenize = porter)");
  count_ = Prepare("SELECT count(*) FROM stories WHERE stories MATCH ?");
}

void Fts::Index(std::span<const std::string> texts) {
  constexpr size_t kStoriesPerCommit = 4000;
  const Statement insert = Prepare("INSERT INTO stories VALUES (?)");
  Execute("BEGIN");
  for (size_t i = 0; i < texts.size(); ++i) {
    // 20,000 texts make five transactions: commits come before the texts at 4000, 8000, 12000 and
    // 16000, and the last one after the loop.
    if (i > 0 && i % kStoriesPerCommit == 0) Execute("COMMIT; BEGIN");
    Run(insert, texts[i]);
  }
  Execute("COMMIT");
}

int Fts::Count(const std::string& match) { return Run(count_, match); }

void Fts::Check(bool done) {
  if (!done) throw std::runtime_error(sqlite3_errmsg(db_.get()));
}

void Fts::Execute(const char* sql) { Check(sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK); }

Fts::Statement Fts::Prepare(const char* sql) {
  sqlite3_stmt* statement;
  Check(sqlite3_prepare_v2(db_.get(), sql, -1, &statement, nullptr) == SQLITE_OK);
  return {statement, sqlite3_finalize};
}

// Answers the first value of the result, if it has one.
int Fts::Run(const Statement& statement, const std::string& argument) {
  sqlite3_bind_text(statement.get(), 1, argument.data(), argument.size(), SQLITE_STATIC);
  // An INSERT yields no row and so answers 0. The value is read before the reset, which ends the
  // row; the reset also reports a step that failed.
  const int value = sqlite3_step(statement.get()) == SQLITE_ROW ? sqlite3_column_int(statement.get(), 0) : 0;
  Check(sqlite3_reset(statement.get()) == SQLITE_OK);
  return value;
}

}  // namespace bench
