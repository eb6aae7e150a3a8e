// The front end: the main menu (its music and the welcome line with the player's name), the
// options dialog (its controls tied to the player's stored options and the sound levels) and the
// player choice dialog (the stored names handed to its script). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/gui/twindow.h"
#include "game/ui/tmodifywindow.h"

namespace LF50 {
class TLuaFunction;
class TSound;
class TSoundInstance;
} // namespace LF50

// Window type "MainMenu". Its music starts when it is made and fades out over 1 s when it goes.
// What it prepares for the next screen waits until it has been presented, so that it shares no
// frame with building or showing the menu: the first step after that has the loader read the
// files that "readahead" lists (TWindowScript::ReadFilesAhead), and its "shown" function runs
// once they are in, so that neither it nor what comes after reads them here; each later step
// compiles one of the script files that "compileahead" lists, then opens or draws a few glyphs
// of the fonts that "glyphsahead" lists ({ name, size [, text] }: the characters of the text,
// else printable ASCII), so that no menu frame grows by much.
class TMainMenu : public TModifyWindow {
public:
    static constexpr float kMusicFadeOutSeconds = 1.0f;

    TMainMenu();
    ~TMainMenu() override;

    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TMainMenu"; }
    // Only its own class and the engine window's: game windows inside it keep their own alpha.
    LF50_WINDOW_CLASS_PROTOCOL

    // The glyph area (pixels of the size squared) drawn ahead in one step: 24 glyphs at 16
    // pixels, two at 48, a few tenths of a millisecond either way.
    static constexpr int32_t kGlyphAreaPerStep = 24 * 16 * 16;
    // The steps "shown" waits for the files read ahead at most (two seconds): a loader held up
    // longer costs those reads here, never the menu's preparation.
    static constexpr int32_t kReadAheadWaitSteps = 100;

    // The welcome line, then only the engine window's tags, "shown", "readahead",
    // "compileahead" and "glyphsahead"; steps every 20 ms.
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // Notes that the menu is on screen once this frame is presented.
    void Draw() override;
    // The fade's step, then a step of the preparation once the menu has been presented.
    void Update(float seconds) override;
    // Whether the menu has been presented and its preparation is done.
    bool IsPrepared() const
    {
        return mDrawn && mShown == nullptr && mNextAhead >= mCompileAhead.size() && mNextFonts >= mGlyphsAhead.size();
    }

    // Null when the music did not start.
    const std::shared_ptr<LF50::TSoundInstance>& GetMusic() const { return mMusic; }

private:
    void ShowWelcome();
    void ReadPreparation(LF50::TWindowStyle& style);
    // The next font opened, or a step's glyphs of it drawn.
    void DrawGlyphsAhead();

    struct TGlyphsAhead {
        LF50::TString mFont;
        int32_t mSize = 0;
        std::vector<uint32_t> mCodePoints;
    };

    std::shared_ptr<LF50::TSoundInstance> mMusic;
    std::unique_ptr<LF50::TLuaFunction> mShown;
    std::vector<LF50::TString> mReadAhead;
    // Steps since the files were handed to the loader; none before.
    std::optional<int32_t> mReadAheadSteps;
    std::vector<LF50::TString> mCompileAhead;
    size_t mNextAhead = 0;
    std::vector<TGlyphsAhead> mGlyphsAhead;
    size_t mNextFonts = 0;
    // The next glyph of the next font; none while that font is not open yet.
    std::optional<size_t> mNextGlyph;
    bool mDrawn = false;
};

// Window type "OptionsWindow". Binds the Lua functions ApplyUserSettings, SaveVolumes and
// RevertOptions to the newest options dialog.
class TOptions : public LF50::TWindow {
public:
    TOptions();
    ~TOptions() override;

    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TOptions"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // Shows the stored options, then reads the description and "soundcheck".
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // The sliders' changes set the sound levels; a release of the effects slider replays the
    // sound check and goes on to the script.
    bool OnMessage(LF50::TMessage* message) override;
    // Keeps the game's cursor current; never consumes the move.
    bool OnMouseMove(const LF50::TPoint& point) override;

    // The full screen, cursor, letterbox and mute buttons and both level sliders from the
    // current player's options; the sliders tell the dialog, which applies the levels. Where
    // the desktop cannot hold the game's window the full screen box is locked, with its tip.
    void ApplyUserSettings();
    // The sliders' values x 1000, truncated, as the player's levels.
    void SaveVolumes();
    // Cancel: the sound as the dialog found it, the mute switch put back as well as the levels.
    void RevertOptions();

private:
    // The player's mute switch when the dialog opened.
    bool mMutedAtOpening = false;
    std::shared_ptr<LF50::TSound> mSoundCheck;
    std::shared_ptr<LF50::TSoundInstance> mSoundCheckPlaying;
};

// Window type "ChoosePlayerWindow". Binds SetPlayerChoices, GetCurrentSelectedUser and
// GetSelectedPlayerName to the newest choice dialog.
class TChoosePlayer : public LF50::TWindow {
public:
    static constexpr int32_t kShownPlayers = 10;

    TChoosePlayer();
    ~TChoosePlayer() override;

    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TChoosePlayer"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // The description, then SetPlayerChoices.
    void PostChildrenInit(LF50::TWindowStyle& style) override;

    // Runs "UpdatePlayerChoices( count, current, {'name',...,} )" with the first ten names.
    void SetPlayerChoices();
    // The first of "button0" .. "button9" that is on; 0 when none is.
    int32_t GetCurrentSelectedUser();
};
