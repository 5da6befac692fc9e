// Stories that read like wire copy: from the feeds of the installation, each with its marker lines, about 850 bytes on
// average and some 300 a day. They name no group of subjects, so each is stored exactly as Text_Of gives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/sample/story.h"

namespace sample {

// In the order of their times. A smaller count gives the first of the same stories.
std::vector<Story> Wire_Stories(size_t count, uint32_t seed = 1);

}  // namespace sample
