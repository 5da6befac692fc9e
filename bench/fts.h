// The yardstick: SQLite's FTS5 with the Porter tokenizer, the text stored and the default durability.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <span>
#include <string>

namespace bench {

// Every failure throws.
class Fts {
 public:
  // Replaces the file.
  explicit Fts(const std::string& path);

  void Index(std::span<const std::string> texts);

  // The statement is prepared once.
  int Count(const std::string& match);

 private:
  using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

  void Check(bool done);
  void Execute(const char* sql);
  Statement Prepare(const char* sql);
  int Run(const Statement& statement, const std::string& argument);

  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db_{nullptr, sqlite3_close};
  Statement count_{nullptr, sqlite3_finalize};
};

}  // namespace bench
