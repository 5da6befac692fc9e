// A pseudo-terminal for a child process, with somebody typing at it.
#pragma once

#include <string>

class Terminal {
 public:
  Terminal();
  Terminal(const Terminal&) = delete;
  ~Terminal();

  // In a child of Run_Child: makes this its controlling terminal, and with `as_input` its standard input too.
  void Attach(bool as_input = true) const;

  // In that child: types the keys as soon as the terminal is set to read single keys.
  void Type_When_Asked(const std::string& keys) const;

  // In that child: types the key again and again, for as long as the child lives, whenever the terminal reads single
  // keys.
  void Keep_Typing(char key) const;

  // What was written to the terminal since the last call.
  std::string Shown() const;

  bool Reads_Whole_Lines() const;
  bool Echoes() const;

 private:
  int master_, slave_;
};
