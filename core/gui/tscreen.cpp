// The root screen window.
#include "core/gui/tscreen.h"

#include "core/gui/twindowmanager.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "core/render/twindowtransform.h"

namespace LF50 {

// Sets up a modal layer that is opaque from construction, without needing a covering child, and
// whose own drawing is a single background texture.
TScreen::TScreen()
{
    SetFlagsDirect(GetFlags() | kFlagOpaque);
    SetName("_screen_");
}

ClassId TScreen::GetClassId()
{
    return MakeClassId(&TScreen::GetClassId);
}

bool TScreen::IsKindOf(ClassId id) const
{
    return id == GetClassId() || TModalWindow::IsKindOf(id);
}

void TScreen::Draw()
{
    const TWindowManager* manager = TWindowManager::Instance();
    if (manager == nullptr || manager->GetBackground() == nullptr)
        return;
    // The scope is opened only once a background is known to exist, and it ends when the method
    // returns.
    TRenderer::Begin2dScope scope;
    if (!scope.Began())
        return;
    manager->GetBackground()->Draw(TWindowTransform({}, 1.0f, 1.0f, TWindowTransform::kUseOrigin));
}

} // namespace LF50
