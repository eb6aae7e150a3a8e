// The window and control rows of the game's Lua API on a game window made by script: geometry,
// child order and parent, flags, buttons, texts, sliders, the text edit's clearing and the
// mouse-leave refresh.
#include <gtest/gtest.h>

#include <string>

#include "core/gui/tbutton.h"
#include "core/gui/tslider.h"
#include "core/gui/twindowmanager.h"
#include "game/core/tgame.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "game/ui/texwidgets.h"
#include "tests/support/gamesupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Counts its mouse-leave calls.
class TLeaveCountingItem : public TGameItem {
public:
    // The base class is not called, so the count is the only effect of a call.
    bool OnMouseLeave() override
    {
        ++mLeaves;
        return true;
    }
    int mLeaves = 0;
};

// The scripted tree gives each group of rows its own target: 'a' and 'b' with children for
// geometry, order and parents, then one control of each kind. 'outside' stands beside the game
// window, to show which rows look beyond it.
class WindowRowsTest : public TGameTest {
protected:
    void SetUp() override
    {
        TGameTest::SetUp();
        // The types have to be known before MakeGame runs, because its script names them.
        mManager->RegisterWindowType("GameButton", &TExButton::Create);
        mManager->RegisterWindowType("GameTextEdit", &TCustomTextEdit::Create);
        WispTest::RegisterProgramWindowTypes(*mManager, {"ImageWindow"});
        // Made before the game window and without it as parent, so it is reached through mScreen
        // and not through mGame.
        ASSERT_EQ(Eval("MakeDialog { Window { name = 'outside', x = 0, y = 0, w = 30, h = 30 } }"), "");
        // The odd sizes of 'a' make its centre fractional: 10 + 101 / 2 = 60.5 across and 20 + 41
        // / 2 = 40.5 down. A row that rounded or divided whole numbers would be caught.
        mGame = MakeGame(", Window { name = 'a', x = 10, y = 20, w = 101, h = 41, "
                         "    Window { name = 'a1', x = 0, y = 0, w = 5, h = 5 } },"
                         "  Window { name = 'b', x = 200, y = 0, w = 50, h = 50, "
                         "    Window { name = 'b1', x = 0, y = 0, w = 5, h = 5 },"
                         "    Window { name = 'b2', x = 0, y = 0, w = 5, h = 5 } },"
                         "  GameButton { name = 'gb', x = 0, y = 100, w = 80, h = 30, type = 1 },"
                         "  Button { name = 'pb', x = 0, y = 140, w = 80, h = 30, type = 1 },"
                         "  Text { name = 't', x = 0, y = 180, w = 80, h = 30, text = 'x' },"
                         "  Slider { name = 's', x = 0, y = 220, w = 200, h = 20 },"
                         "  GameTextEdit { name = 'edit', x = 0, y = 260, w = 200, h = 20 }");
        ASSERT_NE(mGame, nullptr);
    }

    TGame* mGame = nullptr;
};

// A piece of Lua and the text Eval gives for it. Several results are joined by spaces, so an empty
// string among them shows as two spaces in a row, as in "a  GameField".
struct TRowCase {
    const char* mChunk;
    const char* mExpected;
};

