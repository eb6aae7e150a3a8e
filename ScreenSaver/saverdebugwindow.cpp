// The saver's debug window: its set-up after the children.
#include "ScreenSaver/saverdebugwindow.h"

#include "core/render/ttexture.h"

using namespace LF50;

namespace Saver {

namespace {

// The saver's screen, not the design size: the overlay always covers these.
constexpr int32_t kSaverDebugWidth = 1024;
constexpr int32_t kSaverDebugHeight = 768;

} // namespace

TWindow* TDebugWindow::Create()
{
    return new TDebugWindow();
}

TDebugWindow::~TDebugWindow()
{
    mKeptTexture.reset();
}

void TDebugWindow::Init(TWindowStyle& style)
{
    TWindow::Init(style);
}

void TDebugWindow::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    SetName("DebugWindow");
    SetPosition(0, 0);
    SetSize(kSaverDebugWidth, kSaverDebugHeight);
    mKeptTexture = TTexture::Get(kKeptTexture);
    BindDebugInGameOut();
}

} // namespace Saver
