// Dialogs and scene windows as the screen saver has them, on the manual clock: the name and keys
// they read, their own show and hide fades with the Lua-text hooks, clicks (quoted names, "blend"
// letting buttons through, "PosX" and "PosY"), the developer's skip and the appear records; the
// keys that differ are also read under the game's flavour.
#include <gtest/gtest.h>

#include <string>

#include "core/foundation/tflavour.h"
#include "core/gui/twindowmanager.h"
#include "game/app/gamemain.h"
#include "game/base/tserializeentity.h"
#include "game/core/tgame.h"
#include "game/scene/tbasedialog.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/gamesupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;

namespace {

// Builds dialogs from script under one program flavour, drives them, and compares what they did
// with the expected values for that flavour. The flavour is in force before the game and its
// windows exist, and SetUp installs a Lua list that hooks, commands and clicks write to through
// Say. A test then calls the dialog directly or sends events, steps the manual clock in 20 ms
// frames, and reads the list, the alpha and the flags back. Tests on the derived fixture run for
// the saver only.
class SaverDialogTest : public WispTest::TGameTest, public ::testing::WithParamInterface<const TFlavour*> {
protected:
    // The scope is entered in the constructor, so the flavour is already set when SetUp registers
    // types and makes the game, and it lasts until after TearDown.
    SaverDialogTest() : mFlavour(GetParam()) { }

    void SetUp() override
    {
        WispTest::TGameTest::SetUp();
        WispTest::RegisterProgramWindowTypes(*mManager, {"GameItem", "ImageWindow", "FxEmitter"});
        mManager->RegisterWindowType("BaseDialog", &TBaseDialog::Create);
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
        // The global Common_WindowClick stands in for the script handler that a click calls.
        // tostring lets it record a nil name as text instead of failing on the concatenation.
        EXPECT_EQ(Eval("Log = {} function Say(s) Log[#Log + 1] = s end "
                       "function Common_WindowClick(name) Say('click ' .. tostring(name)) end"),
                  "");
    }
    // The base fixture is torn down first, while the game singletons still exist, and only then
    // are they shut down.
    void TearDown() override
    {
        WispTest::TGameTest::TearDown();
        ShutdownGameSingletons();
    }

    bool IsSaver() const { return GetParam()->IsScreenSaver(); }
    // The cast gives null when the script made nothing or made a window that is not a T, so
    // callers assert on the result before they use it.
    template <class T = TBaseDialog>
    T* MakeUnderGame(const std::string& type, const std::string& fields)
    {
        return dynamic_cast<T*>(MakeDialogUnder(mGame, type + " { " + fields + " }"));
    }
    // Entries are joined in the order they were said, so one comparison checks which hooks ran,
    // how often and in what order. An empty list gives an empty string.
    std::string Log() { return Eval("return table.concat(Log, ', ')"); }
    void ClearLog() { EXPECT_EQ(Eval("Log = {}"), ""); }
    // Each frame advances the clock by 20 ms, so Frames(5) is 0.1 s; the expected alphas below are
    // worked out from this.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame(20);
    }

    WispTest::TFlavourScope mFlavour;
    TGame* mGame = nullptr;
};

// It adds nothing to the fixture; a separate type is needed because a suite's parameters apply to
// all its tests, and these must not run under the game flavour.
class SaverOnlyDialogTest : public SaverDialogTest { };

INSTANTIATE_TEST_SUITE_P(Flavours, SaverDialogTest, ::testing::Values(&TFlavour::Game(), &TFlavour::ScreenSaver()),
                         [](const auto& info) { return info.param->IsScreenSaver() ? "Saver" : "Game"; });
INSTANTIATE_TEST_SUITE_P(Saver, SaverOnlyDialogTest, ::testing::Values(&TFlavour::ScreenSaver()));

