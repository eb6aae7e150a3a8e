// The spline editor in a game window beside a spline item, driven by input through the window
// manager: its set-up, activation, the mouse and key flows on the path, the edit fields, play on
// the manual clock, saving to a temporary desktop and loading again, and what it draws.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/foundation/tclock.h"
#include "core/foundation/tinputevent.h"
#include "core/foundation/tpath.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/twindowmanager.h"
#include "core/render/tsprite.h"
#include "core/render/ttexture.h"
#include "game/app/gamemain.h"
#include "game/core/tgame.h"
#include "game/scene/splinefile.h"
#include "game/scene/tgameitemex.h"
#include "game/tools/tsplineeditor.h"
#include "tests/support/gamedrawsupport.h"
#include "tests/support/imagesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

constexpr int8_t kTab = 9;
constexpr int8_t kBackspace = 8;
constexpr int8_t kEnter = 13;
// Codes above 127 do not fit int8_t, so these are held as negative values: 128 as -128, 130 as
// -126 and 255 as -1. Key() casts them back to uint8_t before it builds the event.
constexpr int8_t kUp = static_cast<int8_t>(128);
constexpr int8_t kLeft = static_cast<int8_t>(130);
constexpr int8_t kDelete = static_cast<int8_t>(255);

// The 24 button pictures and the three cursors: opaque 32 x 32 tiles.
const char* const kButtonImages[] = {
    "btnaddon",         "btnaddoff",         "btnaddcrosson",        "btnaddcrossoff",        "btndel",
    "btnsetanchoron",   "btnsetanchoroff",   "btnmovedefaulton",     "btnmovedefaultoff",     "btnmovetangenton",
    "btnmovetangentoff", "btnsave",          "btnplayon",            "btnplayoff",            "btninfoon",
    "btninfooff",       "btnsplineon",       "btnsplineoff",         "btnbasepointson",       "btnbasepointsoff",
    "btnspeedandtimeon", "btnspeedandtimeoff", "btneditparamon",     "btneditparamoff", "cursoradd",
    "cursoraddcross",   "cursoranchor"};

// A moth path of two points, 100 px along x, accelerating at 50 px/s² from the first, timed
// as the editor times it.
const char* const kMothPath =
    "<Spline><AnchorPoint x=\"2\" y=\"3\"/><MoveType type=\"Default\"/><SplineLenght value=\"1\"/>"
    "<MaxTime value=\"7\"/><Basepoints>"
    "<Basepoint x=\"300\" y=\"400\" vx1=\"333\" vy1=\"400\" Acceleration=\"50\"/>"
    "<Basepoint x=\"400\" y=\"400\" vx1=\"367\" vy1=\"400\" vx2=\"433\" vy2=\"400\" Speed=\"99.9\" Time=\"1.998\"/>"
    "</Basepoints></Spline>";

