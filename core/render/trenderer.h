// TRenderer: the drawing front end (Begin/End blocks, stacks, draw cache, effects).
// Placeholder until the renderer is built: an empty singleton made and destroyed at the right
// times; options and clip rectangles are taken and dropped; the log says so when it is made.
#pragma once

#include "core/foundation/trect.h"
#include "core/foundation/tstring.h"
#include "core/script/tlog.h"

namespace LF50 {

class TRenderer {
public:
    // The singleton, made on first call.
    static TRenderer* Instance()
    {
        if (!Slot()) {
            LogLine("[TRenderer] Not built yet: frames are not drawn.");
            Slot() = new TRenderer();
        }
        return Slot();
    }
    // The singleton, null when none exists (never makes one).
    static TRenderer* Existing() { return Slot(); }
    // Destroys the singleton and clears it.
    static void Destroy()
    {
        delete Slot();
        Slot() = nullptr;
    }

    void SetOption(const TString& /*key*/, const TString& /*value*/) {}
    // Drops the last of several clip rectangles and makes screen the first one, applied as the
    // scissor rectangle.
    void ResetClipStack(const TRect& /*screen*/) {}

private:
    static TRenderer*& Slot()
    {
        static TRenderer* instance = nullptr;
        return instance;
    }
};

} // namespace LF50
