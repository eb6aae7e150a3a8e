// TAniAlpha: the fade of a window's alpha, the ani every game window runs for its own fades
// (TWindowRGBA::FadeTo). Main thread only.
#pragma once

#include "game/base/tani.h"

// A fade of a window's alpha. Never kept in a list: the game window runs its own.
class TAniAlpha : public TAni {
public:
    // Null gives false. A positive alpha shows the window first; the fade runs from the
    // window's alpha to alpha (clamped to 0..1) over seconds.
    virtual bool Setup(LF50::TWindow* window, float alpha, float seconds);
    bool InitFromTable(LF50::TLuaTable& table) override;
    // Applies the alpha; a finished fade to 0 hides the window.
    bool Process(float dt) override;
    bool Serialize(TBuffer& buffer) override;
    bool Deserialize(TBuffer& buffer) override;
    const char* GetSaveName() const override { return nullptr; }

    float GetStartAlpha() const { return mStartAlpha; }
    float GetTargetAlpha() const { return mTargetAlpha; }

private:
    float mStartAlpha = 0.0f;
    float mTargetAlpha = 0.0f;
};