TEST_F(WindowRowsTest, RowsAnswerAndChangeWindowsByName)
{
    // All cases run on the same windows, so each one sees what the earlier ones changed. After
    // SetWindowRect, 'a' stands at 10, 5 with size 0 by 7, which makes its centre 10 + 0 / 2 = 10.
    // The slider drops the fraction of 1.7 and holds -2 at 0, while a text or a missing name
    // answers -1 and so differs from a slider at 0.
    const TRowCase cases[] = {
        // The half keeps its fraction; a missing window answers 0.
        {"return GetWindowCenter('a', 0), GetWindowCenter('a', 1), GetWindowCenter('none', 0)", "60.5 40.5 0"},
        {"return GetWindowSize('a', 0), GetWindowSize('a', 1), GetWindowSize('none', 1)", "101 41 0"},
        // Truncated toward zero: 10.9 -> 10, -0.5 -> 0.
        {"SetWindowRect('a', 10.9, 5.5, -0.5, 7.9) return GetWindowCenter('a', 0), GetWindowSize('a', 0), "
         "GetWindowSize('a', 1)",
         "10 0 7"},
        // SetWindowRect finds windows outside the game; GetWindowSize looks only inside it.
        {"SetWindowRect('outside', 1, 1, 60, 70) return GetWindowSize('outside', 0)", "0"},
        {"return GetWindowParent('a1'), GetWindowParent('none'), GetWindowParent('a')", "a  GameField"},
        {"SetWindowParent('a1', 'b') return GetWindowParent('a1')", "b"},
        // Its own parent and its own descendant leave the tree alone.
        {"SetWindowParent('b', 'b') SetWindowParent('b', 'b1') return GetWindowParent('b')", "GameField"},
        {"return GetSliderValue('s'), GetSliderValue('t'), GetSliderValue('none')", "0 -1 -1"},
        {"SetSliderValue('s', 1.7) return GetSliderValue('s')", "1"},
        {"SetSliderValue('s', -2) return GetSliderValue('s')", "0"},
    };
    for (const TRowCase& c : cases)
        EXPECT_EQ(Eval(c.mChunk), c.mExpected) << c.mChunk;
    // GetWindowSize answers 0 for this window, so only the window itself can show that
    // SetWindowRect reached it.
    TWindow* outside = mScreen->FindByName("outside");
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(outside->GetWidth(), 60);
    EXPECT_EQ(outside->GetHeight(), 70);
}

TEST_F(WindowRowsTest, DepthMovesAmongSiblingsOrToTheBack)
{
    // The front of a child list is the foremost window. The children of 'b' go through these
    // orders: b1 b2 after SetForeDepth, b2 b1 after the move in front of b1, b1 b2 again once 'a1'
    // sends b2 to the back, and the same after the missing name.
    TWindow* b = mGame->FindByName("b");
    TWindow* b1 = mGame->FindByName("b1");
    TWindow* b2 = mGame->FindByName("b2");
    TWindow* a1 = mGame->FindByName("a1");
    ASSERT_TRUE(b && b1 && b2 && a1);
    ASSERT_EQ(Eval("SetForeDepth('b1')"), "");
    EXPECT_EQ(b->GetChildren().front(), b1);
    ASSERT_EQ(Eval("SetWindowDepth('b2', 'b1')"), "");
    EXPECT_EQ(b->GetChildren().front(), b2) << "directly in front of the other";
    ASSERT_EQ(Eval("SetWindowDepth('b2', 'a1')"), "");
    EXPECT_EQ(b->GetChildren().back(), b2) << "another parent's window sends it to the back";
    // The window moved here is b1, which is in front by now. Were a missing name treated like
    // another parent's window, b1 would go to the back and the check would fail.
    ASSERT_EQ(Eval("SetWindowDepth('b1', 'none')"), "");
    EXPECT_EQ(b->GetChildren().front(), b1) << "a missing window changes nothing";
}

TEST_F(WindowRowsTest, FlagsButtonsAndTexts)
{
    TWindow* a = mGame->FindByName("a");
    TWindow* a1 = mGame->FindByName("a1");
    // The casts check nothing at run time. They hold because SetUp made these names with the
    // matching types, and the assertion below only rules out null.
    auto* gameButton = static_cast<TButton*>(mGame->FindByName("gb"));
    auto* plainButton = static_cast<TButton*>(mGame->FindByName("pb"));
    auto* text = static_cast<TText*>(mGame->FindByName("t"));
    ASSERT_TRUE(a && a1 && gameButton && plainButton && text);

    // Visibility rows never touch the enabled flag, SetButtonEnabled never the visible one.
    ASSERT_EQ(Eval("EnableWindow('a', false) EnableChildWindow('a', 'a1', false)"), "");
    // Both bits are masked and compared with one of them, so the check also proves that the other
    // bit kept its value.
    EXPECT_EQ(a->GetFlags() & (TWindow::kFlagVisible | TWindow::kFlagEnabled), TWindow::kFlagEnabled);
    EXPECT_EQ(a1->GetFlags() & (TWindow::kFlagVisible | TWindow::kFlagEnabled), TWindow::kFlagEnabled);
    // This turns the state of 'a' round, from hidden and enabled to visible and disabled, so each
    // row has to change its own bit and leave the other. The name with a prefix before the colon
    // reaches the same 'a', and SetWindowVisible also reaches a window outside the game.
    ASSERT_EQ(Eval("EnableWindow('board:a', true) SetWindowVisible('outside', false) SetButtonEnabled('a', false)"), "");
    EXPECT_EQ(a->GetFlags() & (TWindow::kFlagVisible | TWindow::kFlagEnabled), TWindow::kFlagVisible);
    EXPECT_FALSE(mScreen->FindByName("outside")->HasFlags(TWindow::kFlagVisible));

    // Only the game's button is pressed; SetButtonOn acts on any button.
    ASSERT_EQ(Eval("PressButton('gb') PressButton('pb') PressButton('t')"), "");
    EXPECT_TRUE(gameButton->IsOn());
    EXPECT_FALSE(plainButton->IsOn());
    ASSERT_EQ(Eval("SetButtonOn('pb', true)"), "");
    EXPECT_TRUE(plainButton->IsOn());

    // The last call names a button, not a text, and has to pass without an error or a result.
    ASSERT_EQ(Eval("SetTextLabel('t', 'hello') SetTextScale('t', 2) SetTextColor('t', 0.5, 0.25, 1, 0.75) "
                   "SetTextLabel('gb', 'nothing')"),
              "");
    EXPECT_STREQ(text->GetText().CStr(), "hello");
    EXPECT_FLOAT_EQ(text->GetScale(), 2.0f);
}

