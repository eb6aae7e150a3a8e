// The record every content-generator command builds for its call: the level's script folder and
// the edition whose branch of the level scripts it reads.
#pragma once

#include <string>

struct TGeneratorSettings {
    // The level script folder, with its final slash.
    std::string mFolder = "assets/scripts/levels/level1/";
    // True reads the branch the scripts run with runCE true, false the other one.
    bool mCe = false;
};
