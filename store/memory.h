// Memory for the tables of the open database, and scratch memory for one call.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "store/errors.h"

// The bytes of the tables so far.
inline uint32_t mem_alloc;

// `count` zero-filled entries that are kept until the process ends. False with db_errno set when memory is short.
template <typename T>
bool Allocate(T*& table, uint32_t count) {
  void* block = std::calloc(count ? count : 1, sizeof(T));
  if (!block) {
    db_errno = kErrNoMemory;
    return false;
  }
  table = static_cast<T*>(block);
  mem_alloc += count * sizeof(T);
  return true;
}

struct FreeMemory {
  void operator()(void* block) const { std::free(block); }
};

template <typename T>
using Scratch = std::unique_ptr<T[], FreeMemory>;

// Zero-filled; null when memory is short.
template <typename T>
Scratch<T> Make_Scratch(size_t count) {
  return Scratch<T>(static_cast<T*>(std::calloc(count ? count : 1, sizeof(T))));
}

// Every table of an open database. Needs num_packs and gdict_hdr. 0, or kErrFailure with db_errno.
int Alloc_Db_Mem();