TEST_F(WindowRowsTest, TextEditClearInitTurnsTheFirstClickClearingOnAndOff)
{
    // IsCleared is the reverse of the row's argument: true means the clearing is still to come, so
    // IsCleared turns false, and false makes it true again. A new edit starts with nothing left to
    // clear.
    auto* edit = static_cast<TCustomTextEdit*>(mGame->FindByName("edit"));
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->IsCleared());
    ASSERT_EQ(Eval("SetTextEditClearInit('edit', true)"), "");
    EXPECT_FALSE(edit->IsCleared());
    ASSERT_EQ(Eval("SetTextEditClearInit('board:edit', false)"), "");
    EXPECT_TRUE(edit->IsCleared());
}

// A dialog over the game hides and shows its own windows by name, even where the game has a
// window of the same name nearer the screen; a name only the game has still reaches the game's.
TEST_F(WindowRowsTest, SetWindowVisibleReachesTheTopDialogsOwnWindowFirst)
{
    // The dialog is pushed first, so the MakeDialog that follows puts its windows into it. Its 'a'
    // sits inside 'panel', one level deeper than the game's 'a' is in the game window, so a plain
    // search by depth would favour the wrong one.
    ASSERT_EQ(Eval("PushModal('dialog') MakeDialog { Window { name = 'panel', x = 0, y = 0, w = 90, h = 90, "
                   "Window { name = 'a', x = 0, y = 0, w = 9, h = 9 } } }"),
              "");
    TWindow* dialog = mManager->GetTopModal();
    ASSERT_TRUE(dialog != nullptr && dialog->GetName() == TString("dialog"));
    // mReached is the window the name has to act on, and mUntouched is one that must stay visible
    // meanwhile. The dialog has no 'b', so that name falls through to the game's.
    const struct {
        const char* mName;
        TWindow* mReached;
        TWindow* mUntouched;
    } cases[] = {
        {"a", dialog->FindByName("a"), mGame->FindByName("a")},
        {"b", mGame->FindByName("b"), dialog->FindByName("a")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        // Without two different windows the checks below could not tell a right hit from a wrong
        // one.
        ASSERT_TRUE(c.mReached != nullptr && c.mUntouched != nullptr && c.mReached != c.mUntouched);
        ASSERT_EQ(Eval(std::string("SetWindowVisible('") + c.mName + "', false)"), "");
        EXPECT_FALSE(c.mReached->HasFlags(TWindow::kFlagVisible));
        EXPECT_TRUE(c.mUntouched->HasFlags(TWindow::kFlagVisible));
        // Showing the window again is also needed for the next case: the dialog's 'a' is reached
        // in the first and has to be visible as the untouched one in the second.
        ASSERT_EQ(Eval(std::string("SetWindowVisible('") + c.mName + "', true)"), "");
        EXPECT_TRUE(c.mReached->HasFlags(TWindow::kFlagVisible));
    }
}

TEST_F(WindowRowsTest, MouseLeaveRunsOnlyWhenHiddenAndDisabled)
{
    auto* item = new TLeaveCountingItem();
    item->SetName("lamp");
    mGame->FindByName("b")->AddChild(item, false);
    // UpdateMouseListener looks at the item alone: the leave call runs when the item has neither
    // flag, whatever its parent has. UpdateMouseChildListener runs it when either the item or the
    // parent has neither flag, so one flag on each of them is enough to hold it back.
    struct TFlagCase {
        uint32_t mItemFlags;
        uint32_t mParentFlags;
        const char* mChunk;
        int mLeaves;
    } const cases[] = {
        {TWindow::kFlagVisible, 0, "UpdateMouseListener('lamp')", 0},
        {0, TWindow::kFlagVisible, "UpdateMouseListener('lamp')", 1},
        {TWindow::kFlagEnabled, TWindow::kFlagVisible, "UpdateMouseChildListener('b', 'lamp')", 0},
        {0, TWindow::kFlagVisible, "UpdateMouseChildListener('b', 'lamp')", 1},
        {TWindow::kFlagVisible, 0, "UpdateMouseChildListener('b', 'lamp')", 1},
        {TWindow::kFlagVisible, TWindow::kFlagEnabled, "UpdateMouseChildListener('b', 'lamp')", 0},
    };
    TWindow* parent = mGame->FindByName("b");
    for (const TFlagCase& c : cases) {
        item->mLeaves = 0;
        // Both flags are cleared on both windows before the case sets its own, so nothing carries
        // over from the case before.
        item->ModifyFlags(TWindow::kFlagVisible | TWindow::kFlagEnabled, false);
        item->ModifyFlags(c.mItemFlags, true);
        parent->ModifyFlags(TWindow::kFlagVisible | TWindow::kFlagEnabled, false);
        parent->ModifyFlags(c.mParentFlags, true);
        ASSERT_EQ(Eval(c.mChunk), "");
        EXPECT_EQ(item->mLeaves, c.mLeaves) << c.mChunk << " item " << c.mItemFlags << " parent " << c.mParentFlags;
    }
}

TEST_F(WindowRowsTest, RowsAnswerNothingOnceTheGameWindowIsGone)
{
    // The function is kept under a second global name, so the call at the end does not depend on
    // what becomes of the first name when the game window goes.
    ASSERT_EQ(Eval("GetWindowCenterRow = GetWindowCenter"), "");
    // The destruction is only asked for here and happens during the next frame. The pointer is
    // cleared at once so that nothing uses the window after that.
    mManager->SafeDestroyWindow(mGame);
    mGame = nullptr;
    Frame();
    // No value at all, unlike the 0 that a missing window gives while the game window lives.
    EXPECT_EQ(Eval("return GetWindowCenterRow('a', 0)"), "");
}

TEST_F(WindowRowsTest, EnableWindowWaitsInTheLogOfAClosedScene)
{
    // 'lamp' exists only as text in the scene's childrenItems, so there is no window yet whose
    // flag could change. 'hall' has no such text, and its 'door' is made as a real child.
    mManager->RunScriptWithParent(mGame, "MakeDialog { ImageWindow { name = 'cellar', x = 0, y = 0, "
                                         "childrenItems = \"Window{ name = 'lamp' }\" } }");
    mManager->RunScriptWithParent(mGame, "MakeDialog { ImageWindow { name = 'hall', x = 0, y = 0 } }");
    auto* cellar = AsImageWindow(mGame->FindByName("cellar"));
    TWindow* hall = mGame->FindByName("hall");
    ASSERT_TRUE(cellar != nullptr && hall != nullptr);
    mManager->RunScriptWithParent(hall, "MakeDialog { Window { name = 'door', x = 0, y = 0, w = 5, h = 5 } }");
    TWindow* door = hall->FindByName("door");
    ASSERT_NE(door, nullptr);

    ASSERT_EQ(Eval("EnableWindow('cellar:lamp', false) EnableWindow('hall:door', false)"), "");
    // The row leaves one record in the closed scene: its kind is kShown and its value false,
    // meaning the item is to be hidden.
    ASSERT_EQ(cellar->GetItemStates().size(), 1u);
    EXPECT_EQ(cellar->GetItemStates()[0].mKind, TItemStateRecord::kShown);
    EXPECT_FALSE(cellar->GetItemStates()[0].mSet);
    EXPECT_FALSE(door->HasFlags(TWindow::kFlagVisible)) << "a scene without a description changes at once";
}

TEST_F(WindowRowsTest, SkipAndGameInfoCompanionsAreFoundAfresh)
{
    // Two dialogs with different companions: 'chest' gets both skip windows and both info windows,
    // while 'crate' gets only "skip_dis_crate".
    mManager->RunScriptWithParent(mGame, "MakeDialog { ImageWindow { name = 'chest', x = 0, y = 0 } }");
    mManager->RunScriptWithParent(mGame, "MakeDialog { ImageWindow { name = 'crate', x = 0, y = 0 } }");
    EXPECT_EQ(Eval("return IsSkipButtonShown('chest')"), "false") << "no companions yet";
    // Made after the dialogs: each call looks them up again.
    mManager->RunScriptWithParent(mGame, "MakeDialog { Window { name = 'skip_chest', x = 0, y = 0, w = 9, h = 9 }, "
                                         "Window { name = 'skip_dis_chest', x = 0, y = 0, w = 9, h = 9 }, "
                                         "Window { name = 'skip_dis_crate', x = 0, y = 0, w = 9, h = 9 }, "
                                         "Window { name = 'GameInfo_chest', x = 0, y = 0, w = 9, h = 9 }, "
                                         "Window { name = 'GameInfo_dis_chest', x = 0, y = 0, w = 9, h = 9 } }");
    TWindow* info = mScreen->FindByName("GameInfo_chest");
    TWindow* infoOff = mScreen->FindByName("GameInfo_dis_chest");
    ASSERT_TRUE(info != nullptr && infoOff != nullptr);
    const TRowCase cases[] = {
        {"ShowSkipButton('chest') return IsSkipButtonShown('chest')", "true"},
        {"HideSkipButton('chest') return IsSkipButtonShown('chest')", "false"},
        // Without a "skip_" window the answer is false whatever the disabled look shows.
        {"ShowSkipButton('crate') return IsSkipButtonShown('crate'), IsSkipButtonShown('none')", "false false"},
        {"HideGameInfoButton('chest') EnableGameInfoButton('chest', false)", ""},
    };
    // The order matters, because the last case leaves the info button hidden and disabled, which
    // is what the checks below read.
    for (const TRowCase& c : cases)
        EXPECT_EQ(Eval(c.mChunk), c.mExpected) << c.mChunk;
    // Hiding acts on the plain window and on its "_dis_" partner alike, and showing brings both
    // back.
    EXPECT_FALSE(info->HasFlags(TWindow::kFlagVisible));
    EXPECT_FALSE(infoOff->HasFlags(TWindow::kFlagVisible));
    EXPECT_FALSE(info->HasFlags(TWindow::kFlagEnabled));
    ASSERT_EQ(Eval("ShowGameInfoButton('chest') EnableGameInfoButton('chest', true)"), "");
    EXPECT_TRUE(info->HasFlags(TWindow::kFlagVisible | TWindow::kFlagEnabled));
    EXPECT_TRUE(infoOff->HasFlags(TWindow::kFlagVisible));

    // A dialog outside the game window is none of these rows' business.
    mManager->RunScriptWithParent(mScreen, "MakeDialog { ImageWindow { name = 'loft', x = 0, y = 0 } }");
    mManager->RunScriptWithParent(mScreen, "MakeDialog { Window { name = 'skip_loft', x = 0, y = 0, w = 9, h = 9 } }");
    TWindow* loftSkip = mScreen->FindByName("skip_loft");
    ASSERT_NE(loftSkip, nullptr);
    // Hidden beforehand, so that a ShowSkipButton that reached it by mistake would be seen to show
    // it.
    loftSkip->ModifyFlags(TWindow::kFlagVisible, false);
    EXPECT_EQ(Eval("ShowSkipButton('loft') return IsSkipButtonShown('loft')"), "false");
    EXPECT_FALSE(loftSkip->HasFlags(TWindow::kFlagVisible));
}

} // namespace
