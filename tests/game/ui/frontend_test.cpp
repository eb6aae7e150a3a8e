// The front end on a temporary user folder: the options dialog showing and storing the player's
// options and setting the sound levels, the main menu's welcome line and music, the player
// choice dialog's list for its script and its selection, and the dialogs' functions once gone.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/gui/tbutton.h"
#include "core/gui/tscreen.h"
#include "core/gui/tslider.h"
#include "core/gui/ttext.h"
#include "core/media/tsoundinstance.h"
#include "core/media/tsoundmanager.h"
#include "core/script/tstringtable.h"
#include "game/ui/tachievements.h"
#include "game/ui/tfrontend.h"
#include "game/ui/tsettings.h"
#include "tests/support/gamesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// One row with the id welcome. Its %1% is where the player's name goes, so the player Ada turns
// the text into "Welcome, Ada!" in the main menu test.
const char* const kWelcomeStrings =
    "<?xml version=\"1.0\"?>\n<Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
    "<Worksheet ss:Name=\"Texts\"><Table>\n"
    "<Row><Cell><Data ss:Type=\"String\">welcome</Data></Cell>"
    "<Cell><Data ss:Type=\"String\">Welcome, %1%!</Data></Cell></Row>\n"
    "</Table></Worksheet></Workbook>\n";

// Each test gets fresh settings in its own user folder, a sound manager and the window types of
// the three dialogs. The tests build the dialogs through Lua, as the game's scripts would, and
// then look at the windows, the settings and the group levels.
class FrontEndTest : public TGameTest {
protected:
    void SetUp() override
    {
        TGameTest::SetUp();
        WriteAsset("strings.xml", kWelcomeStrings);
        WriteAsset("audio/music/mainmenumusic.ogg", OggToneFile(3.0));
        ASSERT_TRUE(mStrings.LoadFile("strings.xml"));
        // The link is to the fixture's own member, so the table lives as long as the test that
        // reads texts through it.
        LinkStringTable(&mStrings);
        mFiles.MakeFolder("user");
        // Four of the five folders are this one user folder; the fourth argument is a folder below
        // temp instead.
        const std::string user = mFiles.Path("user");
        SetFileFolders(user.c_str(), user.c_str(), user.c_str(), mFiles.Path("temp/").c_str(), user.c_str());
        SetConfigValue(SettingKeys::kEncryptionKey, "lanternsWISP");
        mSounds = std::make_unique<TGameSounds>();
        // Done before the settings are created, so that no achievements manager from an earlier
        // test goes on beside the new settings.
        TAchievementsManager::Destroy();
        ASSERT_NE(TSettings::Create(), nullptr);
        WispTest::RegisterProgramWindowTypes(*mManager, {"MainMenu", "OptionsWindow", "ChoosePlayerWindow"});
    }
    // This is not the reverse of SetUp: the sounds outlive the base's tear-down, so what is taken
    // down there can still reach them.
    void TearDown() override
    {
        TSettings::Destroy();
        TGameTest::TearDown();
        mSounds.reset();
    }
    // Valid between the Create in SetUp and the Destroy in TearDown; the pointer is not checked
    // here.
    TSettings& Settings() { return *TSettings::Instance(); }
    // Null means either that no window has the name or that the window is of another kind. The
    // IsKindOf test is what makes the static_cast valid.
    template <class T>
    T* Find(const char* name)
    {
        TWindow* window = mScreen->FindByName(name);
        return window != nullptr && window->IsKindOf(T::GetClassId()) ? static_cast<T*>(window) : nullptr;
    }
    // SafeDestroyWindow leaves the window pending, and DestroyPendingWindows then carries it out.
    // Both are needed for the window to be gone, with its end's effects visible, when this
    // returns.
    void Close(const char* name)
    {
        mManager->SafeDestroyWindow(mScreen->FindByName(name));
        mManager->DestroyPendingWindows();
    }
    // The children carry the names the tests look up, and an empty answer from Eval means the
    // script ran without an error or a result. A failed EXPECT does not stop the test, so callers
    // assert that the returned pointer is not null.
    TOptions* MakeOptions()
    {
        EXPECT_EQ(Eval("MakeDialog { OptionsWindow { name = 'options', x = 0, y = 0, w = 600, h = 400, "
                       "Button { name = 'fullscreen', x = 0, y = 0, w = 40, h = 40, type = kToggle }, "
                       "Button { name = 'letterbox', x = 50, y = 0, w = 40, h = 40, type = kToggle }, "
                       "Button { name = 'mutebox', x = 100, y = 0, w = 40, h = 40, type = kToggle }, "
                       "Button { name = 'customcursor', x = 150, y = 0, w = 40, h = 40, type = kToggle }, "
                       "Slider { name = 'sfxlevelslider', x = 0, y = 100, w = 300, h = 24 }, "
                       "Slider { name = 'musiclevelslider', x = 0, y = 150, w = 300, h = 24 } } }"),
                  "");
        return Find<TOptions>("options");
    }

