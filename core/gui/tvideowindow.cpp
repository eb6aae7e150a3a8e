// The movie window: opening, stepping, the sound track and drawing.
#include "core/gui/tvideowindow.h"

#include <algorithm>
#include <optional>

#include "core/gui/twindowmanager.h"
#include "core/gui/twindowstyle.h"
#include "core/media/tsound.h"
#include "core/media/tsoundinstance.h"
#include "core/media/tvideoplayer.h"
#include "core/render/teffect.h"
#include "core/render/tquadbuilder.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "core/render/tvertexarray.h"
#include "platform/d3d9/d3d9.h"

namespace LF50 {

namespace {

// The default for a description without "size". Only kFullSize is ever compared, so any other
// value centres the movie as well.
constexpr int32_t kCentred = 80000;
constexpr int32_t kAddressClamp = 0;
// The animation runs on every frame.
constexpr int32_t kAnimationPeriodMs = 1;

} // namespace

TVideoWindow::TVideoWindow() = default;

TVideoWindow::~TVideoWindow()
{
    StopSoundTrack();
}

TWindow* TVideoWindow::Create()
{
    return new TVideoWindow();
}

LF50_DEFINE_WINDOW_CLASS(TVideoWindow, TWindow)

void TVideoWindow::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    const TString movie = style.GetString("moviename", "");
    const bool fullSize = style.GetInt("size", kCentred) == kFullSize;
    // Read before OpenMovie, which hands mLoop to the new player.
    mLoop = style.GetBool("loop", mLoop);
    if (movie.IsEmpty())
        return;
    SetSoundTrack(style.GetString("soundname", ""));
    OpenMovie(movie, fullSize);
}

void TVideoWindow::SetSoundTrack(const TString& name)
{
    mSound = name.IsEmpty() ? nullptr : TSound::Get(name, false);
}

bool TVideoWindow::OpenMovie(const TString& name, bool fullSize)
{
    // An open movie is never replaced: Finish has to run first, and a refused call leaves the name
    // and the player as they were.
    if (mPlayer != nullptr)
        return false;
    mMovieName = name;
    mPlayer = std::make_unique<TVideoPlayer>();
    if (!mPlayer->Open(name)) {
        // Dropping the player keeps IsPlaying false and lets a later OpenMovie try again.
        mPlayer.reset();
        return false;
    }
    mPlayer->SetLooping(mLoop);
    mPlayer->SetState(TVideoPlayer::kPlaying);
    StartAnimation(kAnimationPeriodMs);
    // Marks that the first frame is still to come. It gates OnMovieStarted as well as the sound,
    // so it is cleared even for a movie without a sound track.
    mSoundStarted = false;
    mFullSize = fullSize;
    return true;
}

void TVideoWindow::SetLoop(bool loop)
{
    if (loop == mLoop)
        return;
    mLoop = loop;
    if (mPlayer != nullptr)
        mPlayer->SetLooping(loop);
    if (mPlaying != nullptr && mPlaying->IsLooping() != loop)
        mPlaying->SetLooping(loop);
}

std::shared_ptr<TTexture> TVideoWindow::GetTexture() const
{
    return mPlayer != nullptr ? mPlayer->GetTexture() : nullptr;
}

bool TVideoWindow::Animate()
{
    if (mPlayer == nullptr)
        return false;
    TWindowManager* manager = TWindowManager::Instance();
    // Without a manager the movie is stepped by zero seconds.
    const float seconds = manager != nullptr ? manager->GetFrameDelta() : 0.0f;
    if (mPlayer->Update(seconds)) {
        if (manager != nullptr)
            manager->MarkRedraw();
        if (!mSoundStarted) {
            // Set before the sound and the notification, so both happen once per movie, on the
            // first Update that succeeds.
            mSoundStarted = true;
            // Picture and sound start together and are not kept in step afterwards.
            if (mSound != nullptr)
                mPlaying = mSound->Play(mLoop, 0.0f);
            OnMovieStarted();
        }
        return true;
    }
    Finish();
    // A subclass may have opened the next movie from the notification: its steps run on this task.
    return mPlayer != nullptr;
}

void TVideoWindow::Finish()
{
    if (mPlayer == nullptr)
        return;
    // The player goes before the notification because OpenMovie refuses while one exists; this
    // order lets OnMovieFinished open the next movie. The old sound track is stopped first too, so
    // it cannot run into that movie.
    mPlayer.reset();
    StopSoundTrack();
    OnMovieFinished();
}

void TVideoWindow::SetAnimationSuspended(bool suspended)
{
    if (mPlayer != nullptr)
        mPlayer->SetPaused(suspended);
    if (mPlaying != nullptr)
        mPlaying->SetPaused(suspended, 0.0f);
    // Sent even when no movie is open, so an override must not count on a player.
    OnMovieSuspended(suspended);
}

void TVideoWindow::StopSoundTrack()
{
    if (mPlaying == nullptr)
        return;
    mPlaying->Stop(0.0f);
    // Only the playing instance is released; mSound stays for the next movie.
    mPlaying.reset();
}

void TVideoWindow::Draw()
{
    const std::shared_ptr<TTexture> texture = GetTexture();
    TRenderer* renderer = TRenderer::Existing();
    // A texture comes only from a player, so past this test mPlayer is not null and its size can
    // be read below.
    if (texture == nullptr || renderer == nullptr || !renderer->IsDrawing())
        return;
    float x = 0.0f;
    float y = 0.0f;
    float width = static_cast<float>(GetWidth());
    float height = static_cast<float>(GetHeight());
    if (!mFullSize) {
        // A movie larger than the window starts at its top-left corner and overflows.
        x = static_cast<float>(std::max(0, (GetWidth() - mPlayer->GetWidth()) / 2));
        // In a window of 800 by 600 a movie of 640 by 480 starts at 80, 60. One 1024 wide would
        // give -112, which is raised to 0.
        y = static_cast<float>(std::max(0, (GetHeight() - mPlayer->GetHeight()) / 2));
        width = static_cast<float>(mPlayer->GetWidth());
        height = static_cast<float>(mPlayer->GetHeight());
    }
    // The scope opens 2D drawing only when the caller has not done so, and as a local of the whole
    // function it lasts until after DrawVertices.
    std::optional<TRenderer::Begin2dScope> scope;
    if (!renderer->Is2d())
        scope.emplace();
    // The corners run around the rectangle from the top left, as the triangle fan needs: it draws
    // 0-1-2 and 0-2-3. Another order would fold the quad.
    const TVec2 corners[4] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
    const TVec2 uv[2] = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    TVertex2d vertices[4];
    BuildQuadVertices(corners, uv, vertices, 1.0f, TColor(1.0f, 1.0f, 1.0f, 1.0f));
    auto* effect = dynamic_cast<TBasicEffect*>(renderer->GetDefault2dEffect().get());
    if (effect == nullptr)
        return;
    effect->SetTexture(texture);
    effect->SetAddress(kAddressClamp, kAddressClamp);
    renderer->DrawVertices(D3DPT_TRIANGLEFAN, TVertexArray(TVertexArray::kFormatColor2d, vertices, 4));
}

} // namespace LF50