// Fixture for every test here. SetUp writes the pictures and the moth's path and makes the game; a
// test then calls Open(), or MakeMoth() and MakeEditor() where it needs another start. The members
// are public because the flow table's lambdas reach them through a SplineEditorTest reference,
// which the test classes derived from it could not do with protected members.
class SplineEditorTest : public TGameDrawTest {
public:
    void SetUp() override
    {
        // The base goes first: the manager and the file folder used below are inherited from it.
        TGameDrawTest::SetUp();
        RegisterProgramWindowTypes(*mManager, {"GameItemEx", "SplineEditor"});
        // Each picture is one flat colour, so a drawing test can tell a button from the panel
        // around it by comparing a pixel with exactly 0xFF203040.
        for (const char* name : kButtonImages)
            WriteImage(std::string("splines/editor/") + name + ".png", 32, 32,
                       std::vector<uint32_t>(32 * 32, 0xFF203040));
        WriteAsset("images/mothpic.png", EncodeArgbPng(8, 8, std::vector<uint32_t>(64, 0xFFFFFFFF)));
        WriteAsset("splines/moth.xml", kMothPath);
        UseDesktop();
        mGame = MakeGame();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may use mGame
        // without checking it.
        ASSERT_NE(mGame, nullptr);
    }
    void TearDown() override
    {
        // The base is torn down while the game's singletons still exist; they are shut down last.
        TGameDrawTest::TearDown();
        ShutdownGameSingletons();
    }
    // Points all five folders at one folder among the test's own files, so what the editor saves
    // lands there. The fourth is passed with a trailing slash, the others without.
    void UseDesktop()
    {
        mFiles.MakeFolder("desktop");
        const std::string desktop = mFiles.Path("desktop");
        SetFileFolders(desktop.c_str(), desktop.c_str(), desktop.c_str(), (desktop + "/").c_str(), desktop.c_str());
    }
    // Builds the item by script and looks it up by name. The script names the picture without its
    // extension and the spline without its folder, and both match files written in SetUp. The
    // result can be null, so callers assert on it.
    TGameItemEx* MakeMoth()
    {
        mManager->RunScriptWithParent(
            mGame, "MakeDialog { GameItemEx { name = 'moth', image = 'images/mothpic', spline = 'moth.xml' } }");
        return AsGameItemEx(mGame->FindByName(TString("moth")));
    }
    // The editor under the game window with more description keys.
    TSplineEditor* MakeEditor(const std::string& keys = "gameitem = 'moth', UseDesktopForLoad = false")
    {
        // The keys are pasted into the script's table after the fixed ones, so they must be
        // comma-separated table entries. The name 'ed' and the small rectangle are there to be
        // replaced: the set-up test expects the name SplineEditor and the rectangle (0, 0, 1024,
        // 768).
        mManager->RunScriptWithParent(mGame, ("MakeDialog { SplineEditor { name = 'ed', x = 5, y = 6, w = 10, h = 10, " +
                                              keys + " } }")
                                                 .c_str());
        // The search uses the name the editor takes, not the 'ed' of the script. The class is
        // checked before the cast, and anything else comes back as null. With two editors alive
        // the name would be ambiguous, so tests destroy one before they make the next.
        TWindow* found = mGame->FindByName(TString("SplineEditor"));
        return found != nullptr && found->IsKindOf(TSplineEditor::GetClassId()) ? static_cast<TSplineEditor*>(found)
                                                                               : nullptr;
    }
    // Moth and editor, the editor opened by its key E.
    void Open(const std::string& keys = "gameitem = 'moth', UseDesktopForLoad = false")
    {
        // The item has to exist before the editor is made, because the editor looks up its
        // gameitem key by name during its own set-up.
        mMoth = MakeMoth();
        ASSERT_NE(mMoth, nullptr);
        mEditor = MakeEditor(keys);
        ASSERT_NE(mEditor, nullptr);
        // Keys go through the window manager to the window that has the focus, so without this the
        // E would not reach the editor.
        mManager->SetFocus(mEditor);
        Key('E');
        ASSERT_TRUE(mEditor->IsActiveEditor());
    }
    void Click(int x, int y)
    {
        mManager->HandleEvent(TInputEvent(kEventButtonDown, kMouseLeft, x, y));
        mManager->HandleEvent(TInputEvent(kEventLeftButtonUp, 0, x, y));
    }
    // A single move event jumps straight to the target, with no positions in between, and the
    // button is released where the move ended.
    void Drag(int x, int y, int toX, int toY)
    {
        mManager->HandleEvent(TInputEvent(kEventButtonDown, kMouseLeft, x, y));
        mManager->HandleEvent(TInputEvent(kEventMouseMove, 0, toX, toY));
        mManager->HandleEvent(TInputEvent(kEventLeftButtonUp, 0, toX, toY));
    }
    // The right button arrives as a kMouseOther event carrying kMouseRightDown, and no release is
    // sent for it.
    void RightClick(int x, int y) { mManager->HandleEvent(TInputEvent(kEventMouseOther, kMouseRightDown, x, y)); }
    void Move(int x, int y) { mManager->HandleEvent(TInputEvent(kEventMouseMove, 0, x, y)); }
    void Key(int8_t key, int32_t modifiers = 0)
    {
        mManager->HandleEvent(TInputEvent(kEventKeyDown, static_cast<uint8_t>(key), 0, 0, modifiers));
    }
    // The menu's button at its place in the menu at (0, 0), once the pictures of the buttons'
    // present looks are loaded as the loader thread would load them.
    void ClickButton(int x, int y)
    {
        // The layout is brought up to date first, so that each button has the place and the
        // picture that fit the present mode and panels.
        mEditor->LayoutMenu();
        for (int32_t b = 0; b < TSplineEditor::kButtonCount; ++b) {
            const std::shared_ptr<TTexture> texture = mEditor->GetButton(b)->GetTexture();
            ASSERT_NE(texture, nullptr) << b;
            // A button changes its picture with its state, so a later call can meet textures that
            // an earlier one did not load; those already loaded are skipped.
            if (texture->GetLoadState() != kAssetLoaded) {
                ASSERT_TRUE(texture->Process()) << b;
                texture->SetLoadState(kAssetLoaded);
            }
        }
        // x and y are the button's top left corner; 10 px further in lies well inside its 32 px
        // tile.
        Click(x + 10, y + 10);
    }
    const std::vector<SplineBasePoint>& Points() const { return mEditor->GetPath().mBasePoints; }
    // The editor's and the item's timing are what a fresh timing of the editor's points gives.
    void ExpectTimedAsTheEditorTimes() const
    {
        // Works on a copy, so the check leaves the editor's path as it was. The same function with
        // the same step must give the same floats, which is why the comparisons below are exact.
        SplinePath timed = mEditor->GetPath();
        RecomputeSplineTiming(timed, mEditor->GetMeasureStep());
        // Two endless paths would compare equal and prove nothing, so the time has to be finite.
        ASSERT_LT(timed.mMaxTime, kSplineInfiniteTime);
        EXPECT_EQ(mEditor->GetPath().mMaxTime, timed.mMaxTime);
        EXPECT_EQ(mMoth->GetSplineDuration(), timed.mMaxTime);
        // Fatal on purpose: the loop indexes the item's anchors by the editor's count.
        ASSERT_EQ(mMoth->GetAnchors().size(), timed.mBasePoints.size());
        for (size_t i = 0; i < timed.mBasePoints.size(); ++i) {
            EXPECT_EQ(mMoth->GetAnchors()[i].mTime, timed.mBasePoints[i].mTime) << i;
            EXPECT_EQ(mMoth->GetAnchors()[i].mSpeed, timed.mBasePoints[i].mSpeed) << i;
        }
    }
    // Replaces the editor's points with (x, y) points of the given kind, handles 20 px either side.
    void SetPoints(const std::vector<TPoint>& at, int32_t kind = SplineBasePointKind::kBezier)
    {
        // Writes straight into the editor's path, past its input handling. The item is not told;
        // the flow test calls CopyPointsToItem() afterwards. A point at (400, 400) gets its
        // handles at (380, 400) and (420, 400).
        std::vector<SplineBasePoint>& points = mEditor->GetPathForEditing().mBasePoints;
        points.clear();
        for (const TPoint& p : at) {
            SplineBasePoint point;
            point.mType = kind;
            point.mX = p.x;
            point.mY = p.y;
            point.mVx1 = p.x - 20;
            point.mVy1 = p.y;
            point.mVx2 = p.x + 20;
            point.mVy2 = p.y;
            // Without any acceleration a path that starts at rest would take endless time, and the
            // timing checks need a finite one.
            point.mAcceleration = 10.0f;
            points.push_back(point);
        }
    }

