// ScenesSpider: every scene window of a subtree, children first.
#include "game/scene/scenesspider.h"

#include "core/gui/twindow.h"
#include "game/scene/timagewindow.h"
#include "game/scene/tispywindow.h"

using namespace LF50;

bool ScenesSpider::Visit(TWindow* child)
{
    child->WalkChildren(*this);
    if (mCallback && (AsImageWindow(child) != nullptr || (mIncludeISpy && AsISpyWindow(child) != nullptr)))
        mCallback(child);
    return true;
}
