/*
 * Searches an ascending array and lands on the last of equal elements.
 */
#include "services/values.h"

#include <algorithm>

int Bsearch_U16(uint16_t key, const uint16_t* array, uint16_t count) {
  return std::upper_bound(array, array + count, key) - array - 1;
}
