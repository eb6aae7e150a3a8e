// The game's movie window: its texts, its sound and the pause dialog.
#include "game/ui/ttheoramoviewindow.h"

#include "core/foundation/tflavour.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowstyle.h"
#include "core/media/tsound.h"
#include "core/media/tsoundinstance.h"
#include "game/base/gamecontext.h"
#include "game/ui/tsoundcontoller.h"

using namespace LF50;

namespace {

constexpr uint32_t kEscapeCodePoint = 27;
constexpr uint32_t kSpaceCodePoint = 32;

void RunUnder(TWindow* window, const TString& text)
{
    // Without a window manager the text is silently not run.
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->RunScriptWithParent(window, text);
}

} // namespace

TTheoraMovieWindow::TTheoraMovieWindow() = default;

TTheoraMovieWindow::~TTheoraMovieWindow()
{
    StopSound();
}

TWindow* TTheoraMovieWindow::Create()
{
    return new TTheoraMovieWindow();
}

LF50_DEFINE_WINDOW_CLASS(TTheoraMovieWindow, TVideoWindow)

void TTheoraMovieWindow::Init(TWindowStyle& style)
{
    TVideoWindow::Init(style);
    if (TModalWindow* modal = GetModal())
        modal->SetFocusWindow(this);
}

void TTheoraMovieWindow::PostChildrenInit(TWindowStyle& style)
{
    TVideoWindow::PostChildrenInit(style);
    mCompleteText = style.GetString("OnComplete", TString());
    mBeginText = style.GetString("OnBegin", TString());
    const TString sound = style.GetString("sound", TString());
    // Without a sound name mSound stays null, and OnMovieStarted then plays and mutes nothing.
    if (!sound.IsEmpty())
        mSound = TSound::Get(AppendGroupSuffix(sound), false);
    mSoundFadeTime = static_cast<float>(style.GetNumber("soundFadeTime", 0.0));
    mSoloSound = style.GetBool("soloSound", false);
}

bool TTheoraMovieWindow::OnChar(const TString& text)
{
    // A one-byte UTF-8 sequence is its own code point.
    const auto code = static_cast<uint8_t>(text.CStr()[0]);
    // An empty text yields the terminating zero here, which matches neither key and so goes on to
    // the parents.
    if (code == kEscapeCodePoint) {
        RunUnder(this, kPauseDialogText);
        return true;
    }
    // Where the flavour does not let Space finish the movie, it is left unhandled like any other
    // character.
    if (code == kSpaceCodePoint && TFlavour::Current().MovieSpaceFinishes()) {
        Finish();
        return true;
    }
    return false;
}

void TTheoraMovieWindow::OnMovieStarted()
{
    // The begin text runs before the sound starts.
    if (!mBeginText.IsEmpty())
        RunUnder(this, mBeginText);
    if (!mSound)
        return;
    // If Play gives no instance, the groups are not muted, and pausing or stopping later has
    // nothing to act on.
    mSoundInstance = mSound->Play(false, mSoundFadeTime);
    // Effects and music are silent exactly while a solo sound's instance exists.
    if (mSoundInstance && mSoloSound)
        TSoundContoller::Instance().MuteForMovie();
}

void TTheoraMovieWindow::OnMovieFinished()
{
    // The complete text runs while the sound still plays and this window has not yet passed the
    // focus on. The focus then goes to the game's window, or to none without a game context.
    if (!mCompleteText.IsEmpty())
        RunUnder(this, mCompleteText);
    if (TModalWindow* modal = GetModal()) {
        TGameContext* context = GetGameContext();
        modal->SetFocusWindow(context != nullptr ? context->GetWindow() : nullptr);
    }
    StopSound();
}

void TTheoraMovieWindow::OnMovieSuspended(bool suspended)
{
    if (mSoundInstance)
        mSoundInstance->SetPaused(suspended, 0.0f);
}

void TTheoraMovieWindow::StopSound()
{
    // The instance marks that there is something to undo. Once the movie's end has cleared it, the
    // destructor's call returns here, so the groups are not restored twice.
    if (!mSoundInstance)
        return;
    // With a fade time of 2 seconds, a sound that is already stopping keeps its fade. With a fade
    // time of 0, Stop is called even then.
    if (!(mSoundInstance->IsStopping() && mSoundFadeTime != 0.0f))
        mSoundInstance->Stop(mSoundFadeTime);
    mSoundInstance.reset();
    if (mSoloSound)
        TSoundContoller::RestoreAfterMovie();
}
