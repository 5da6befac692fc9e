// The subjects of the older coding, sorted by name.
#pragma once

#include <array>
#include <cstdint>

constexpr uint16_t kBuiltinSubjects = 752;

struct BuiltinSubject {
  const char* name;
  uint16_t code;  // the code text with every '?' read as 0
};

extern const std::array<BuiltinSubject, kBuiltinSubjects> subj_builtin;

// Five characters each. One that ends in '?' stands for a group: all codes that begin with its digits.
extern const std::array<const char*, kBuiltinSubjects> subj_builtin_code;
