// Random numbers that are the same for a seed on every machine, which the standard distributions are not.
#pragma once

#include <cstdint>
#include <iterator>
#include <random>

namespace sample {

class Random {
 public:
  explicit Random(uint32_t seed) : engine_(seed) {}

  uint32_t Below(uint32_t limit) { return engine_() * uint64_t{limit} >> 32; }
  uint32_t Between(uint32_t least, uint32_t most) { return least + Below(most - least + 1); }
  bool Chance(uint32_t percent) { return Below(100) < percent; }

  // Below 2 to the `octaves`, minus 1; n comes about as often as 1 / n.
  uint32_t Skewed(uint32_t octaves) { return In_Octave(Below(octaves)); }
  uint32_t In_Octave(uint32_t octave) { return (1u << octave) - 1 + Below(1u << octave); }

  const auto& One_Of(const auto& choices) { return choices[Below(std::size(choices))]; }

 private:
  std::mt19937 engine_;
};

}  // namespace sample
