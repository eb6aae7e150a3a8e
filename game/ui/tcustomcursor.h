// TCustomCursor: the game's own mouse pointer, a sprite drawn at the last mouse position over
// every other window. It lives in the window manager's overlay list for the whole run and has
// no window type: the display set-up makes it, the game's cursor selection gives it its sprite.
// Main thread only.
#pragma once

#include <memory>

#include "core/foundation/tvector.h"
#include "core/gui/twindow.h"

namespace LF50 {
class TSprite;
} // namespace LF50

class TCustomCursor : public LF50::TWindow {
public:
    TCustomCursor();
    ~TCustomCursor() override;

    // Covers the screen window; stays attached.
    bool OnAttached() override;
    // Nothing before the first move; the picture only while active with a sprite; the saver's
    // edit-mode marker whenever edit mode is on, also over the system cursor.
    void Draw() override;
    // Keeps the pointer tracked by the top modal and remembers the point; never consumes it.
    bool OnMouseMove(const LF50::TPoint& point) override;
    bool OnMouseLeave() override { return false; }

    // Holds the sprite (null lets the old one go) with its origin at offset.
    void SetSprite(const LF50::TVec2& offset, std::shared_ptr<LF50::TSprite> sprite);
    const std::shared_ptr<LF50::TSprite>& GetSprite() const { return mSprite; }
    // False while the system cursor is used.
    void SetActive(bool active) { mActive = active; }
    bool IsCursorActive() const { return mActive; }
    bool IsWaitingForMove() const { return mWaitingForMove; }
    // The last mouse point the cursor saw.
    LF50::TVec2 GetPosition() const { return LF50::TVec2{mX, mY}; }

private:
    // The developer's marker while edit mode is on: a white cross at the pointer, a blue cross
    // and circle where the picture is placed (at the pointer without a picture), and the pointer's
    // coordinates above it.
    void DrawEditMarker(const LF50::TVec2& hotSpot) const;

    float mX = 0.0f;
    float mY = 0.0f;
    std::shared_ptr<LF50::TSprite> mSprite;
    bool mWaitingForMove = true;
    bool mActive = true;
};
