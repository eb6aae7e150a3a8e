// Shared by the animation fuzz targets: measures every frame of a read description and plays
// every timeline for a few seconds of a hand-moved clock, so that a timeline that loops without
// taking time or a frame that overflows shows up as a hang or a sanitizer report.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/foundation/tclock.h"
#include "core/foundation/telapsedtime.h"
#include "core/render/t2danimationinstance.h"
#include "core/render/tanimatedtexture.h"
#include "core/render/tkeyframedanimation.h"

inline void PlayAnimatedTexture(LF50::TAnimatedTexture& texture)
{
    using namespace LF50;
    const TAnimatedTextureData& data = texture.GetData();
    const auto frames = static_cast<int32_t>(std::min<size_t>(data.mFrames.size(), 1000));
    for (int32_t i = -1; i <= frames; ++i) {
        texture.GetFrameBounds(i);
        texture.GetFrameRect(i);
    }
    texture.GetBounds();
    static int32_t now = 0;
    SetElapsedTimeSource([] { return now; });
    for (const auto& [name, timeline] : data.mTimelines) {
        now = 0;
        std::shared_ptr<TClock> clock = TClock::Create();
        clock->Resume();
        timeline->GetLength();
        std::shared_ptr<T2dAnimationInstance> instance = T2dAnimationInstance::Create(timeline, clock);
        for (int step = 0; step < 40 && instance->IsRunning(); ++step) {
            now += 97;
            instance->Update();
            if (instance->IsPaused())
                instance->Pause(false);
        }
    }
    SetElapsedTimeSource({});
}
