// The saver's hidden-object windows.
#include "ScreenSaver/saverispywindow.h"

#include <new>

#include "core/foundation/tflavour.h"
#include "core/gui/twindowstyle.h"
#include "game/base/recordreads.h"
#include "game/base/tanialpha.h"
#include "game/base/tbuffer.h"

using namespace LF50;

namespace Saver {

namespace {

// Passes over the window part of an earlier record: a finite colour, a fade byte of 0 or 1 and
// the fade it announces. False, the buffer marked, when the part is short or damaged.
bool SkipWindowPart(TBuffer& buffer)
{
    for (int channel = 0; channel < 4; ++channel)
        ReadFiniteFloat(buffer);
    if (ReadFlagByte(buffer)) {
        TAniAlpha fade;
        if (!fade.Deserialize(buffer))
            buffer.MarkError();
    }
    return !buffer.HasError();
}

} // namespace

template <class Base>
void TSaverISpyRules<Base>::PostChildrenInit(TWindowStyle& style)
{
    // Before the game's keys: the outline areas are looked up by the window's name.
    this->SetName(style.GetString("name", TFlavour::ScreenSaver().GetUnnamedWindowName()));
    mBlend = style.GetInt("blend", 0);
    Base::PostChildrenInit(style);
}

template <class Base>
bool TSaverISpyRules<Base>::OnMouseDown(const TPoint& point)
{
    if (mBlend != 0)
        return false;
    return Base::OnMouseDown(point);
}

template <class Base>
bool TSaverISpyRules<Base>::Deserialize(TBuffer& buffer)
{
    // The record opens with the found count, 0 to the finished count; an earlier saver's opens
    // with the colour's red channel, whose bits lie outside that range for any red not zero or
    // next to it (those records then read as damaged).
    const int32_t start = buffer.GetPosition();
    const int32_t first = buffer.ReadInt();
    buffer.SetPosition(start);
    if (!buffer.HasError() && (first < 0 || first > ::TISpyWindow::kFinishedCount) && !SkipWindowPart(buffer))
        buffer.MarkError();
    return Base::Deserialize(buffer);
}

template class TSaverISpyRules<::TISpyWindow>;
template class TSaverISpyRules<::TISpyWindowBW>;

TWindow* TISpyWindow::Create()
{
    return new (std::nothrow) TISpyWindow();
}

TWindow* TISpyWindowBW::Create()
{
    return new (std::nothrow) TISpyWindowBW();
}

} // namespace Saver
