// The cursor rows: the cursor index, the system cursor, the cursor picture and its position.
#include "game/rows/cursorrows.h"

#include "core/app/tapplication.h"
#include "core/app/tinputhandler.h"
#include "core/gui/tscreen.h"
#include "core/gui/ttext.h"
#include "core/gui/ttextgraphic.h"
#include "core/gui/twindowmanager.h"
#include "core/render/tanimatedsprite.h"
#include "core/render/tanimatedtexture.h"
#include "core/script/tluatable.h"
#include "game/base/twindowrgba.h"
#include "game/core/tgame.h"
#include "game/ui/tcustomcursor.h"
#include "game/ui/tsettings.h"
#include "platform/win32/win32_cursor.h"

using namespace LF50;

namespace {

// The custom cursor window the settings keep; null without settings or a cursor window.
TCustomCursor* CursorRowWindow()
{
    // The settings are asked anew on each call and no pointer is kept here, so callers have to
    // test the result every time.
    TSettings* settings = TSettings::Instance();
    return settings != nullptr ? settings->GetCustomCursor() : nullptr;
}

} // namespace

float RowGetCursorPos(TGame&, int axis)
{
    const TCustomCursor* window = CursorRowWindow();
    // The 0 returned here is also a real coordinate, so a caller cannot tell a missing cursor
    // window from the screen's edge.
    if (window == nullptr)
        return 0.0f;
    return axis == 0 ? window->GetPosition().x : window->GetPosition().y;
}

void RowGetCursorPosPoint(TGame& game, TLuaTable* point)
{
    if (point == nullptr)
        return;
    // Both keys are written even without a cursor window, so old values in the table are then
    // replaced by 0.
    point->SetNumber("x", RowGetCursorPos(game, 0));
    point->SetNumber("y", RowGetCursorPos(game, 1));
}

void RowShowSystemCursor(TGame& game)
{
    game.ShowSystemCursor();
}

void RowHideSystemCursor(TGame& game)
{
    game.HideSystemCursor();
}

void RowChangeCursor(TGame& game, TString name, int x, int y)
{
    game.ChangeCursor(name, x, y);
}

void RowChangeCursorTipShift(TGame& game, int x, int y)
{
    game.ChangeCursorTipShift(x, y);
}

bool RowSetCursor(TGame& game, int index)
{
    // The index is requested in either case: 3 only leaves a request, while 0 leaves a request and
    // then resets the cursor as well.
    game.RequestCursor(index);
    if (index == 0)
        game.ResetCursor();
    return true;
}