TEST_P(SaverDialogTest, DescriptionNameBlendLoadedHookAndSerializable)
{
    struct Case {
        std::string fields;
        std::string gameName;
        std::string saverName;
        int32_t saverBlend;
        bool serializable;
    };
    // The first case has no name: the saver calls the dialog "noname" while the game leaves the
    // name empty. A blend of 1 is stored by the saver only, so the game reports 0 for the same
    // fields.
    const Case cases[] = {
        {"x = 0, y = 0", "", "noname", 0, true},
        {"name = 'door', x = 0, y = 0, blend = 1", "door", "door", 1, true},
        // Read by the dialog itself on the saver's base, by the base in the game.
        {"name = 'kept', x = 0, y = 0, serializable = false", "kept", "kept", 0, false},
    };
    for (const Case& c : cases) {
        TBaseDialog* dialog = MakeUnderGame("BaseDialog", c.fields);
        ASSERT_NE(dialog, nullptr) << c.fields;
        EXPECT_EQ(std::string(dialog->GetName().CStr()), IsSaver() ? c.saverName : c.gameName) << c.fields;
        EXPECT_EQ(dialog->GetBlend(), IsSaver() ? c.saverBlend : 0) << c.fields;
        EXPECT_EQ(dialog->IsSerializable(), c.serializable) << c.fields;
        // A dialog keeps its record in both programs.
        EXPECT_EQ(AsSerializeEntity(dialog), static_cast<TSerializeEntity*>(dialog)) << c.fields;
    }

    // "OnLoaded": Lua text in the saver, a function in the game.
    const std::string hook = IsSaver() ? "\"Say('loaded')\"" : "function() Say('loaded') end";
    TBaseDialog* loaded = MakeUnderGame("BaseDialog", "name = 'attic', x = 0, y = 0, w = 10, h = 10, childrenItems = "
                                                      "\"Window{ name = 'beam' }\", OnLoaded = " +
                                                          hook);
    ASSERT_NE(loaded, nullptr);
    // Loading the images and running the hook must together say "loaded" exactly once; a second
    // run would make the list "loaded, loaded".
    loaded->LoadImages();
    loaded->RunOnLoaded();
    EXPECT_EQ(Log(), "loaded");
}

TEST_P(SaverDialogTest, ClickPassesTheQuotedNameAndBlendLetsButtonsThrough)
{
    // The down and up fields are the saver's return values; in the game both calls return true
    // whatever the blend. The last two fields are the expected list for each flavour, and an empty
    // one means that neither OnLocate nor the click handler ran.
    struct Case {
        const char* type;
        const char* fields;
        bool down;
        bool up;
        const char* game;
        const char* saver;
    };
    // Names are data: Lua receives the text, never a variable or code.
    const Case cases[] = {
        {"BaseDialog", "name = 'door', x = 0, y = 0, OnLocate = \"Say('locate')\"", true, true,
         "locate, click door", "locate, click door"},
        {"BaseDialog", "name = \"it's\", x = 0, y = 0", true, true, "click it's", "click it's"},
        {"BaseDialog", "name = 'back door', x = 0, y = 0", true, true, "click back door", "click back door"},
        {"BaseDialog", "name = 'glass', x = 0, y = 0, blend = 1, OnLocate = \"Say('locate')\"", false, false,
         "locate, click glass", ""},
        {"ImageWindow", "name = 'Hall', x = 0, y = 0, w = 10, h = 10", true, true, "click Hall",
         "click Hall at 3 4"},
        {"ImageWindow", "name = 'Mist', x = 0, y = 0, w = 10, h = 10, blend = 1", false, false, "click Mist", ""},
    };
    EXPECT_EQ(Eval("PosX = nil PosY = nil"), "");
    for (const Case& c : cases) {
        ClearLog();
        // The globals outlive a case, so they are cleared each time; otherwise a position left by
        // one image window would be taken for the next one's.
        EXPECT_EQ(Eval("PosX = nil PosY = nil"), "");
        TBaseDialog* dialog = MakeUnderGame(c.type, c.fields);
        ASSERT_NE(dialog, nullptr) << c.fields;
        const bool down = dialog->OnMouseDown(TPoint(3, 4));
        const bool up = dialog->OnMouseUp(TPoint(3, 4));
        EXPECT_EQ(down, IsSaver() ? c.down : true) << c.fields;
        EXPECT_EQ(up, IsSaver() ? c.up : true) << c.fields;
        std::string log = Log();
        // Only the saver's image window sets PosX and PosY. Pressing at (3, 4) turns "click Hall"
        // into "click Hall at 3 4", while in the game the text stays "click Hall", which also
        // shows that the globals were left nil there.
        if (AsImageWindow(dialog) != nullptr && Eval("return PosX ~= nil") == "true")
            log += " at " + Eval("return PosX, PosY");
        EXPECT_EQ(log, IsSaver() ? c.saver : c.game) << c.fields;
        // The frame after the request lets the manager finish removing the window before the next
        // case makes its own.
        mManager->SafeDestroyWindow(dialog);
        Frame();
    }
}

