// The progress bar: its pictures, the cropped bar and its record.
#include "game/ui/tprogress.h"

#include <new>

#include "core/foundation/tlog.h"
#include "core/gui/twindowstyle.h"
#include "core/render/ttexture.h"
#include "game/base/recordreads.h"
#include "game/base/tbuffer.h"
#include "game/base/meshgrid.h"
#include "game/base/draw2d.h"
#include "game/base/uihooks.h"

using namespace LF50;

// Draws a background picture and, over it, the part of the bar picture that matches the progress.
// PostChildrenInit reads the options and loads both pictures, SetProgress changes the value, and
// Draw works out the bar's rectangle and texture window from it afresh each time. The record is
// the base window's part, where there is one, followed by the progress; loading puts the window
// part back if the progress cannot be read.
TProgress::TProgress() = default;

TProgress::~TProgress() = default;

TWindow* TProgress::Create()
{
    return new (std::nothrow) TProgress();
}

LF50_DEFINE_WINDOW_CLASS(TProgress, TModifyWindow)

void TProgress::PostChildrenInit(TWindowStyle& style)
{
    TModifyWindow::PostChildrenInit(style);
    if (style.GetBool("backNeed", true))
        mBackTexture = LoadMeshImage(style.GetString("backImage", TString()));
    mReversed = style.GetBool("reversed", false);
    mVertical = style.GetBool("vertical", false);
    mProgress = static_cast<float>(style.GetNumber("progress", 0.0));
    // Needs the image name and the size option, which the base class's PostChildrenInit has read
    // above.
    LoadTexture();
    if (mSizeFromImage && mBackTexture != nullptr)
        SetSize(mBackTexture->GetWidth(), mBackTexture->GetHeight());
}

void TProgress::SetProgress(float value)
{
    // NaN fails the first comparison and so becomes 0.
    mProgress = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
}

void TProgress::Draw()
{
    const TRect rect = GetGlobalRect();
    const TColor colour = GetFinalColor();
    TDraw2DState& state = GetDraw2DState();
    const int32_t savedAddress = state.mAddressMode;
    const bool savedRelative = state.mViewportRelative;
    state.mAddressMode = 1;
    // The reversed bar lies at the far end: the rectangles are placed as they are on the screen.
    state.mViewportRelative = false;
    // The background takes only the window's alpha, not its colour; the bar below takes both.
    if (mBackTexture != nullptr)
        DrawImageRotated2D(rect, mBackTexture, TColor(1.0f, 1.0f, 1.0f, colour.a));
    const float p = mProgress;
    // The test for p above 0 also guards the divisions by p below.
    if (mTexture != nullptr && p > 0.0f) {
        const int32_t extent = mVertical ? rect.GetHeight() : rect.GetWidth();
        // Rounded down to whole pixels: 0.5 of a width of 101 gives 50.
        const auto m = static_cast<int32_t>(p * static_cast<float>(extent));
        TRect bar = rect;
        if (mVertical && mReversed)
            bar.top = rect.bottom - m;
        else if (mVertical)
            bar.bottom = rect.top + m;
        else if (mReversed)
            bar.left = rect.right - m;
        else
            bar.right = rect.left + m;
        // A reversed bar shows the far end of its picture: at p 0.25 the first 0.75 is skipped.
        const float skipped = mReversed ? 1.0f - p : 0.0f;
        state.mTextureOffset = mVertical ? TVec2(0.0f, skipped) : TVec2(skipped, 0.0f);
        state.mTextureScale = mVertical ? TVec2(1.0f, 1.0f / p) : TVec2(1.0f / p, 1.0f);
        state.mTextureScaling = true;
        DrawImageRotated2D(bar, mTexture, colour);
        // Set to fixed defaults rather than saved values, unlike the address mode and the viewport
        // flag.
        state.mTextureOffset = TVec2(0.0f, 0.0f);
        state.mTextureScale = TVec2(1.0f, 1.0f);
        state.mTextureScaling = false;
    }
    state.mViewportRelative = savedRelative;
    state.mAddressMode = savedAddress;
}

void TProgress::Serialize(TBuffer& buffer)
{
    if (!IsColourOnlyBase())
        TWindowRGBA::Serialize(buffer);
    buffer.WriteFloat(mProgress);
}

bool TProgress::Deserialize(TBuffer& buffer)
{
    // The window part is applied as it is read: its record as it stood puts it back when the
    // progress after it is missing.
    const bool windowPart = !IsColourOnlyBase();
    TBuffer before;
    if (windowPart) {
        TWindowRGBA::Serialize(before);
        if (!TWindowRGBA::Deserialize(buffer))
            return false;
    }
    const float progress = ReadFiniteFloat(buffer);
    if (buffer.HasError()) {
        LogLine(TString::Format("[TProgress::Deserialize] The record of %s has no progress that is a number.",
                                GetName()));
        if (windowPart) {
            // Writing left the position at the end of the copy, so it is rewound before being read
            // back.
            before.SetPosition(0);
            TWindowRGBA::Deserialize(before);
        }
        return false;
    }
    mProgress = progress;
    return true;
}

void InstallProgressBarHook()
{
    SetProgressBarHook([](TWindow* bar, float progress) {
        // The kind is checked before the cast, so a window of another class is ignored.
        if (bar != nullptr && bar->IsKindOf(TProgress::GetClassId()))
            static_cast<TProgress*>(bar)->SetProgress(progress);
    });
}
