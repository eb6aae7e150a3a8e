// The animation task with its own game timer.
#include "game/anim/tbaseanitask.h"

bool TBaseAniTask::Animate()
{
    mDelta = mTimer.GetElapsed();
    return true;
}
