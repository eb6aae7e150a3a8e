// The fuzz targets a replay program holds (a table the build writes): each target's entry points
// under names of its own; initialize is null for a target that needs no set-up.
#pragma once

#include <cstddef>
#include <cstdint>

struct TFuzzReplayTarget {
    const char* name;
    int (*testOneInput)(const uint8_t* data, size_t size);
    int (*initialize)(int* argc, char*** argv);
};

extern const TFuzzReplayTarget kFuzzReplayTargets[];
extern const size_t kFuzzReplayTargetCount;