    std::unique_ptr<TGameSounds> mSounds;
    TStringTable mStrings;
};

TEST_F(FrontEndTest, OptionsWithoutAPlayerShowTheGlobalEntryAndHideTheLetterboxWhileWindowed)
{
    // Both levels start away from the 0.5 expected below, so that value can come from nothing but
    // the opening of the dialog.
    TSoundManager::Instance()->SetGroupVolume(0, 0.1f);
    TSoundManager::Instance()->SetGroupVolume(1, 0.1f);
    ASSERT_NE(MakeOptions(), nullptr);
    EXPECT_FLOAT_EQ(Find<TSlider>("sfxlevelslider")->GetValue(), 0.5f);
    EXPECT_FLOAT_EQ(Find<TSlider>("musiclevelslider")->GetValue(), 0.5f);
    EXPECT_FLOAT_EQ(TSoundManager::Instance()->GetOwnGroupVolume(0), 0.5f) << "the sliders' messages set the levels";
    EXPECT_FLOAT_EQ(TSoundManager::Instance()->GetOwnGroupVolume(1), 0.5f);
    // The letterbox choice is hidden because the game is windowed, which the fullscreen button
    // being off shows.
    EXPECT_FALSE(Find<TButton>("letterbox")->HasFlags(TWindow::kFlagVisible));
    EXPECT_FALSE(Find<TButton>("fullscreen")->IsOn());
    EXPECT_TRUE(Find<TButton>("customcursor")->IsOn());
    EXPECT_FALSE(Find<TButton>("mutebox")->IsOn());
}

TEST_F(FrontEndTest, SlidersSetTheGroupLevelsAndSaveVolumesStoresThemTruncated)
{
    Settings().CreateNewUser("Ada");
    // Stored before the dialog is made, since the mute button takes its state from it on opening.
    Settings().SetPropertyInt("soundoff", 1);
    ASSERT_NE(MakeOptions(), nullptr);
    EXPECT_TRUE(Find<TButton>("mutebox")->IsOn());
    Find<TSlider>("sfxlevelslider")->SetValue(0.7349f, false);
    Find<TSlider>("musiclevelslider")->SetValue(0.25f, false);
    EXPECT_FLOAT_EQ(TSoundManager::Instance()->GetOwnGroupVolume(0), 0.7349f);
    EXPECT_FLOAT_EQ(TSoundManager::Instance()->GetOwnGroupVolume(2), 0.7349f) << "movie sound follows effects";
    EXPECT_FLOAT_EQ(TSoundManager::Instance()->GetOwnGroupVolume(1), 0.25f);
    EXPECT_EQ(Eval("SaveVolumes()"), "");
    // Levels are stored as whole thousandths, cut off and not rounded: 0.7349 * 1000 = 734.9
    // becomes 734, where rounding would give 735. The music's 0.25 becomes 250.
    EXPECT_EQ(Settings().GetPropertyInt("soundlevel", -1), 734);
    EXPECT_EQ(Settings().GetPropertyInt("musiclevel", -1), 250);

    // A second player starts from the first one's stored levels, not the sliders' last values.
    Close("options");
    Settings().CreateNewUser("Bea");
    ASSERT_NE(MakeOptions(), nullptr);
    // 734 thousandths read back as 0.734. The first player's slider stood at 0.7349, which the
    // comparison tells apart from this.
    EXPECT_FLOAT_EQ(Find<TSlider>("sfxlevelslider")->GetValue(), 0.734f);
}

TEST_F(FrontEndTest, TheMainMenuWelcomesThePlayerOrHidesTheWelcomeWithoutPlayers)
{
    // The same script runs twice, first without players and then with one. The label '#' is a
    // filler that the menu has to replace.
    const std::string menu = "MakeDialog { MainMenu { name = 'menu', x = 0, y = 0, w = 1024, h = 768, "
                             "Text { name = 'welcome', x = 0, y = 0, w = 400, h = 30, label = '#' }, "
                             "Button { name = 'changeplayer', x = 0, y = 40, w = 100, h = 30 } } }";
    EXPECT_EQ(Eval(menu), "");
    EXPECT_FALSE(mScreen->FindByName("welcome")->HasFlags(TWindow::kFlagVisible));
    EXPECT_FALSE(mScreen->FindByName("changeplayer")->HasFlags(TWindow::kFlagVisible));
    // The first menu has to be gone before the second is made under the same names, or the lookups
    // below could find the old windows.
    Close("menu");

    Settings().CreateNewUser("Ada");
    EXPECT_EQ(Eval(menu), "");
    TText* welcome = Find<TText>("welcome");
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->GetText(), "Welcome, Ada!");
    EXPECT_TRUE(welcome->HasFlags(TWindow::kFlagVisible));
    TMainMenu* main = Find<TMainMenu>("menu");
    ASSERT_NE(main, nullptr);
    // IsKindOf also accepts base classes, so these three lines pin down the menu's ancestry: a
    // TWindow, but with neither TModifyWindow nor TWindowRGBA in between.
    EXPECT_FALSE(main->IsKindOf(TModifyWindow::GetClassId()));
    EXPECT_FALSE(main->IsKindOf(TWindowRGBA::GetClassId()));
    EXPECT_TRUE(main->IsKindOf(TWindow::GetClassId()));
}