    // The fixture deletes none of these windows. mGame is set in SetUp, the other two by Open() or
    // by the test itself, and Points() must not be called before mEditor is set.
    TGame* mGame = nullptr;
    TGameItemEx* mMoth = nullptr;
    TSplineEditor* mEditor = nullptr;
};

TEST_F(SplineEditorTest, SetUpCoversTheScreenHiddenBindsTheItemAndLoadsItsSpline)
{
    Open();
    EXPECT_EQ(mEditor->GetName(), TString("SplineEditor"));
    EXPECT_EQ(mEditor->GetRect(), TRect(0, 0, 1024, 768));
    EXPECT_EQ(mEditor->GetItem(), mMoth);
    EXPECT_EQ(mEditor->GetFileName(), TString("moth.xml"));
    ASSERT_EQ(Points().size(), 2u);
    // Loaded, then timed anew: the file's length and max time are overwritten.
    EXPECT_GT(mEditor->GetPath().mLength, 99.0f);
    // The file claims 7 s. From rest at 50 px/s², 100 px take sqrt(2 * 100 / 50) = 2 s, and the
    // measured length comes out slightly below 100.
    EXPECT_LT(mEditor->GetPath().mMaxTime, 2.0f);
    // The item keeps its own values until the editor pushes.
    EXPECT_EQ(mMoth->GetSplineDuration(), 7.0f);
    EXPECT_EQ(mManager->GetFocus(), mEditor);
    EXPECT_TRUE(mEditor->HasFlags(TWindow::kFlagVisible));
    ASSERT_NE(mManager->GetTopModal(), nullptr);
    EXPECT_TRUE(mManager->GetTopModal()->IsTracked(mEditor));
    // The same key closes the editor, which must undo both effects of opening: the visible flag
    // and the tracking by the top modal window.
    Key('E');
    EXPECT_FALSE(mEditor->IsActiveEditor());
    EXPECT_FALSE(mEditor->HasFlags(TWindow::kFlagVisible));
    EXPECT_FALSE(mManager->GetTopModal()->IsTracked(mEditor));
}

TEST_F(SplineEditorTest, SetUpKeepsSoundStepsAndRefusesBadNames)
{
    // Without a game field nothing is bound or read.
    {
        TSplineEditor lone;
        EXPECT_EQ(lone.GetMeasureStep(), 0.001f);
    }
    // A spline name that climbs out of the spline folder is refused: the editor keeps to
    // default.xml and never reads the file it points at.
    {
        // The file is real and holds two points, one level above the spline folder, so
        // '../outside.xml' would lead to it. The empty path checked below therefore shows a
        // refusal and not just a file that could not be found.
        WriteAsset("outside.xml", kMothPath);
        mManager->RunScriptWithParent(
            mGame, "MakeDialog { GameItemEx { name = 'stray', image = 'images/mothpic', spline = '../outside.xml' } }");
        TLogCapture refusals;
        TSplineEditor* stray = MakeEditor("gameitem = 'stray', UseDesktopForLoad = false");
        ASSERT_NE(stray, nullptr);
        EXPECT_EQ(stray->GetItem(), AsGameItemEx(mGame->FindByName(TString("stray"))));
        EXPECT_EQ(stray->GetFileName(), TString("default.xml"));
        EXPECT_TRUE(stray->GetPath().mBasePoints.empty());
        EXPECT_TRUE(refusals.Contains(
            "[TSplineEditor::PostChildrenInit] Refused spline name \"../outside.xml\"; default.xml is used."));
        // The stray editor must be gone before the next MakeEditor(), which searches by the name
        // both would have. The window is handed over for destruction first, and the second call
        // carries it out.
        mManager->SafeDestroyWindow(stray);
        mManager->DestroyPendingWindows();
    }
    TLogCapture log;
    mMoth = MakeMoth();
    // Neither 0 nor -1 can advance a sampling loop, so each is logged once and the defaults 0.001
    // and 0.01 stay. No item is called 'nothing', so the editor also falls back to default.xml,
    // which no test writes.
    mEditor = MakeEditor("gameitem = 'nothing', dT = 0, dTforDraw = -1, UseDesktopForLoad = false");
    ASSERT_NE(mEditor, nullptr);
    EXPECT_EQ(mEditor->GetMeasureStep(), 0.001f);
    EXPECT_EQ(mEditor->GetDrawStep(), 0.01f);
    EXPECT_EQ(log.Matching("is no sampling step").size(), 2u);
    EXPECT_EQ(mEditor->GetItem(), nullptr);
    EXPECT_EQ(mEditor->GetFileName(), TString("default.xml"));
    EXPECT_TRUE(Points().empty());
    // Without an item, set-anchor clicks do nothing.
    mManager->SetFocus(mEditor);
    Key('E');
    mEditor->GetPathForEditing().mAnchorX = 4;
    mEditor->OnMouseDown(TPoint(10, 10));
    EXPECT_EQ(mEditor->GetPath().mAnchorX, 4);
}

TEST_F(SplineEditorTest, DesktopLoadCopiesThePointsToTheItem)
{
    // Three points against the two of the asset file, so the count alone tells which of the two
    // was loaded; the 77 shows that the values came along.
    SplinePath saved;
    saved.mBasePoints.resize(3);
    saved.mBasePoints[2].mX = 77;
    ASSERT_TRUE(SaveSplineFile(saved, "moth.xml"));
    // The argument replaces the whole default string, so UseDesktopForLoad is left out here and
    // takes the editor's own default, which loads from the desktop.
    Open("gameitem = 'moth'");
    ASSERT_EQ(mMoth->GetAnchors().size(), 3u);
    EXPECT_EQ(mMoth->GetAnchors()[2].mX, 77);
    // Every point at rest without acceleration: endless.
    EXPECT_EQ(mMoth->GetSplineDuration(), kSplineInfiniteTime);
}

