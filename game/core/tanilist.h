// TAniList: a list of animation actions (anis) that its owner steps once per frame, one pause
// class per pass. The anis themselves and their lists' working come with the animation
// framework; until then a list holds nothing and a pass steps nothing.
#pragma once

// Pause classes of an ani.
inline constexpr int kAniPausable = 0;
inline constexpr int kAniUnpausable = 1;

struct TAniList {
    // Steps the anis of the pause class by dt seconds.
    void Process(float dt, int pauseClass);
};