TEST_P(SaverDialogTest, BlendDialogLetsPressAndReleaseReachTheWindowBelow)
{
    // The probe is made before the dialog, so the dialog lies in front of it, and both cover the
    // point (50, 50). The probe is set to take both buttons, so it records whatever the dialog
    // lets through.
    WispTest::TProbeWindow* below = Make("below", TRect(0, 0, 100, 100), mGame);
    below->mTakeDown = true;
    below->mTakeUp = true;
    TBaseDialog* glass = MakeUnderGame("BaseDialog", "name = 'glass', x = 0, y = 0, w = 200, h = 200, show = true, "
                                                     "blend = 1");
    ASSERT_NE(glass, nullptr);
    // Both records are emptied after the windows are made, so that only the click below is
    // counted.
    ClearLog();
    mJournal.clear();
    Event(kEventMouseMove, 50, 50);
    Event(kEventButtonDown, 50, 50);
    Event(kEventLeftButtonUp, 50, 50);
    // The game's dialog takes the press itself; the saver's lets both buttons fall through.
    std::string journal;
    // Only the part up to the first space is kept. A line without a space stays whole, because
    // find then gives npos and substr takes everything.
    for (const std::string& line : mJournal)
        journal += line.substr(0, line.find(' ')) + ";";
    EXPECT_EQ(Log(), IsSaver() ? "" : "click glass");
    EXPECT_EQ(journal.find("below:down") != std::string::npos, IsSaver()) << journal;
    EXPECT_EQ(journal.find("below:up") != std::string::npos, IsSaver()) << journal;
}

TEST_P(SaverDialogTest, AppearRecordOnAPlainWindowFadesOnlyInTheGame)
{
    auto* well = MakeUnderGame<TImageWindow>("ImageWindow", "name = 'Well', x = 0, y = 0, w = 100, h = 100, "
                                                            "childrenItems = \"GameItem{ name = 'bucket', x = 10, "
                                                            "y = 10, w = 20, h = 20 }\"");
    ASSERT_NE(well, nullptr);
    // The record names the child by its text, and applying it must use it up under both flavours,
    // even where no fade follows.
    well->RecordItemState("bucket", TItemStateRecord::kAppear, 0, false);
    well->LoadImages();
    well->ApplyItemStates();
    EXPECT_TRUE(well->GetItemStates().empty());
    TGameItem* bucket = AsGameItem(well->FindByName("bucket"));
    ASSERT_NE(bucket, nullptr);
    // No frame has run since the record was applied, so the game's 0 is the starting alpha of the
    // fade in. The saver leaves the item fully opaque.
    EXPECT_FLOAT_EQ(bucket->GetAlpha(), IsSaver() ? 1.0f : 0.0f);
}

