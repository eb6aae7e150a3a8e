// TRenderer: the drawing front end (Begin/End blocks, stacks, draw cache, effects).
// Placeholder until the renderer is built: an empty singleton made and destroyed at the right
// times; options and clip rectangles are taken and dropped; the log says so when it is made.
#pragma once

#include "core/foundation/trect.h"
#include "core/foundation/tsingleton.h"
#include "core/foundation/tstring.h"
#include "core/foundation/tlog.h"

namespace LF50 {

class TRenderer : public TSingleton<TRenderer> {
public:
    // The singleton, made on first call.
    static TRenderer* Instance()
    {
        if (!Exists())
            LogLine("[TRenderer] Not built yet: frames are not drawn.");
        return CreateIfMissing();
    }

    void SetOption(const TString& /*key*/, const TString& /*value*/) {}
    // Drops the last of several clip rectangles and makes screen the first one, applied as the
    // scissor rectangle.
    void ResetClipStack(const TRect& /*screen*/) {}
};

} // namespace LF50
