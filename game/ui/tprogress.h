// TProgress ("Progress"): a progress bar of two pictures, the background drawn whole and the bar
// cropped (never stretched) to the progress, across or down, filling from either end. The
// dialogs' skip bars are progress bars. Main thread only.
#pragma once

#include <memory>

#include "game/ui/tmodifywindow.h"

class TProgress : public TModifyWindow {
public:
    TProgress();
    ~TProgress() override;

    // The creator of "Progress"; its address is the class id.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TProgress"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // Reads "backNeed", "backImage", "reversed", "vertical" and "progress" (taken as given),
    // loads the bar; the background's size wins when the window sizes itself by its pictures.
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // The background over the window, then the bar's part of the window with the same part of
    // its picture; the drawing state is back at its defaults afterwards.
    void Draw() override;

    // Limited to 0 .. 1 (NaN is 0).
    void SetProgress(float value);
    float GetProgress() const { return mProgress; }

    // Saved in either program.
    bool HasSaveRecord() const override { return true; }
    // The window record (none on a colour-only base), then the progress.
    void Serialize(TBuffer& buffer) override;
    // False (one log line, the window as it was) when the record is short or damaged.
    bool Deserialize(TBuffer& buffer) override;

private:
    std::shared_ptr<LF50::TTexture> mBackTexture;
    float mProgress = 0.0f;
    bool mReversed = false;
    bool mVertical = false;
};

// Installs the hook through which the dialogs set their skip bars. Called once at start-up.
void InstallProgressBarHook();
