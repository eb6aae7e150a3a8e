// TSilhouette: outline computation of the inking effect, with two shared vertex scratch arrays.
// Placeholder until effects are built: there are no scratch arrays to free.
#pragma once

namespace LF50 {

class TSilhouette {
public:
    // Frees the shared scratch arrays and zeroes their sizes.
    static void FreeScratchArrays() {}
};

} // namespace LF50
