// The game window's utility rows.
#include "game/rows/utilityrows.h"

#include <vector>

#include "core/foundation/tlog.h"
#include "core/foundation/tpath.h"
#include "core/gui/tscreen.h"
#include "core/gui/tvideowindow.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "game/base/titemlink.h"
#include "game/base/windowlookup.h"
#include "game/rows/gameglobals.h"
#include "game/core/tgame.h"
#include "game/scene/tgameitem.h"
#include "game/ui/tprogress.h"

using namespace LF50;

namespace {

// The quality saves have always used.
constexpr float kScreenshotQuality = 0.9f;

// The game's tip windows hidden while it lives: a picture taken meanwhile shows the scene, not the
// tip at the pointer.
class TTipLeftOut {
public:
    // Only tips that are visible at this moment are hidden and remembered. One that was already
    // hidden is not in the list, so the destructor does not make it appear.
    explicit TTipLeftOut(const TGame& game)
    {
        for (TWindow* window : game.FindTipWindows()) {
            if (window != nullptr && window->HasFlags(TWindow::kFlagVisible)) {
                window->ModifyFlags(TWindow::kFlagVisible, false);
                mHidden.emplace_back(window);
            }
        }
    }
    // The tips are held as links instead of plain pointers; a link that answers null, its window
    // being gone, is skipped.
    ~TTipLeftOut()
    {
        for (const TItemLink& link : mHidden) {
            if (TWindow* window = link.Get())
                window->ModifyFlags(TWindow::kFlagVisible, true);
        }
    }
    // A copy would hold the same list and show the tips again when it died, while the first object
    // still needs them hidden.
    TTipLeftOut(const TTipLeftOut&) = delete;
    TTipLeftOut& operator=(const TTipLeftOut&) = delete;

private:
    std::vector<TItemLink> mHidden;
};

} // namespace

TString NextScreenshotName()
{
    // A desktop holding them all gets its last one replaced rather than a search without end.
    constexpr int kLastNumber = 9999;
    // Takes the lowest free number, so gaps are filled: with 1 and 3 on the desktop the answer is
    // number 2. Numbers 1 to 9998 are tested; 9999 is returned below without a test.
    for (int number = 1; number < kLastNumber; ++number) {
        TString name = TString::Format(kScreenshotNamePattern, number);
        if (!FileExists(name))
            return name;
    }
    return TString::Format(kScreenshotNamePattern, kLastNumber);
}

bool TakeGameScreenshot(TGame& game, const TString& file)
{
    // The name is chosen before anything is drawn, but no file is created for it yet. A call that
    // fails before saving leaves the number free for the next one.
    const TString name = file.IsEmpty() ? NextScreenshotName() : file;
    TWindowManager* manager = TWindowManager::Instance();
    TRenderer* renderer = TRenderer::Existing();
    TScreen* screen = manager != nullptr ? manager->GetScreen() : nullptr;
    // Without a screen or a renderer the answer is false with no log line, unlike the two failures
    // further down.
    if (screen == nullptr || renderer == nullptr)
        return false;
    const TRect rect = screen->GetGlobalRect();
    std::shared_ptr<TTexture> target =
        TTexture::CreateBlank(rect.GetWidth(), rect.GetHeight(), false, TTexture::kBlankRenderTarget);
    if (!target || !renderer->BeginRenderTarget(target)) {
        LogLine(TString::Format("[TGame::GetScreenShot] %s: the screen cannot be drawn into a picture now.", name));
        return false;
    }
    // Set only after drawing into the target has begun, so a failed start leaves the game's
    // previous screenshot texture in place. If the file cannot be saved later, the new texture
    // stays set all the same.
    game.SetScreenshotTexture(target);
    {
        // The inner block limits the hiding to the drawing: the tips have their visible flag back
        // before the picture is flushed and saved, whether or not the saving works.
        const TTipLeftOut tipLeftOut(game);
        manager->DrawModals();
    }
    // Flushed while the target is still the one drawn into, so that drawing still queued ends up
    // in the picture and not on the screen. The target is read for saving only after it has been
    // ended.
    renderer->Flush();
    renderer->EndRenderTarget();
    if (!target->Save(name, kScreenshotQuality)) {
        LogLine(TString::Format("[TGame::GetScreenShot] %s: the screenshot is not saved.", name));
        return false;
    }
    return true;
}

void RowGetScreenShot(TGame& game, TString file)
{
    // The result is dropped, so the script cannot tell whether a picture was saved.
    TakeGameScreenshot(game, file);
}

void RowCopyPFile(TGame&, TString source, TString destination)
{
    // The arguments change places: scripts give the source first, CopyGameFile takes the
    // destination first.
    CopyGameFile(destination, source);
}

void RowSetProgress(TGame& game, TString path, float value)
{
    if (TProgress* progress = game.FindItemAs<TProgress>(path))
        progress->SetProgress(value);
}

// A missing item and one whose HUD image has no width both read as 0, so a script cannot tell them
// apart by this value. The height row behaves the same way.
float RowGetHudWidth(TGame& game, TString path)
{
    const TGameItem* item = game.FindItemAs<TGameItem>(path);
    return item != nullptr ? static_cast<float>(item->GetHudImageWidth()) : 0.0f;
}

float RowGetHudHeight(TGame& game, TString path)
{
    const TGameItem* item = game.FindItemAs<TGameItem>(path);
    return item != nullptr ? static_cast<float>(item->GetHudImageHeight()) : 0.0f;
}

void RowScrollMapping(TGame& game, TString name, float x, float y)
{
    // The item is looked up by plain name, while the progress and HUD size rows go through the
    // game's item path lookup.
    if (TGameItem* item = AsGameItem(game.FindByName(name)))
        item->SetMapOffset(x, y);
}

float RowGetGameProgress(TGame&, TString)
{
    // No window answers a game progress; the name is only looked up by the design.
    return 0.0f;
}

float RowGetLoadingProgress(TGame&)
{
    TWindowScript* script = WindowScript();
    // Without a window script the answer is 1, so a script waiting for the loading to reach its
    // end does not wait forever.
    return script != nullptr ? script->GetLoadProgress() : 1.0f;
}

void RowVideoPlay(TGame& game, TString path, TString movie, bool stretch)
{
    TVideoWindow* window = game.FindItemAs<TVideoWindow>(path);
    if (window != nullptr && !movie.IsEmpty())
        window->OpenMovie(movie, stretch);
}

void RowVideoSetLoop(TGame& game, TString path, bool loop)
{
    if (TVideoWindow* window = game.FindItemAs<TVideoWindow>(path))
        window->SetLoop(loop);
}

void RowStart3DAnimation(TGame&, TString, TString, int32_t)
{
}