// Loading from the desktop by default with no file saved there leaves the item its own path:
// nothing loaded is nothing to copy.
TEST_F(SplineEditorTest, NoDesktopFileLeavesTheItemItsPath)
{
    Open("gameitem = 'moth'");
    EXPECT_TRUE(Points().empty());
    ASSERT_EQ(mMoth->GetAnchors().size(), 2u);
    EXPECT_EQ(mMoth->GetAnchors()[1].mX, 400);
    EXPECT_EQ(mMoth->GetSplineDuration(), 7.0f);
}

// One flow of input on a fresh editor: its steps, then what must hold.
struct EditorFlowCase {
    const char* name;
    // May be empty, for flows that start without a path.
    std::vector<TPoint> points;
    // One kind for all the points of the case.
    int32_t kind;
    // The fixture comes in as a parameter, so the lambdas capture nothing. An ASSERT inside one
    // returns from that lambda only, and the loop still goes on to the next case.
    std::function<void(SplineEditorTest&)> steps;
    std::function<void(SplineEditorTest&)> check;
};

// One editor serves all the cases, so the loop at the end puts back whatever a case may have
// changed before it runs the next. A case that touches further state needs that state added to the
// reset.
TEST_F(SplineEditorTest, MouseAndKeyFlows)
{
    Open();
    // The menu at (0, 0): add (5, 5), cross add (41, 5), delete (77, 5), anchor (127, 5), move
    // default (163, 5), tangent (199, 5), save (249, 5), play (5, 41), info (55, 41), curve (91,
    // 41), points (127, 41), labels (163, 41), parameters (208, 41); slider x 10..290, y 85..90.
    mEditor->SetMenuPosition(0, 0);
    const std::vector<EditorFlowCase> cases = {
        {"the add button toggles add mode", {}, SplineBasePointKind::kBezier,
         [](SplineEditorTest& t) {
             t.ClickButton(5, 5);
             EXPECT_EQ(t.mEditor->GetMode(), TSplineEditor::kModeAdd);
             t.ClickButton(5, 5);
         },
         [](SplineEditorTest& t) { EXPECT_EQ(t.mEditor->GetMode(), TSplineEditor::kModeSelect); }},
        {"first and second added points", {}, SplineBasePointKind::kBezier,
         [](SplineEditorTest& t) {
             t.Key('A');
             t.Click(100, 200);
             t.Click(200, 200);
         },
         [](SplineEditorTest& t) {
             ASSERT_EQ(t.Points().size(), 2u);
             const SplineBasePoint& a = t.Points()[0];
             const SplineBasePoint& b = t.Points()[1];
             // On the first point handle 1 is the outgoing one, here at 100 + 30. On later points
             // handle 1 faces the point before, 200 - 20 = 180, and handle 2 leads on, at 220.
             // Deleting and drawing rely on the same rule.
             EXPECT_EQ(std::vector<int32_t>({a.mVx1, a.mVy1, a.mVx2, a.mVy2, a.mNextFrame, a.mMorphTime}),
                       std::vector<int32_t>({130, 200, 70, 200, 0, 10}));
             EXPECT_EQ(std::vector<int32_t>({b.mVx1, b.mVy1, b.mVx2, b.mVy2, b.mNextFrame}),
                       std::vector<int32_t>({180, 200, 220, 200, -1}));
             EXPECT_EQ(b.mAngleFactor, 1.0f);
             // The item follows at once.
             EXPECT_EQ(t.mMoth->GetAnchors().size(), 2u);
         }},
        {"a point 3 px on has its handles on it", {{400, 400}}, SplineBasePointKind::kBezier,
         [](SplineEditorTest& t) {
             t.Key('A');
             t.Click(403, 400);
         },
         [](SplineEditorTest& t) {
             ASSERT_EQ(t.Points().size(), 2u);
             EXPECT_EQ(t.Points()[1].mVx1, 403);
             EXPECT_EQ(t.Points()[1].mVx2, 403);
         }},
        {"dragging a Bezier handle mirrors the other", {{400, 400}, {500, 400}, {600, 400}},
         SplineBasePointKind::kBezier, [](SplineEditorTest& t) { t.Drag(480, 400, 470, 390); },
         [](SplineEditorTest& t) {
             // The handle ends up at (-30, -10) from its point at (500, 400), so the other one
             // goes to (+30, +10), which is (530, 410).
             const SplineBasePoint& p = t.Points()[1];
             EXPECT_EQ(std::vector<int32_t>({p.mVx1, p.mVy1, p.mVx2, p.mVy2}),
                       std::vector<int32_t>({470, 390, 530, 410}));
             EXPECT_EQ(t.mEditor->GetSelectedElement(), TSplineEditor::kElementHandle1);
         }},
        {"dragging a Corner handle leaves the other", {{400, 400}, {500, 400}, {600, 400}},
         SplineBasePointKind::kCorner, [](SplineEditorTest& t) { t.Drag(520, 400, 530, 420); },
         [](SplineEditorTest& t) {
             const SplineBasePoint& p = t.Points()[1];
             EXPECT_EQ(std::vector<int32_t>({p.mVx1, p.mVy1, p.mVx2, p.mVy2}),
                       std::vector<int32_t>({480, 400, 530, 420}));
         }},
        {"dragging a point takes its handles along and retimes the path", {{400, 400}, {500, 400}},
         SplineBasePointKind::kBezier, [](SplineEditorTest& t) { t.Drag(502, 398, 510, 380); },
         [](SplineEditorTest& t) {
             // The point lands on the pointer itself: grabbed 2 px off its centre, it ends at
             // (510, 380) and not at (508, 382). Both handles shift by the same (10, -20) as the
             // point.
             const SplineBasePoint& p = t.Points()[1];
             EXPECT_EQ(std::vector<int32_t>({p.mX, p.mY, p.mVx1, p.mVy1, p.mVx2, p.mVy2}),
                       std::vector<int32_t>({510, 380, 490, 380, 530, 380}));
             EXPECT_EQ(t.mMoth->GetAnchors()[1].mX, 510);
             t.ExpectTimedAsTheEditorTimes();
         }},
        {"deleting point 0 moves the outgoing handle in", {{400, 400}, {500, 400}, {600, 400}},
         SplineBasePointKind::kBezier,
         [](SplineEditorTest& t) {
             // The point at 500 becomes the first, where handle 1 must be the outgoing one, so its
             // former handle 2 at 520 is moved there.
             t.Click(400, 400);
             t.Key(kDelete);
         },
         [](SplineEditorTest& t) {
             ASSERT_EQ(t.Points().size(), 2u);
             EXPECT_EQ(t.Points()[0].mX, 500);
             EXPECT_EQ(t.Points()[0].mVx1, 520);
             EXPECT_FALSE(t.mEditor->HasSelection());
             EXPECT_EQ(t.mMoth->GetAnchors().size(), 2u);
         }},
        {"the delete button erases and goes on to select", {{400, 400}, {500, 400}}, SplineBasePointKind::kBezier,
         [](SplineEditorTest& t) {
             // The selection outlives the change to add mode, so the delete button still has point
             // 1 to erase.
             t.Click(500, 400);
             t.Key('A');
             t.ClickButton(77, 5);
         },
         [](SplineEditorTest& t) {
             EXPECT_EQ(t.Points().size(), 1u);
             EXPECT_EQ(t.mEditor->GetMode(), TSplineEditor::kModeSelect);
         }},
        {"1, 2 and A into the next-frame field", {{400, 400}, {500, 400}}, SplineBasePointKind::kBezier,
         [](SplineEditorTest& t) {
             t.Click(500, 400);
             t.ClickButton(208, 41);
             // Next frame's field: left 817 + 93, top 7 + 47.
             t.Click(915, 60);
             // Two backspaces are enough to empty the field, as the text ends up as 12 alone.
             for (int i = 0; i < 2; ++i)
                 t.Key(kBackspace);
             t.Key('1');
             t.Key('2');
             // A letter is not taken by this number field and falls through to the editor, which
             // goes to add mode. Delete stays with the field: the selected point must still be
             // there afterwards.
             t.Key('A');
             t.Key(kDelete);
             EXPECT_EQ(t.Points().size(), 2u);
             // Enter hands the number to the point and the item. The field stays active, which the
             // cursor bar in "12|" shows.
             t.Key(kEnter);
         },
         [](SplineEditorTest& t) {
             EXPECT_EQ(t.mEditor->GetField(TSplineEditor::kFieldNextFrame).mText, TString("12"));
             EXPECT_EQ(t.mEditor->GetField(TSplineEditor::kFieldNextFrame).mDisplayText, TString("12|"));
             EXPECT_EQ(t.mEditor->GetMode(), TSplineEditor::kModeAdd);
             EXPECT_EQ(t.Points()[1].mNextFrame, 12);
             EXPECT_EQ(t.mMoth->GetAnchors()[1].mNextFrame, 12);
         }},
        {"an acceleration typed retimes the path", {{400, 400}, {500, 400}}, SplineBasePointKind::kBezier,
         [](SplineEditorTest& t) {
             t.Click(400, 400);
             t.ClickButton(208, 41);
             t.Click(915, 40);
             for (int i = 0; i < 6; ++i)
                 t.Key(kBackspace);
             t.Key(kLeft);
             t.Key('5');
             t.Key(kEnter);
         },
         [](SplineEditorTest& t) {
             // "10.0000" with its last six code points gone and 5 put before the 1.
             EXPECT_EQ(t.Points()[0].mAcceleration, 51.0f);
             // From rest the length is a * t² / 2, so about 100 px at 51 px/s² take sqrt(200 /
             // 51), roughly 1.98 s.
             EXPECT_NEAR(t.mEditor->GetPath().mMaxTime, std::sqrt(2.0f * t.mEditor->GetPath().mLength / 51.0f),
                         1e-4);
         }},
        {"with the panel hidden a click on a field goes on", {{400, 400}, {915, 60}}, SplineBasePointKind::kBezier,
         [](SplineEditorTest& t) {
             // The second point lies exactly where the next-frame field would be. With the
             // parameter panel hidden the click must reach the point beneath.
             t.Click(400, 400);
             t.Click(915, 60);
         },
         [](SplineEditorTest& t) { EXPECT_EQ(t.mEditor->GetSelectedIndex(), 1); }},
        {"right click clears, an empty left click keeps", {{400, 400}, {500, 400}}, SplineBasePointKind::kBezier,
         [](SplineEditorTest& t) {
             t.Click(500, 400);
             t.Click(700, 700);
             EXPECT_TRUE(t.mEditor->HasSelection());
             t.Key('C');
             t.RightClick(700, 700);
         },
         [](SplineEditorTest& t) {
             EXPECT_FALSE(t.mEditor->HasSelection());
             EXPECT_EQ(t.mEditor->GetMode(), TSplineEditor::kModeSelect);
         }},
        {"comma and full stop step the time and stop at the ends", {{400, 400}, {500, 400}},
         SplineBasePointKind::kBezier,
         [](SplineEditorTest& t) {
             // A step is 0.01 s, so the time runs 0, 0.01 and then 0.015 instead of 0.02. Going
             // back it runs 0.005 and then 0 instead of -0.005.
             t.mEditor->GetPathForEditing().mMaxTime = 0.015f;
             t.Key('.');
             t.Key('.');
             EXPECT_EQ(t.mEditor->GetCurrentTime(), 0.015f);
             t.Key(',');
             t.Key(',');
         },
         [](SplineEditorTest& t) {
             EXPECT_EQ(t.mEditor->GetCurrentTime(), 0.0f);
             EXPECT_EQ(t.mMoth->GetSplineTime(), 0.0f);
         }},
        {"tab walks the points and ctrl-tab the handles; arrows nudge", {{400, 400}, {500, 400}},
         SplineBasePointKind::kBezier,
         [](SplineEditorTest& t) {
             // The first Tab selects point 0; Shift-Tab from there wraps round to the last point,
             // index 1.
             t.Key(kTab);
             t.Key(kTab, kModifierShift);
             EXPECT_EQ(t.mEditor->GetSelectedIndex(), 1);
             // Moves the selection from the point to its handle 1. The arrow then lifts that
             // handle by 1 px to 399, and the Bezier kind mirrors the other one down to 401.
             t.Key(kTab, kModifierControl);
             t.Key(kUp);
         },
         [](SplineEditorTest& t) {
             EXPECT_EQ(t.mEditor->GetSelectedElement(), TSplineEditor::kElementHandle1);
             EXPECT_EQ(t.Points()[1].mVy1, 399);
             EXPECT_EQ(t.Points()[1].mVy2, 401);
         }},
        {"cross add inserts the nearest point after its segment's start", {{400, 400}, {500, 400}, {600, 400}},
         SplineBasePointKind::kBezier,
         [](SplineEditorTest& t) {
             // The path is a straight line at y 400, so the nearest place to (550, 430) is about
             // (550, 400), between points 1 and 2. The new point takes index 2 and the one at 600
             // moves to 3. The tolerances allow for the curve being searched in samples.
             t.Key('C');
             t.Move(550, 430);
             t.Click(550, 430);
         },
         [](SplineEditorTest& t) {
             ASSERT_EQ(t.Points().size(), 4u);
             EXPECT_NEAR(t.Points()[2].mX, 550, 2);
             EXPECT_NEAR(t.Points()[2].mY, 400, 1);
             EXPECT_EQ(t.Points()[2].mNextFrame, -1);
             EXPECT_EQ(t.Points()[3].mX, 600);
         }},
        {"move buttons set the move type for the item", {{400, 400}, {500, 400}}, SplineBasePointKind::kBezier,
         [](SplineEditorTest& t) { t.ClickButton(199, 5); },
         [](SplineEditorTest& t) {
             EXPECT_EQ(t.mEditor->GetPath().mMoveType, SplineMoveType::kTangentDirection);
             EXPECT_EQ(t.mMoth->GetMoveType(), SplineMoveType::kTangentDirection);
         }},
        {"the slider sets the time and the clock", {{400, 400}, {500, 400}}, SplineBasePointKind::kBezier,
         [](SplineEditorTest& t) {
             // The slider runs from x 10 to 290, so 150 is (150 - 10) / 280 = 0.5 of it, or 1 s of
             // 2. The clock counts in milliseconds and reads 1000.
             t.mEditor->GetPathForEditing().mMaxTime = 2.0f;
             t.Click(150, 87);
         },
         [](SplineEditorTest& t) {
             EXPECT_FLOAT_EQ(t.mEditor->GetCurrentTime(), 1.0f);
             EXPECT_EQ(t.mEditor->GetClock()->GetTime(), 1000);
             EXPECT_FLOAT_EQ(t.mMoth->GetSplineTime(), 1.0f);
         }},
        {"set anchor moves the anchor by the click's offset", {{400, 400}, {500, 400}},
         SplineBasePointKind::kBezier,
         [](SplineEditorTest& t) {
             // The item stands at the first point, (400, 400), so a click at (410, 395) is an
             // offset of (10, -5). Added to the anchor (2, 3), it gives (12, -2).
             t.ClickButton(127, 5);
             t.Click(410, 395);
         },
         [](SplineEditorTest& t) {
             EXPECT_EQ(t.mEditor->GetPath().mAnchorX, 2 + 10);
             EXPECT_EQ(t.mEditor->GetPath().mAnchorY, 3 - 5);
             EXPECT_EQ(t.mMoth->GetAnchorPoint(), TPoint(12, -2));
         }},
    };
    for (const EditorFlowCase& c : cases) {
        // Adds the case's name to any failure message, which would otherwise not tell the rows
        // apart.
        SCOPED_TRACE(c.name);
        SetPoints(c.points, c.kind);
        mEditor->CopyPointsToItem();
        // A right click clears the selection and returns to select mode, whatever the last case
        // left behind.
        mEditor->OnMouseButton(TPoint(0, 0), kMouseRightDown);
        // Shows the menu and hides the info box and the parameter panel. The parameters button
        // toggles its panel, so one left open by an earlier case would be closed by the next click
        // on it.
        mEditor->SetPanels(true, false, false, false);
        mEditor->GetPathForEditing().mAnchorX = 2;
        mEditor->GetPathForEditing().mAnchorY = 3;
        mEditor->GetPathForEditing().mMoveType = SplineMoveType::kDefault;
        // A comma steps back by 0.01 s and stops at 0; it does not rewind a time that stands
        // further on.
        Key(',');
        c.steps(*this);
        c.check(*this);
    }
}

