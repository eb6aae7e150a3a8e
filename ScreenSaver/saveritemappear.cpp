// The saver's appearance walk.
#include "ScreenSaver/saveritemappear.h"

#include "ScreenSaver/savergame.h"
#include "ScreenSaver/savergameitemex.h"
#include "core/gui/twindow.h"
#include "game/minigames/twindow3d.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "game/scene/tispywindow.h"
#include "game/ui/tmodifywindow.h"

using namespace LF50;

namespace Saver {

// Fades windows of a given name below a root, which is itself not tested. FadeNamedWindows sends a
// spider through the root's children; Visit hands a window whose name matches to Fade, which tries
// the classes in turn. Where the name differs or no class fits, the search goes deeper.
bool AppearItemSpider::Visit(TWindow* window)
{
    if (window->GetName() != mName || !Fade(window))
        window->WalkChildren(*this);
    return true;
}

bool AppearItemSpider::Fade(TWindow* window)
{
    if (::TGameItem* item = AsGameItem(window)) {
        // A hidden-object window lists only its candidates: one made to appear joins them.
        if (::TISpyWindow* ispy = AsISpyWindow(item->GetParent());
            ispy != nullptr && (item->HasState(itHidden) || !ispy->IsAvailable(item)))
            ispy->AddAvailableItem(item);
        item->FadeTo(FadeTarget(), mSeconds);
        return true;
    }
    if (::TGameItemEx* spline = AsGameItemEx(window)) {
        // The saver's own spline item has separate calls for out and in, so mAlpha reaches it only
        // in the remaining mode.
        if (auto* own = dynamic_cast<Saver::TGameItemEx*>(spline)) {
            if (mMode == kModeOut)
                own->FadeOut(mSeconds);
            else if (mMode == kModeIn)
                own->FadeIn(mSeconds);
            else
                own->FadeTo(mAlpha, mSeconds);
        } else {
            spline->FadeTo(FadeTarget(), mSeconds);
        }
        return true;
    }
    if (TImageWindow* dialog = AsImageWindow(window)) {
        dialog->SetShowTime(mSeconds);
        // A dialog is only shown or hidden: a morph to 0.3 shows it, a morph to 0 hides it, and
        // the alpha itself is not passed on.
        dialog->ShowDialog(Shows());
        return true;
    }
    if (window->IsKindOf(TModifyWindow::GetClassId()) || window->IsKindOf(TWindow3D::GetClassId())) {
        AsWindowRGBA(window)->FadeTo(FadeTarget(), mSeconds);
        return true;
    }
    return false;
}

void TSaverGame::FadeNamedWindows(TWindow* root, const TString& name, float seconds, float alpha, int mode)
{
    AppearItemSpider spider(name, seconds, alpha, mode);
    // The spider lives on the stack, so it must not be kept beyond this call.
    root->WalkChildren(spider);
}

} // namespace Saver