TEST_F(FrontEndTest, TheMenuMusicPlaysWhileTheMenuLivesAndFadesOutAfter)
{
    EXPECT_EQ(Eval("MakeDialog { MainMenu { name = 'menu', x = 0, y = 0, w = 1024, h = 768 } }"), "");
    TMainMenu* menu = Find<TMainMenu>("menu");
    ASSERT_NE(menu, nullptr);
    // This shared pointer keeps the instance alive after the menu is destroyed, so that its state
    // can still be asked for.
    const std::shared_ptr<TSoundInstance> music = menu->GetMusic();
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->GetGroup(), 1);
    EXPECT_FALSE(music->IsStopping());
    Close("menu");
    EXPECT_TRUE(music->IsStopping());
}

TEST_F(FrontEndTest, TheChoiceDialogHandsTheFirstTenNamesToItsScriptAsTheyAre)
{
    // The quote, backslash, line break and closing brackets would each upset a name pasted into
    // Lua source. The name arrives unchanged only if it is handed over as a value.
    const std::string odd = "O'Hara \\ \"x\"\n]]";
    for (int i = 0; i < 12; ++i)
        Settings().CreateNewUser(i == 2 ? TString(odd.c_str()) : TString::Format("P%d", i));
    Settings().SetCurrentUser(4);
    // The function has to exist before the dialog is made, because the dialog calls it while
    // opening. It keeps its arguments in the global Seen for the checks.
    EXPECT_EQ(Eval("function UpdatePlayerChoices(count, current, names) "
                   "Seen = { count = count, current = current, names = names } end"),
              "");
    EXPECT_EQ(Eval("MakeDialog { ChoosePlayerWindow { name = 'choose', x = 0, y = 0, w = 600, h = 600 } }"), "");
    // The count is the full 12 while the list stops at 10. The current player stays counted from
    // 0, as 4, but the Lua list counts from 1, so names[10] is P9 and the odd name of i == 2 is
    // names[3].
    EXPECT_EQ(Eval("return Seen.count, Seen.current, #Seen.names, Seen.names[1], Seen.names[10]"), "12 4 10 P0 P9");
    EXPECT_EQ(Eval("return Seen.names[3]"), odd);
}

TEST_F(FrontEndTest, TheSelectedPlayerIsTheFirstButtonThatIsOn)
{
    for (const char* name : {"Ada", "Bea", "Cy", "Dee"})
        Settings().CreateNewUser(name);
    std::string buttons;
    // Makes button0 to button9, a row every 40 pixels. The comma left after the last one is
    // allowed in a Lua table.
    for (int i = 0; i < 10; ++i)
        buttons += "Button { name = 'button" + std::to_string(i) + "', x = 0, y = " + std::to_string(i * 40) +
                   ", w = 200, h = 30, type = kRadio }, ";
    EXPECT_EQ(Eval("function UpdatePlayerChoices() end MakeDialog { ChoosePlayerWindow { name = 'choose', x = 0, "
                   "y = 0, w = 600, h = 600, " +
                   buttons + "} }"),
              "");
    // The test has switched no button on yet, and the answer is the first player.
    EXPECT_EQ(Eval("return GetCurrentSelectedUser(), GetSelectedPlayerName()"), "0 Ada");
    // The button's number is the player's index from 0, so button3 stands for the fourth name,
    // Dee.
    Find<TButton>("button3")->SetOn(true);
    EXPECT_EQ(Eval("return GetCurrentSelectedUser(), GetSelectedPlayerName()"), "3 Dee");
}

TEST_F(FrontEndTest, TheDialogsFunctionsAnswerNothingOnceTheirDialogIsGone)
{
    ASSERT_NE(MakeOptions(), nullptr);
    EXPECT_EQ(Eval("function UpdatePlayerChoices() end "
                   "MakeDialog { ChoosePlayerWindow { name = 'choose', x = 0, y = 0, w = 600, h = 600 } }"),
              "");
    Close("options");
    Close("choose");
    // Capturing starts after both dialogs are closed, so the count covers just the four calls
    // below, with one message for each.
    TLogCapture log;
    // Eval joins the results with a space: the index 0 and an empty name give "0 " with the space
    // at its end.
    EXPECT_EQ(Eval("SaveVolumes() ApplyUserSettings() return GetCurrentSelectedUser(), GetSelectedPlayerName()"),
              "0 ");
    EXPECT_EQ(log.Matching("is open.").size(), 4u);
}

} // namespace
