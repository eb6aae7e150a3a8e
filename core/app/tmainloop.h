// TMainLoop: what the application does on each idle turn of its message pump; TFastMainLoop:
// one frame per turn while running, a 1 ms sleep while stopped.
#pragma once

namespace LF50 {

class TMainLoop {
public:
    virtual ~TMainLoop() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // One idle turn: one application frame.
    virtual void Idle();
};

class TFastMainLoop : public TMainLoop {
public:
    void Start() override { mRunning = true; }
    void Stop() override { mRunning = false; }
    // A frame while running; otherwise sleeps 1 ms.
    void Idle() override;
    bool IsRunning() const { return mRunning; }

private:
    bool mRunning = false;
};

} // namespace LF50