TEST_P(SaverOnlyDialogTest, ShowAndHideFadeOverShowTimeWithTextHooks)
{
    TBaseDialog* dialog = MakeUnderGame("BaseDialog", "name = 'closeup', x = 0, y = 0, w = 100, h = 100, "
                                                      "OnShow = \"Say('show')\", OnHide = \"Say('hide')\"");
    ASSERT_NE(dialog, nullptr);
    // Without "show = true" in its description the dialog starts hidden.
    EXPECT_FALSE(dialog->HasFlags(TWindow::kFlagVisible));
    dialog->ShowDialog(true);
    EXPECT_TRUE(dialog->HasFlags(TWindow::kFlagVisible));
    // Showing makes the dialog visible at once but at alpha 0, and OnShow runs at the start of the
    // fade, before any frame.
    EXPECT_FLOAT_EQ(dialog->GetAlpha(), 0.0f);
    EXPECT_EQ(Log(), "show");
    Frames(5);
    // Five frames are 0.1 s, and 0.1 / 0.25 = 0.4, so the fade takes 0.25 s when no showTime is
    // given.
    EXPECT_NEAR(dialog->GetAlpha(), 0.4f, 1e-4f);

    // Already active: no hook, no restart of the fade.
    dialog->ShowDialog(true);
    EXPECT_EQ(Log(), "show");
    EXPECT_NEAR(dialog->GetAlpha(), 0.4f, 1e-4f);

    // Hiding mid-fade starts from where the fade stands, and the dialog stays in view.
    dialog->ShowDialog(false);
    EXPECT_NEAR(dialog->GetAlpha(), 0.4f, 1e-4f);
    Frames(5);
    // The fade out takes the full 0.25 s from wherever it starts: after 0.1 s, 0.6 of the starting
    // 0.4 is left, which is 0.24.
    EXPECT_NEAR(dialog->GetAlpha(), 0.4f * 0.6f, 1e-4f);
    EXPECT_TRUE(dialog->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(Log(), "show");
    // This makes 13 frames since the hide, 0.26 s, just past the 0.25 s fade. OnHide runs and the
    // visible flag drops only now, at the end of the fade.
    Frames(8);
    EXPECT_FLOAT_EQ(dialog->GetAlpha(), 0.0f);
    EXPECT_FALSE(dialog->HasFlags(TWindow::kFlagVisible));
    EXPECT_FALSE(dialog->IsOwnFadeRunning());
    EXPECT_EQ(Log(), "show, hide");
}

TEST_P(SaverOnlyDialogTest, ZeroShowTimeEndsOnTheFirstStepAndASaveSwitchesAtOnce)
{
    TBaseDialog* dialog = MakeUnderGame("BaseDialog", "name = 'note', x = 0, y = 0, w = 100, h = 100, showTime = 0, "
                                                      "OnShow = \"Say('show')\", OnHide = \"Say('hide')\"");
    ASSERT_NE(dialog, nullptr);
    dialog->ShowDialog(true);
    // A show time of 0 must not leave the fade stuck or divide badly: a single step brings it to
    // its end value.
    Frame();
    EXPECT_FLOAT_EQ(dialog->GetAlpha(), 1.0f);
    EXPECT_FALSE(dialog->IsOwnFadeRunning());

    // While saving, hiding hides at once with one hook, leaves the alpha and starts no fade.
    ClearLog();
    // Any save state other than 0 makes showing and hiding immediate. It is put back to 0 further
    // down, since the next dialog has to fade again.
    mGame->SetSerializeState(1);
    dialog->ShowDialog(false);
    EXPECT_FALSE(dialog->HasFlags(TWindow::kFlagVisible));
    EXPECT_FALSE(dialog->IsOwnFadeRunning());
    EXPECT_FLOAT_EQ(dialog->GetAlpha(), 1.0f);
    // Further frames show that no fade was left behind that would run OnHide a second time.
    Frames(3);
    EXPECT_EQ(Log(), "hide");
    mGame->SetSerializeState(0);

    // Shown again while it fades out, the dialog turns back from where it stands.
    TBaseDialog* slow = MakeUnderGame("BaseDialog", "name = 'slow', x = 0, y = 0, show = true, showTime = 1");
    ASSERT_NE(slow, nullptr);
    slow->ShowDialog(false);
    // Ten frames of a one second fade take the alpha from 1 to 0.8. Turning back covers the
    // remaining 0.2 over a full second again, so ten more frames add 0.2 * 0.2 and give 0.84.
    Frames(10);
    slow->ShowDialog(true);
    EXPECT_NEAR(slow->GetAlpha(), 0.8f, 1e-4f);
    Frames(10);
    EXPECT_NEAR(slow->GetAlpha(), 0.8f + 0.2f * 0.2f, 1e-4f);
    Frames(50);
    EXPECT_FLOAT_EQ(slow->GetAlpha(), 1.0f);
    // The abandoned fade out must not clear the flag when its own end would have come.
    EXPECT_TRUE(slow->HasFlags(TWindow::kFlagVisible));

    // A save in the middle of a fade out stops it: the shown dialog is not hidden after.
    slow->ShowDialog(false);
    Frames(2);
    mGame->SetSerializeState(2);
    slow->ShowDialog(true);
    mGame->SetSerializeState(0);
    // Sixty frames are 1.2 s, longer than the one second fade, so a fade out still running would
    // have hidden the dialog by now.
    Frames(60);
    EXPECT_TRUE(slow->HasFlags(TWindow::kFlagVisible));
}

TEST_P(SaverOnlyDialogTest, BaseFadeOnADialogReachesItsOwnFade)
{
    TBaseDialog* dialog = MakeUnderGame("BaseDialog", "name = 'gate', x = 0, y = 0, show = true, "
                                                      "OnHide = \"Say('hide')\"");
    ASSERT_NE(dialog, nullptr);
    // The call goes through the base type on purpose: code that knows only a TWindowRGBA must
    // still start the dialog's own fade, with its OnHide and its hiding at the end.
    TWindowRGBA* base = dialog;
    base->FadeTo(0.0f, 0.1f);
    EXPECT_TRUE(dialog->IsOwnFadeRunning());
    Frames(2);
    // Two frames are 0.04 s of 0.1 s, so 0.6 of the alpha is left.
    EXPECT_NEAR(dialog->GetAlpha(), 0.6f, 1e-4f);
    // Five steps of 20 ms sum to a hair below 0.1 s in floats: the fade lands one step later.
    Frames(4);
    EXPECT_FLOAT_EQ(dialog->GetAlpha(), 0.0f);
    EXPECT_FALSE(dialog->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(Log(), "hide");
}

TEST_P(SaverOnlyDialogTest, PressSkipCompletesTheSkipAndPressesSkipOnce)
{
    EXPECT_EQ(Eval("skipTime = 30"), "");
    TBaseDialog* dialog = MakeUnderGame("BaseDialog", "name = 'chest', x = 0, y = 0, w = 100, h = 100, show = true");
    ASSERT_NE(dialog, nullptr);
    // Without the buttons nothing is pressed and nothing fails.
    dialog->PressSkip();
    EXPECT_EQ(Log(), "");
    // The dialog finds its helpers by name, a fixed prefix followed by its own name, here "chest".
    // They are made under the game and not under the dialog.
    mManager->RunScriptWithParent(mGame, "MakeDialog { Button { name = 'skip_chest', x = 0, y = 0, w = 9, h = 9, "
                                         "command = function() Say('skip') end }, "
                                         "Window { name = 'skip_dis_chest', x = 0, y = 0, w = 9, h = 9 }, "
                                         "Window { name = 'skip_prog_chest', x = 0, y = 0, w = 9, h = 9 }, "
                                         "Window { name = 'GameInfo_chest', x = 0, y = 0, w = 9, h = 9 } }");
    dialog->ResetButtons();
    TWindow* skip = mGame->FindByName("skip_chest");
    TWindow* info = mGame->FindByName("GameInfo_chest");
    ASSERT_NE(skip, nullptr);
    ASSERT_NE(info, nullptr);
    // After the reset the skip button cannot be used until the skip is complete.
    EXPECT_FALSE(skip->HasFlags(TWindow::kFlagEnabled));

    dialog->CompleteSkip();
    EXPECT_TRUE(skip->HasFlags(TWindow::kFlagEnabled | TWindow::kFlagVisible));
    EXPECT_TRUE(mGame->FindByName("skip_dis_chest")->HasFlags(TWindow::kFlagVisible));
    EXPECT_TRUE(mGame->FindByName("skip_prog_chest")->HasFlags(TWindow::kFlagVisible));
    EXPECT_TRUE(info->HasFlags(TWindow::kFlagEnabled));
    // Completing moves the timer to its full time without waiting for the clock, and it does not
    // press the button itself, so the list stays empty.
    EXPECT_FLOAT_EQ(dialog->GetSkipTimer(), dialog->GetSkipTime());
    EXPECT_EQ(Log(), "");

    // The queue may not exist yet as a global; the empty table makes that count as 0.
    EXPECT_EQ(Eval("return #(gCommandQueue or {})"), "0");
    dialog->PressSkip();
    // The press queues the button's command for the main script, once.
    EXPECT_EQ(Eval("return #gCommandQueue"), "1");
    // The command had not run at the press: calling the queued entry here gives a single "skip",
    // where an earlier run would have given two.
    EXPECT_EQ(Eval("gCommandQueue[1]() return table.concat(Log, ', ')"), "skip");
}

} // namespace
