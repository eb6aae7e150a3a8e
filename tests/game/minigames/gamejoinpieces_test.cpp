// The join-the-pieces board on pieces placed by hand: the 15-pixel snap, the sound, the glow or
// the picture swap, the board's count of its pieces, the press with a carried item, the end
// once, the skip and the re-stack after a load, and a drag played through the window manager. A
// test script notes every text and call the board makes, names quoted as they come.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tinputevent.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "game/app/gamemain.h"
#include "game/base/tbuffer.h"
#include "game/core/tgame.h"
#include "game/scene/minigamehooks.h"
#include "game/minigames/tgamejoinpieces.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "game/ui/tprogress.h"
#include "game/ui/tsoundcontoller.h"
#include "tests/support/assetsupport.h"
#include "tests/support/gamedrawsupport.h"
#include "tests/support/puzzlesupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;

namespace {

// A piece of 40 x 40 at (x, y) with its home (x0, y0), movable, its glow as its child.
std::string Piece(const std::string& name, int x, int y, int x0, int y0, int state = 0x8)
{
    return "GameItem { name = '" + name + "', x = " + std::to_string(x) + ", y = " + std::to_string(y) +
        ", x0 = " + std::to_string(x0) + ", y0 = " + std::to_string(y0) +
        ", w = 40, h = 40, state = " + std::to_string(state) +
        ", OnEndDrag = \"note('end ' .. thisItem)\", GameItem { name = '" + name +
        "_glow', x = -4, y = -4, w = 48, h = 48, state = 4, alpha = 0 } }";
}

class GameJoinPiecesTest : public WispTest::TPuzzleTest {
protected:
    void SetUp() override
    {
        WispTest::TPuzzleTest::SetUp();
        SetUpPuzzle("GameJoinPieces",
                    "function GoInventory(n) note('inventory ' .. n) end "
                    "function MiniGameDone(n) note('minigame ' .. n) end "
                    "function ItemUse(target, held) note('use ' .. target .. '+' .. held) return useAnswer end");
    }