TEST_F(SplineEditorTest, EveryKeyIsTakenWhileFocusedAlsoWhenClosed)
{
    Open();
    // The order matters: E closes the editor, so the X after it is the key that has to be taken
    // while closed. The braces turn the characters into int, because the list needs a single type.
    for (int key : {int{'Q'}, int{'Z'}, int{'7'}, 27, 200, int{'E'}, int{'X'}})
        EXPECT_TRUE(mEditor->OnKeyDown(static_cast<int8_t>(key), 0)) << key;
    EXPECT_FALSE(mEditor->IsActiveEditor());
    // Unlike the keys, mouse input is not taken by a closed editor.
    EXPECT_FALSE(mEditor->OnMouseButton(TPoint(1, 1), kMouseWheelForward));
}

TEST_F(SplineEditorTest, PlayRunsToTheEndOnTheClockAndStops)
{
    Open();
    const float end = mEditor->GetPath().mMaxTime;
    ASSERT_GT(end, 1.9f);
    // Closed, it keeps the focus and its keys: play runs all the same.
    Key('E');
    Key('P');
    EXPECT_TRUE(mEditor->IsPlaying());
    // Frame() moves the clock on by that many milliseconds. After 1 s at 50 px/s² the item is
    // about 25 px along, so its x is near 325.
    Frame(1000);
    EXPECT_NEAR(mEditor->GetCurrentTime(), 1.0f, 0.05f);
    EXPECT_NEAR(mMoth->GetSplineTime(), mEditor->GetCurrentTime(), 1e-6);
    EXPECT_GT(mMoth->GetX(), 300.0f);
    // Stop and go on from where the clock stopped.
    Key('P');
    EXPECT_FALSE(mEditor->IsPlaying());
    // These 3 s pass while play is stopped and must not count towards the path's time.
    Frame(3000);
    EXPECT_NEAR(mEditor->GetCurrentTime(), 1.0f, 0.05f);
    Key('P');
    // 1 s played plus 1.5 s exceeds the path's 2 s or so, so play stops by itself. The time stays
    // exactly at the end, while the clock goes back to 0 and is paused.
    Frame(1500);
    EXPECT_FALSE(mEditor->IsPlaying());
    EXPECT_EQ(mEditor->GetCurrentTime(), end);
    EXPECT_EQ(mEditor->GetClock()->GetTime(), 0);
    EXPECT_TRUE(mEditor->GetClock()->IsPaused());
    EXPECT_EQ(mMoth->GetX(), 400.0f);
    // Play again starts over.
    Key('P');
    EXPECT_EQ(mEditor->GetCurrentTime(), 0.0f);
    Key('P');
}

