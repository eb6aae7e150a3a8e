// The sample content's main menu, described in Lua: the script builds a column of buttons with
// their pictures, and their labels come from the string table, each on one line inside its
// button; Continue is named after the player.
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tfileindex.h"
#include "core/gui/tbutton.h"
#include "core/gui/tfontregistry.h"
#include "core/gui/tglyphpages.h"
#include "core/gui/ttext.h"
#include "core/gui/ttextgraphic.h"
#include "core/gui/twindowscript.h"
#include "core/gui/twindowscriptservices.h"
#include "core/render/tdx9view.h"
#include "core/script/tstringtable.h"
#include "game/ui/texwidgets.h"
#include "game/ui/tfrontend.h"
#include "tests/support/assetsupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/guisupport.h"
#include "tests/support/rendersupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

class FirstMenuTest : public TGuiTest {
protected:
    void SetUp() override
    {
        ResetFileLayer();
        BuildFileIndex();
        ASSERT_TRUE(mStrings.LoadFile("strings.xml"));
        TGuiTest::SetUp();
        LinkStringTable(&mStrings);
        TWindowScriptServices services;
        services.mStringTable = [this] { return &mStrings; };
        SetWindowScriptServices(std::move(services));
        mFonts.ScanFontFolder();
        mAssets.GetLoader();
        mManager->SetScript(new TWindowScript());
        // The menu is the game's main menu; a stored player takes it past the player choice.
        WispTest::RegisterProgramWindowTypes(*mManager, {"MainMenu", "Button", "Text"});
        mManager->GetScript()->DoLuaString("function GetNumUsers() return 1 end "
                                           "function IsGameProgressSaved() return true end "
                                           "function GetPropertyStr(key) return key == 'name' and 'Ada' end "
                                           "function InitAchievements() end");
    }
    void TearDown() override
    {
        SetWindowScriptServices({});
        TGuiTest::TearDown();
        ReleaseGlyphPages();
        ResetFileLayer();
    }

    TCurrentFolder mHere{WISP_SOURCE_DIR};
    TStringTable mStrings;
    TFontRegistry mFonts;
    TAssetManager mAssets;
};

TEST_F(FirstMenuTest, TheScriptBuildsLabelledButtonsWithTheirPictures)
{
    TRenderHarness harness(1024, 768);
    ASSERT_TRUE(mManager->GetScript()->RunScriptFile("scripts/base/firstmenu.lua"));
    const struct {
        const char* mName;
        const char* mLabel; // null: any text
    } entries[] = {
        {"menu_new_game", "New game"},
        {"menu_continue", "Continue as Ada"},
        {"menu_options", "Options & sound"},
        {"menu_achievements", "Achievements"},
        {"menu_quit", "Leave Wispvale"},
        {"menu_more_games", nullptr},
        {"menu_credits", "Credits"},
        {"changeplayer", "Change player"},
    };
    for (const auto& entry : entries) {
        TButton* button = AsButton(mScreen->FindByName(entry.mName));
        ASSERT_NE(button, nullptr) << entry.mName;
        if (entry.mLabel != nullptr)
            EXPECT_STREQ(button->GetLabel().CStr(), entry.mLabel) << entry.mName;
        else
            EXPECT_FALSE(button->GetLabel().IsEmpty()) << entry.mName;
        // The label on one line inside its button's picture.
        TWindow* label = button->FindByName("label");
        ASSERT_TRUE(label != nullptr && label->IsKindOf(TText::GetClassId())) << entry.mName;
        const TTextGraphic* graphic = static_cast<TText*>(label)->GetTextGraphic();
        ASSERT_NE(graphic, nullptr) << entry.mName;
        EXPECT_EQ(graphic->GetLines().size(), 1u) << entry.mName;
        EXPECT_LE(graphic->GetLayoutBounds().mRight, button->GetWidth()) << entry.mName;
    }

    // The first button's picture, once loaded, covers the black screen left of its label.
    const TRect first = mScreen->FindByName("menu_new_game")->GetGlobalRect();
    EXPECT_TRUE(WaitUntil([&] {
        TDx9View::Instance()->BeginFrame();
        mManager->Draw();
        return (harness.Pixel(first.left + 4, first.top + 18) & 0xFFFFFF) != 0;
    }));
}

} // namespace