    // The board "lock" at (100, 100), 400 x 300, over its pieces; more is extra fields.
    TGameJoinPieces* MakeBoard(const std::vector<std::string>& pieces, const std::string& more = "")
    {
        std::string text = "GameJoinPieces { name = 'lock', x = 100, y = 100, w = 400, h = 300, "
                           "show = true, OnDoneGame = \"note('done text')\"" +
            more;
        for (const std::string& piece : pieces)
            text += ", " + piece;
        return AsGameJoinPieces(MakeDialog(text + " }"));
    }
    TGameItem* Item(const char* name) { return AsGameItem(mGame->FindByName(name)); }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    // The names of the board's children, front to back.
    static std::string Order(TWindow* board)
    {
        std::string names;
        for (TWindow* child : board->GetChildren())
            names += (names.empty() ? "" : " ") + std::string(child->GetName().CStr());
        return names;
    }
};

TEST_F(GameJoinPiecesTest, APieceSnapsHomeOnlyWhenReleasedCloserThanFifteenPixels)
{
    struct Case {
        int dx, dy;
        bool snaps;
    };
    // Whole pixels: (10, 11) lies 14.87 away, (9, 12) and (15, 0) exactly 15.
    const Case cases[] = {{10, 11, true}, {9, 12, false}, {-15, 0, false}, {0, -14, true}, {0, 0, true}};
    for (const Case& c : cases) {
        TGameJoinPieces* board = MakeBoard({Piece("p", 50 + c.dx, 60 + c.dy, 50, 60), Piece("q", 200, 200, 300, 200)});
        ASSERT_NE(board, nullptr);
        TGameItem* piece = Item("p");
        board->ApplyPiece(piece);
        EXPECT_EQ(piece->GetRect().left, c.snaps ? 50 : 50 + c.dx) << c.dx << "," << c.dy;
        EXPECT_EQ(piece->GetRect().top, c.snaps ? 60 : 60 + c.dy) << c.dx << "," << c.dy;
        EXPECT_EQ(piece->GetState(), c.snaps ? 0u : 0x8u) << c.dx << "," << c.dy;
        EXPECT_FALSE(board->IsDone()) << "q is not in place";
        mGame->RemoveChild(board);
        mManager->SafeDestroyWindow(board);
        Frame();
    }
}

TEST_F(GameJoinPiecesTest, TheSnapSoundPlaysOnlyWithoutAnUpdateText)
{
    TGameJoinPieces* quiet =
        MakeBoard({Piece("p", 52, 60, 50, 60), Piece("q", 200, 200, 300, 200)}, ", OnUpdateGame = \"note('update')\"");
    ASSERT_NE(quiet, nullptr);
    quiet->ApplyPiece(Item("p"));
    EXPECT_EQ(Trace(), "update");
    EXPECT_FALSE(SoundPlayed());
    Item("q")->SetPosition(303, 200);
    quiet->ApplyPiece(Item("q"));
    EXPECT_EQ(Trace(), "update, minigame lock, done text") << "the update text runs before the count";
    EXPECT_FALSE(SoundPlayed());
    mGame->RemoveChild(quiet);
    mManager->SafeDestroyWindow(quiet);
    Frame();

    TGameJoinPieces* loud = MakeBoard({Piece("p", 52, 60, 50, 60), Piece("q", 200, 200, 300, 200)});
    ASSERT_NE(loud, nullptr);
    loud->ApplyPiece(Item("p"));
    EXPECT_TRUE(SoundPlayed());
    EXPECT_EQ(Trace(), "");
}

TEST_F(GameJoinPiecesTest, ASnappedPieceGlowsAndTintsOrOnlySwapsItsPicture)
{
    // The delayed commands run on the main scene's list.
    WispTest::RegisterProgramWindowTypes(*mManager, {"ImageWindow"});
    mManager->RunScriptWithParent(mGame,
                                  "MakeDialog { ImageWindow { name = 'MainGameScene', x = 0, y = 0, w = 1, "
                                  "h = 1, show = true } }");
    TGameJoinPieces* glowing = MakeBoard({Piece("p", 52, 60, 50, 60), Piece("q", 200, 200, 300, 200)});
    ASSERT_NE(glowing, nullptr);
    TGameItem* piece = Item("p");
    TGameItem* glow = Item("p_glow");
    glowing->ApplyPiece(piece);
    EXPECT_TRUE(piece->GetColorMorph().mActive);
    EXPECT_FLOAT_EQ(piece->GetColorMorph().mDuration, 1.5f);
    EXPECT_FLOAT_EQ(piece->GetColorMorph().mTo.r, 236.0f / 255.0f);
    EXPECT_FLOAT_EQ(piece->GetColorMorph().mTo.g, 188.0f / 255.0f);
    EXPECT_FLOAT_EQ(piece->GetColorMorph().mTo.b, 121.0f / 255.0f);
    EXPECT_FALSE(piece->GetSwapToHud().mActive);
    EXPECT_FALSE(glow->HasState(itHidden));
    // The glow fades in over 0.3 s, and the main scene's delayed text fades it out over the next 0.3 s.
    Frames(16);
    EXPECT_FLOAT_EQ(glow->GetAlpha(), 1.0f);
    Frames(30);
    EXPECT_FLOAT_EQ(glow->GetAlpha(), 0.0f);
    EXPECT_TRUE(glow->HasState(itHidden));
    EXPECT_EQ(glowing->GetChildren().back(), piece) << "a snapped piece goes behind the loose ones";
    mGame->RemoveChild(glowing);
    mManager->SafeDestroyWindow(glowing);
    Frame();

    TGameJoinPieces* swapping =
        MakeBoard({Piece("p", 52, 60, 50, 60), Piece("q", 200, 200, 300, 200)}, ", AutoSwapImage = true");
    ASSERT_NE(swapping, nullptr);
    ASSERT_TRUE(swapping->IsAutoSwapImage());
    piece = Item("p");
    glow = Item("p_glow");
    swapping->ApplyPiece(piece);
    EXPECT_TRUE(piece->GetSwapToHud().mActive);
    EXPECT_FLOAT_EQ(piece->GetSwapToHud().mDuration, 0.5f);
    EXPECT_FALSE(piece->GetColorMorph().mActive);
    Frames(10);
    EXPECT_FLOAT_EQ(glow->GetAlpha(), 0.0f);
    EXPECT_TRUE(glow->HasState(itHidden));
}

TEST_F(GameJoinPiecesTest, EveryChildItemMustBeInPlaceAndABoardWithoutItemsEndsAtOnce)
{
    // A decorative child with a state bit keeps the board open.
    TGameJoinPieces* board =
        MakeBoard({Piece("p", 52, 60, 50, 60), "GameItem { name = 'hinge', x = 0, y = 0, w = 10, h = 10, state = 1 }"});
    ASSERT_NE(board, nullptr);
    board->ApplyPiece(Item("p"));
    EXPECT_FALSE(board->IsDone());
    EXPECT_EQ(Trace(), "");
    board->Skip();
    EXPECT_TRUE(board->IsDone());
    EXPECT_EQ(Item("hinge")->GetState(), 0u) << "the skip puts every child item in place";
    mGame->RemoveChild(board);
    mManager->SafeDestroyWindow(board);
    Frame();

    // 0 of 0 in place: the first snap of any item ends it.
    TGameJoinPieces* empty = MakeBoard({});
    ASSERT_NE(empty, nullptr);
    mManager->RunScriptWithParent(
        mGame, "MakeDialog { GameItem { name = 'stray', x = 10, y = 10, x0 = 12, y0 = 10, w = 8, h = 8, state = 8 } }");
    ASSERT_NE(Item("stray"), nullptr);
    Trace();
    empty->ApplyPiece(Item("stray"));
    EXPECT_TRUE(empty->IsDone());
    EXPECT_EQ(Trace(), "minigame lock, done text");
}

TEST_F(GameJoinPiecesTest, DoneHidesTheSkipWindowsTellsTheGameAndRunsItsTextOnce)
{
    ASSERT_EQ(Eval("MakeDialog { Window { name = 'skip_lock', x = 0, y = 0, w = 10, h = 10 }, "
                   "Window { name = 'skip_dis_lock', x = 0, y = 0, w = 10, h = 10 } }"),
              "");
    TGameJoinPieces* board = MakeBoard({Piece("p", 52, 60, 50, 60)});
    ASSERT_NE(board, nullptr);
    mManager->GetScreen()->FindByName("skip_lock")->ModifyFlags(TWindow::kFlagVisible, true);
    mManager->GetScreen()->FindByName("skip_dis_lock")->ModifyFlags(TWindow::kFlagVisible, true);
    board->SetDone();
    EXPECT_TRUE(board->IsDone());
    EXPECT_EQ(Trace(), "minigame lock, done text");
    EXPECT_FALSE(mManager->GetScreen()->FindByName("skip_lock")->HasFlags(TWindow::kFlagVisible));
    EXPECT_FALSE(mManager->GetScreen()->FindByName("skip_dis_lock")->HasFlags(TWindow::kFlagVisible));
    board->SetDone();
    board->ApplyPiece(Item("p"));
    board->Skip();
    EXPECT_EQ(Trace(), "") << "done once";
}

TEST_F(GameJoinPiecesTest, SkipSendsThePiecesHomeBehindTheOthersThenRunsItsTexts)
{
    TGameJoinPieces* board =
        MakeBoard({Piece("a", 200, 200, 10, 10), Piece("b", 50, 60, 50, 60, 0), Piece("c", 300, 10, 90, 10)},
                  ", OnSkipGame = \"note('skip text')\", AutoSwapImage = true");
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(Order(board), "c b a");
    board->Skip();
    EXPECT_EQ(Trace(), "skip text, minigame lock, done text");
    // Front to back: the one in place stays, the others went behind in the order visited.
    EXPECT_EQ(Order(board), "b c a");
    for (const char* name : {"a", "c"}) {
        TGameItem* piece = Item(name);
        EXPECT_EQ(piece->GetState(), 0u) << name;
        EXPECT_EQ(TPoint(piece->GetRect().left, piece->GetRect().top), piece->GetBasePosition()) << name;
        EXPECT_FLOAT_EQ(piece->GetAlpha(), 0.0f) << name;
        EXPECT_TRUE(piece->GetSwapToHud().mActive) << name;
    }
    EXPECT_FLOAT_EQ(Item("b")->GetAlpha(), 1.0f);
    EXPECT_FALSE(Item("b")->GetSwapToHud().mActive);
    Frames(26);
    EXPECT_FLOAT_EQ(Item("a")->GetAlpha(), 1.0f);
    // The glows of the pieces sent home came on and stay; the nested walk also put them in place.
    EXPECT_FLOAT_EQ(Item("a_glow")->GetAlpha(), 1.0f);
    EXPECT_FALSE(Item("a_glow")->HasState(itHidden));
}

TEST_F(GameJoinPiecesTest, APressWithACarriedItemOffersItFirstWithQuotedNames)
{
    TGameJoinPieces* board = MakeBoard({Piece("p", 52, 60, 50, 60)});
    ASSERT_NE(board, nullptr);
    board->SetName("o'lock");
    mManager->RunScriptWithParent(mGame,
                                  "MakeDialog { GameItem { name = 'key-ring', x = 900, y = 700, w = 8, h = 8, "
                                  "state = 1 } }");
    ASSERT_NE(Item("key-ring"), nullptr);
    struct Case {
        const char* answer;
        bool carried;
        const char* trace;
    };
    const Case cases[] = {
        {"false", false, "click o'lock"},
        // Taken: handed back (to the inventory, not being drag-only), and the press ends there.
        {"true", true, "use o'lock+key-ring, inventory key-ring"},
        {"false", true, "use o'lock+key-ring, inventory key-ring, click o'lock"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Eval(std::string("useAnswer = ") + c.answer), "");
        mGame->SetCapturedItem(c.carried ? Item("key-ring") : nullptr);
        Event(kEventButtonDown, 450, 350, kMouseLeft);
        Event(kEventLeftButtonUp, 450, 350);
        EXPECT_EQ(Trace(), c.trace) << c.answer << c.carried;
    }
    mGame->SetCapturedItem(nullptr);
}

TEST_F(GameJoinPiecesTest, LoadingTheBoardBringsTheMovablePiecesNextToTheFrontMostItem)
{
    TGameJoinPieces* board = MakeBoard({Piece("a", 200, 200, 10, 10), Piece("b", 50, 60, 50, 60, 0),
                                        Piece("c", 300, 10, 90, 10), Piece("d", 50, 160, 50, 160, 0)});
    ASSERT_NE(board, nullptr);
    TBuffer buffer;
    board->Serialize(buffer);
    buffer.SetPosition(0);
    // Movable a and c sink behind the placed ones, as after a game of snaps; d stays in front.
    Item("a")->SetDepth(TWindow::kDepthBack);
    Item("c")->SetDepth(TWindow::kDepthBack);
    Item("b")->ModifyFlags(TWindow::kFlagVisible, false);
    ASSERT_EQ(Order(board), "d b a c");
    ASSERT_TRUE(board->Deserialize(buffer));
    EXPECT_EQ(Order(board), "a c d b");
}

TEST_F(GameJoinPiecesTest, PiecesDraggedHomeEndTheBoardOnce)
{
    TGameJoinPieces* board =
        MakeBoard({Piece("p", 200, 200, 50, 60), Piece("q", 300, 150, 250, 60)}, ", OnDown = \"note('down')\"");
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(IsDragMiniGameWindow(board));
    TGameItem* p = Item("p");
    // Board (100, 100): p lies at (300, 300) on the screen. Released 20 pixels off, it stays.
    Event(kEventButtonDown, 310, 310, kMouseLeft);
    ASSERT_EQ(mGame->GetCapturedItem(), p);
    Event(kEventMouseMove, 180, 170);
    Event(kEventLeftButtonUp, 180, 170);
    EXPECT_EQ(p->GetRect(), TRect(70, 60, 110, 100));
    EXPECT_EQ(Trace(), "end p, down");
    EXPECT_EQ(mGame->GetCapturedItem(), nullptr);
    // Then within 10 pixels: home.
    Event(kEventButtonDown, 180, 170, kMouseLeft);
    Event(kEventMouseMove, 170, 175);
    Event(kEventLeftButtonUp, 170, 175);
    EXPECT_EQ(p->GetRect(), TRect(50, 60, 90, 100));
    EXPECT_EQ(Trace(), "end p, down");
    // The last piece home ends the board.
    Event(kEventButtonDown, 410, 260, kMouseLeft);
    Event(kEventMouseMove, 355, 172);
    Event(kEventLeftButtonUp, 355, 172);
    EXPECT_EQ(Item("q")->GetRect(), TRect(250, 60, 290, 100));
    EXPECT_EQ(Trace(), "minigame lock, done text, end q, down");
    EXPECT_TRUE(board->IsDone());
}

// A piece let go where it would not lie wholly on the board (the board clips it away, out of the
// player's reach) goes back to where it was taken, unsnapped; one let go wholly on the board stays
// where it was let go. The board (100, 100, 400 x 300) holds p, 40 x 40, at (200, 200) on it.
TEST_F(GameJoinPiecesTest, APieceLetGoOffTheBoardGoesBackToWhereItWasTaken)
{
    struct Case {
        const char* what;
        TPoint release;
        TRect rest;
    };
    // Pressed at (310, 310) on the screen, its top left 10 pixels up and left of the pointer.
    const Case cases[] = {
        {"wholly outside, left", {40, 250}, TRect(200, 200, 240, 240)},
        {"wholly outside, below", {310, 480}, TRect(200, 200, 240, 240)},
        {"over the right edge", {490, 200}, TRect(200, 200, 240, 240)},
        {"across the top edge", {250, 105}, TRect(200, 200, 240, 240)},
        {"wholly on the board", {460, 350}, TRect(350, 240, 390, 280)},
        {"in the top left corner", {110, 110}, TRect(0, 0, 40, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TGameJoinPieces* board = MakeBoard({Piece("p", 200, 200, 50, 60), Piece("q", 300, 150, 250, 60)},
                                           ", OnDown = \"note('down')\"");
        ASSERT_NE(board, nullptr);
        TGameItem* p = Item("p");
        Event(kEventButtonDown, 310, 310, kMouseLeft);
        ASSERT_EQ(mGame->GetCapturedItem(), p);
        Event(kEventMouseMove, (310 + c.release.x) / 2, (310 + c.release.y) / 2);
        Event(kEventMouseMove, c.release.x, c.release.y);
        Event(kEventLeftButtonUp, c.release.x, c.release.y);
        EXPECT_EQ(p->GetRect(), c.rest);
        EXPECT_EQ(p->GetState(), 0x8u) << "not snapped";
        EXPECT_EQ(mGame->GetCapturedItem(), nullptr);
        EXPECT_EQ(Trace(), "end p, down");
        // Where it rests the player takes it again.
        const TPoint again(100 + (c.rest.left + c.rest.right) / 2, 100 + (c.rest.top + c.rest.bottom) / 2);
        Event(kEventButtonDown, again.x, again.y, kMouseLeft);
        EXPECT_EQ(mGame->GetCapturedItem(), p);
        Event(kEventLeftButtonUp, again.x, again.y);
        Trace();
        mGame->RemoveChild(board);
        mManager->SafeDestroyWindow(board);
        Frame();
    }
}

// The board's script shows its skip windows as the board opens: the disabled look stands while
// the bar fills over skipTime, then the live skip replaces it; once the board is done they stay
// hidden, whatever the timer reached.
TEST_F(GameJoinPiecesTest, TheSkipShowsItsDelayThenGoesLiveAndStaysHiddenOnceTheBoardIsDone)
{
    WispTest::RegisterProgramWindowTypes(*mManager, {"Progress"});
    struct Case {
        const char* name;
        bool solvedEarly;
    };
    // Solved before the delay ends, or skipped after it.
    for (const Case& c : {Case{"early", true}, Case{"skipped", false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Eval("skipTime = 0.5"), "");
        const std::string name = c.name;
        ASSERT_EQ(Eval("MakeDialog { Window { name = 'skip_" + name + "', x = 0, y = 0, w = 10, h = 10 }, "
                       "Window { name = 'skip_dis_" + name + "', x = 0, y = 0, w = 10, h = 10 }, "
                       "Progress { name = 'skip_prog_" + name + "', x = 0, y = 12, w = 10, h = 4 } }"),
                  "");
        TGameJoinPieces* board = AsGameJoinPieces(
            MakeDialog("GameJoinPieces { name = '" + name + "', x = 100, y = 100, w = 400, h = 300, "
                       "OnShow = \"ShowSkipButton('" + name + "') EnableSkipButton('" + name + "', true)\", "
                       "childrenItems = [[" + Piece(name + "_p", 200, 200, 50, 60) + "]] }"));
        ASSERT_NE(board, nullptr);
        TWindow* skip = mManager->GetScreen()->FindByName(("skip_" + name).c_str());
        TWindow* disabled = mManager->GetScreen()->FindByName(("skip_dis_" + name).c_str());
        auto* bar = dynamic_cast<TProgress*>(mManager->GetScreen()->FindByName(("skip_prog_" + name).c_str()));
        ASSERT_TRUE(skip != nullptr && disabled != nullptr && bar != nullptr);
        ASSERT_EQ(Eval("ShowWindow('" + name + "', true)"), "");
        // The board fades in, and its delay counts, once its pictures are in (a loaded machine).
        ASSERT_TRUE(WispTest::WaitUntil([&] { return !mManager->IsHoldingFrame(); }));
        Frames(10);
        EXPECT_TRUE(disabled->HasFlags(TWindow::kFlagVisible));
        EXPECT_FALSE(skip->HasFlags(TWindow::kFlagVisible)) << "the skip waits for its delay";
        EXPECT_GT(bar->GetProgress(), 0.2f);
        EXPECT_LT(bar->GetProgress(), 1.0f);
        EXPECT_EQ(Eval("return IsSkipButtonShown('" + name + "')"), "true");
        if (c.solvedEarly) {
            TGameItem* piece = Item((name + "_p").c_str());
            piece->SetPosition(50, 60);
            board->ApplyPiece(piece);
            ASSERT_TRUE(board->IsDone());
        } else {
            Frames(20);
            EXPECT_FLOAT_EQ(bar->GetProgress(), 1.0f);
            EXPECT_FALSE(disabled->HasFlags(TWindow::kFlagVisible));
            EXPECT_TRUE(skip->IsActive()) << "shown and enabled: a press reaches it";
            ASSERT_EQ(Eval("SkipGame('" + name + "')"), "");
        }
        Frames(40);
        EXPECT_FALSE(skip->HasFlags(TWindow::kFlagVisible));
        EXPECT_FALSE(disabled->HasFlags(TWindow::kFlagVisible));
        EXPECT_EQ(Eval("return IsSkipButtonShown('" + name + "')"), "false");
        EXPECT_EQ(Trace(), "minigame " + name);
    }
}

// The game's bridge: SkipGame reaches the board by name and runs its texts once; IsMiniGameDone
// reads its done flag.
TEST_F(GameJoinPiecesTest, SkipGameAndIsMiniGameDoneReachTheBoardByName)
{
    TGameJoinPieces* board = MakeBoard({Piece("p", 200, 200, 10, 10)}, ", OnSkipGame = \"note('skip text')\"");
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(Eval("return IsMiniGameDone('lock'), IsMiniGameDone('nothing')"), "false false");
    ASSERT_EQ(Eval("SkipGame('lock')"), "");
    EXPECT_EQ(Trace(), "skip text, minigame lock, done text");
    EXPECT_EQ(Eval("return IsMiniGameDone('lock')"), "true");
    ASSERT_EQ(Eval("SkipGame('lock') SkipGame('nothing')"), "");
    EXPECT_EQ(Trace(), "") << "a second skip runs nothing";
}

// The board drawn: a red piece of 40 x 40 at (200, 200) on the board (100, 100, 400 x 300), and a
// blue panel made after the board over (600, 100, 200 x 200), as the HUD is made after the scenes.
class GameJoinPiecesDrawTest : public WispTest::TGameDrawTest {
protected:
    static constexpr uint32_t kPieceRed = 0xFFFF0000u;
    static constexpr uint32_t kPanelBlue = 0xFF0000FFu;

    void SetUp() override
    {
        WispTest::TGameDrawTest::SetUp();
        WispTest::RegisterProgramWindowTypes(*mManager, {"GameItem", "GameJoinPieces"});
        WriteImage("images/piece.png", 40, 40, std::vector<uint32_t>(40 * 40, kPieceRed));
        WriteImage("images/panel.png", 20, 20, std::vector<uint32_t>(20 * 20, kPanelBlue));
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
        ASSERT_EQ(Eval("function Common_WindowClick(n) end"), "");
        gScreenMouseCaptured = false;
        ASSERT_NE(MakeDialogUnder(mGame, "GameJoinPieces { name = 'lock', x = 100, y = 100, w = 400, h = 300, "
                                         "show = true, GameItem { name = 'p', x = 200, y = 200, x0 = 50, y0 = 60, "
                                         "w = 40, h = 40, state = 8, image = 'images/piece.png' } }"),
                  nullptr);
        ASSERT_NE(MakeDialogUnder(mGame, "GameItem { name = 'panel', x = 600, y = 100, w = 200, h = 200, "
                                         "image = 'images/panel.png' }"),
                  nullptr);
    }
    void TearDown() override
    {
        WispTest::TGameDrawTest::TearDown();
        ShutdownGameSingletons();
    }

    TGame* mGame = nullptr;
};

// A piece in hand shows under the pointer wherever the pointer takes it: on the board, off it on
// any side, and over a window drawn after the board; let go off the board, it is drawn on the
// board again where it was taken.
TEST_F(GameJoinPiecesDrawTest, APieceInHandShowsUnderThePointerOnAndOffTheBoard)
{
    struct Case {
        const char* what;
        TPoint pointer;
    };
    const Case cases[] = {
        {"on the board", {420, 330}},
        {"off the board, left", {40, 250}},
        {"off the board, below", {300, 480}},
        {"across the right edge", {505, 250}},
        {"over the panel made after the board", {700, 200}},
    };
    // Taken at its centre, (320, 320) on the screen.
    Event(kEventButtonDown, 320, 320, kMouseLeft);
    ASSERT_NE(mGame->GetCapturedItem(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Event(kEventMouseMove, c.pointer.x, c.pointer.y);
        const std::vector<uint32_t> frame = DrawFrame();
        EXPECT_TRUE(WispTest::NearColour(At(frame, c.pointer.x, c.pointer.y), kPieceRed, 2));
        EXPECT_TRUE(WispTest::NearColour(At(frame, c.pointer.x - 19, c.pointer.y + 19), kPieceRed, 2));
    }
    Event(kEventLeftButtonUp, 700, 200);
    EXPECT_EQ(mGame->GetCapturedItem(), nullptr);
    const std::vector<uint32_t> frame = DrawFrame();
    EXPECT_TRUE(WispTest::NearColour(At(frame, 700, 200), kPanelBlue, 2)) << "the piece stays in hand";
    EXPECT_TRUE(WispTest::NearColour(At(frame, 320, 320), kPieceRed, 2)) << "the piece is not back";
}

} // namespace
