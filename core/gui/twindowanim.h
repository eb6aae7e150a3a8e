// TWindowAnim: a window's animation task; each step asks the window's Animate. The window and
// its task unlink each other when either is destroyed.
#pragma once

#include "core/foundation/ttask.h"

namespace LF50 {

class TWindow;

class TWindowAnim : public TAnimTask {
public:
    TWindowAnim(TWindow* window, std::shared_ptr<TClock> clock);
    ~TWindowAnim() override;
    bool Animate() override;
    TWindow* GetWindow() const { return mWindow; }
    // Schedules the task every periodMs on its time base.
    void Start(int32_t periodMs) { SetPeriod(periodMs); }

private:
    friend class TWindow;
    TWindow* mWindow;
};

} // namespace LF50