// Put at the end by the slider, the path plays again from its start at the first P: the clock
// starts where the time does.
TEST_F(SplineEditorTest, PAtTheSlidersEndPlaysFromTheStart)
{
    Open();
    mEditor->SetPanels(true, false, false, false);
    mEditor->SetMenuPosition(0, 0);
    const float end = mEditor->GetPath().mMaxTime;
    // Played a little first, as a user does: the clock has started and now counts on.
    Key('P');
    Frame(200);
    Key('P');
    const TRect& slider = mEditor->GetSliderRect();
    // The drag starts on the slider and ends 20 px beyond its right edge, so the time must stop at
    // the path's end and not run past it.
    Drag(slider.left + 5, (slider.top + slider.bottom) / 2, slider.right + 20, (slider.top + slider.bottom) / 2);
    ASSERT_EQ(mEditor->GetCurrentTime(), end);
    Key('P');
    EXPECT_EQ(mEditor->GetCurrentTime(), 0.0f);
    Frame(500);
    EXPECT_TRUE(mEditor->IsPlaying());
    EXPECT_NEAR(mEditor->GetCurrentTime(), 0.5f, 0.05f);
    EXPECT_NEAR(mMoth->GetSplineTime(), mEditor->GetCurrentTime(), 1e-6);
}

