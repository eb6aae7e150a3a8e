// The saver's walk behind the Lua AppearItem, DisappearItem and MorphAlpha: each window of the
// name fades its own class's way, and a window that did is not descended into.
#pragma once

#include "core/foundation/tstring.h"
#include "core/gui/twindowspider.h"

namespace Saver {

class AppearItemSpider : public LF50::TWindowSpider {
public:
    // Modes: out, in, to the target alpha.
    static constexpr int kModeOut = 0;
    static constexpr int kModeIn = 1;
    static constexpr int kModeMorph = 2;

    AppearItemSpider(const LF50::TString& name, float seconds, float alpha, int mode)
        : mName(name), mSeconds(seconds), mAlpha(alpha), mMode(mode)
    {
    }

    // Always true: the walk goes on to the window's siblings.
    bool Visit(LF50::TWindow* window) override;

private:
    // False when the window is of none of the faded classes.
    bool Fade(LF50::TWindow* window);
    float FadeTarget() const { return mMode == kModeIn ? 1.0f : mMode == kModeOut ? 0.0f : mAlpha; }
    bool Shows() const { return mMode == kModeIn || (mMode == kModeMorph && mAlpha > 0.0f); }

    LF50::TString mName;
    float mSeconds = 1.0f;
    float mAlpha = 0.0f;
    int mMode = kModeIn;
};

} // namespace Saver