// The editor opened while another window had the focus (the saver toggles it directly) gives the
// focus back when it closes.
TEST_F(SplineEditorTest, ClosingGivesTheFocusBack)
{
    mMoth = MakeMoth();
    mEditor = MakeEditor();
    ASSERT_NE(mEditor, nullptr);
    // The focus is put on the game first, so that there is a known window for the editor to give
    // it back to.
    mManager->SetFocus(mGame);
    mEditor->ToggleActive();
    EXPECT_EQ(mManager->GetFocus(), mEditor);
    Key('E');
    EXPECT_FALSE(mEditor->IsActiveEditor());
    EXPECT_EQ(mManager->GetFocus(), mGame);
}

TEST_F(SplineEditorTest, SaveWritesTheDesktopFileThatLoadsAgain)
{
    Open();
    mEditor->SetMenuPosition(0, 0);
    Key('A');
    Click(600, 500);
    Key('S');
    SplinePath read;
    ASSERT_TRUE(LoadSplineFile(read, "moth.xml", SplineSource::kDesktop));
    ASSERT_EQ(read.mBasePoints.size(), 3u);
    EXPECT_EQ(read.mBasePoints[2].mX, 600);
    // Timed as the editor times it: the new point is reached coasting.
    EXPECT_NEAR(read.mMaxTime, mEditor->GetPath().mMaxTime, 1e-5);
    // The added point is reached without acceleration from the one before, so its speed equals
    // that point's and only its time grows.
    EXPECT_NEAR(read.mBasePoints[2].mSpeed, read.mBasePoints[1].mSpeed, 1e-4);
    EXPECT_GT(read.mBasePoints[2].mTime, read.mBasePoints[1].mTime);
    // The save button writes too.
    Key('A');
    Click(700, 500);
    ClickButton(249, 5);
    ASSERT_TRUE(LoadSplineFile(read, "moth.xml", SplineSource::kDesktop));
    EXPECT_EQ(read.mBasePoints.size(), 4u);

    // A second editor that loads from the desktop finds the saved points.
    mManager->SafeDestroyWindow(mEditor);
    mManager->DestroyPendingWindows();
    mEditor = MakeEditor("gameitem = 'moth'");
    ASSERT_NE(mEditor, nullptr);
    EXPECT_EQ(Points().size(), 4u);
    EXPECT_EQ(mMoth->GetAnchors().size(), 4u);
}

// --- What it draws ---

// Over the black screen the editor's frame (0x1EFFFFFF) gives 0x1E; a panel's 0xC8FFFFFF on that
// gives about 0xCE.
constexpr uint32_t kOnFrame = 0xFF1E1E1E;
// For the panel, 0xC8 is 200 of 255: 255 * 200 / 255 + 30 * 55 / 255 is about 206, or 0xCE.
// Rounding in the blending may differ a little, hence the tolerance of 3 in the checks.
constexpr uint32_t kOnPanel = 0xFFCECECE;

TEST_F(SplineEditorTest, TheMenuAtTheOriginShowsItsPanelButtonsSliderAndKnob)
{
    Open();
    mEditor->SetMenuPosition(0, 0);
    mEditor->SetPanels(true, false, false, false);
    mEditor->GetPathForEditing().mMaxTime = 2.0f;
    Key('.');
    // Called for its loading of the button pictures; the click itself lands at (310, 310), clear
    // of the menu.
    ClickButton(300, 300);
    const std::vector<uint32_t> frame = DrawFrame();
    EXPECT_TRUE(NearColour(At(frame, 600, 300), kOnFrame, 3));
    EXPECT_TRUE(NearColour(At(frame, 245, 60), kOnPanel, 3));
    // The add button's tile from (5, 5), 32 x 32; the parameters button ends at x 240.
    EXPECT_EQ(At(frame, 6, 6), 0xFF203040u);
    EXPECT_EQ(At(frame, 36, 36), 0xFF203040u);
    EXPECT_TRUE(NearColour(At(frame, 4, 20), kOnPanel, 3));
    // The parameters button starts at x 208, so 239 is the last column of its 32 px.
    EXPECT_EQ(At(frame, 239, 60), 0xFF203040u);
    // The slider x 10 to 290, y 85 to 90, and its knob at 0.01 of 2 s.
    EXPECT_TRUE(NearColour(At(frame, 200, 87), 0xFFE3A600, 2));
    // The time 0.01 of 2 s puts the knob at 10 + 280 * 0.005, about x 11. Either of two colours
    // passes.
    EXPECT_TRUE(NearColour(At(frame, 11, 87), 0xFF0000FF, 60) || NearColour(At(frame, 11, 87), 0xFF009CFF, 60));
    EXPECT_TRUE(NearColour(At(frame, 295, 87), kOnPanel, 3));
}

TEST_F(SplineEditorTest, TheInfoBoxAndTheCurveToItsLastPoint)
{
    Open("gameitem = 'moth', UseDesktopForLoad = false, dTforDraw = 0.3");
    SetPoints({{100, 600}, {300, 600}});
    // With the handles near the thirds of the 200 px, x grows evenly with the curve parameter: 0.3
    // gives about 160, 0.6 about 220 and 0.9 about 280. The pixel at 295 is therefore white only
    // if the last piece, from 0.9 to 1, is drawn.
    mEditor->GetPathForEditing().mBasePoints[0].mVx1 = 166;
    mEditor->GetPathForEditing().mBasePoints[1].mVx1 = 233;
    mEditor->SetPanels(false, true, false, false);
    Key('B');
    const std::vector<uint32_t> frame = DrawFrame();
    // The box from (7, 7) to (207, 222).
    EXPECT_TRUE(NearColour(At(frame, 200, 150), kOnPanel, 3));
    EXPECT_TRUE(NearColour(At(frame, 210, 150), kOnFrame, 3));
    // Samples at 0.3, 0.6 and 0.9, then the last one at exactly 1.
    for (int x : {120, 250, 295})
        EXPECT_TRUE(NearColour(At(frame, x, 600), 0xFFFFFFFF, 8)) << x;
    EXPECT_TRUE(NearColour(At(frame, 305, 600), kOnFrame, 3));
}

TEST_F(SplineEditorTest, TheParameterPanelWithAndWithoutASelection)
{
    Open();
    mEditor->SetPanels(false, false, true, false);
    SetPoints({{100, 600}, {300, 600}});
    mEditor->OnMouseButton(TPoint(0, 0), kMouseRightDown);
    // Without a selection: the panel (817, 7) to (1017, 141) and no fields.
    std::vector<uint32_t> frame = DrawFrame();
    // This spot lies inside the acceleration field once a point is selected, so the panel's colour
    // here shows that no field is drawn.
    EXPECT_TRUE(NearColour(At(frame, 1000, 44), kOnPanel, 3));
    EXPECT_TRUE(NearColour(At(frame, 1016, 140), kOnPanel, 3));
    EXPECT_TRUE(NearColour(At(frame, 1018, 140), kOnFrame, 3));

    // With one: the fields at left 910, 100 x 20 from tops 34 (acceleration), 54, 74, 94, 114;
    // the active one green.
    Click(300, 600);
    // Lands in the acceleration field, x 910 to 1010 and y 34 to 54, and makes it the active one.
    Click(990, 40);
    frame = DrawFrame();
    EXPECT_TRUE(NearColour(At(frame, 1000, 44), 0xFF96FF96, 2));
    EXPECT_TRUE(NearColour(At(frame, 1000, 64), 0xFFFFFFFF, 2));
    EXPECT_TRUE(NearColour(At(frame, 1000, 124), 0xFFFFFFFF, 2));
    // The field's left edge is a black border; x 1012 below is past its right edge but still on
    // the panel, which reaches to 1017.
    EXPECT_TRUE(NearColour(At(frame, 910, 64), 0xFF000000, 2));
    EXPECT_TRUE(NearColour(At(frame, 1012, 64), kOnPanel, 3));
}

} // namespace
