// The saver's item variants and hidden-object windows, and the appearance walk behind the Lua
// AppearItem, DisappearItem and MorphAlpha: names for unnamed windows, textures from the scene's
// asset map, the spline item's own alpha morph, "blend" letting clicks through, the HUD effect's
// place, and each faded class's own fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ScreenSaver/savergame.h"
#include "ScreenSaver/savergameitem.h"
#include "ScreenSaver/savergameitemex.h"
#include "ScreenSaver/saverispywindow.h"
#include "ScreenSaver/saverwindowtypes.h"
#include "core/foundation/tflavour.h"
#include "core/gui/twindowmanager.h"
#include "core/render/tanimatedsprite.h"
#include "core/render/trenderer.h"
#include "core/media/tassetmap.h"
#include "game/ui/tsoundcontoller.h"
#include "core/foundation/tmtrandom.h"
#include "core/media/tsoundmanager.h"
#include "core/media/tsoundinstance.h"
#include "core/media/tsound.h"
#include "game/app/gamemain.h"
#include "game/base/tbuffer.h"
#include "game/scene/tfxemitter.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "game/scene/tispywindow.h"
#include "tests/support/animationsupport.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/gamesupport.h"
#include "tests/support/imagesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/recordsupport.h"
#include "tests/support/rendersupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// A float's four bytes as records keep them (little-endian).
std::vector<uint8_t> FloatBytes(float value)
{
    // The bytes come from TBuffer's own WriteFloat, so a value patched into a saved record has the
    // layout the buffer itself gives a float, and the tests never repeat that layout by hand.
    TBuffer buffer;
    buffer.WriteFloat(value);
    return {buffer.GetData(), buffer.GetData() + buffer.GetSize()};
}

// Fixture for the tests below: a saver game under the ScreenSaver flavour, the program's and the
// saver's window types registered, and a few small assets written. The flavour and the render
// harness are members, so they stand before SetUp runs and go only after TearDown. Windows are
// made from description text under mGame or mScreen, and time moves only when a test calls Frame
// or Frames, or animates an item itself.
class SaverItemsTest : public TGameTest {
protected:
    void SetUp() override
    {
        // The base comes first: the steps after it use the window manager and the asset folder.
        TGameTest::SetUp();
        mSounds = std::make_unique<TGameSounds>();
        RegisterProgramWindowTypes(*mManager, {"GameItem", "GameItemEx", "ImageWindow", "ISpyWindow", "ISpyWindowBW",
                                               "FxEmitter"});
        // Registered after the program's types, under names that overlap with them. The tests
        // count on "GameItem", "GameItemEx" and "ISpyWindow" then making the saver's classes, and
        // cast to those.
        Saver::RegisterSaverWindowTypes(*mManager);
        // Two 8 x 8 frames, red and green.
        WriteAsset("anims/moth.png", FrameSheetPng(8, 8, {kRed, kGreen}));
        // The two frames lie side by side in a 16 x 8 sheet, at x = 0 and x = 8, each registered
        // at its centre (4, 4). Keyframes name them 1 and 2, while SetFrame and GetFrame count
        // from 0, so the second frame is 1 there.
        WriteAsset("anims/moth.xml", "<s><img name=\"moth.png\"/><framelist>"
                                     "<frame x=\"0\" w=\"8\" h=\"8\" regx=\"4\" regy=\"4\"/>"
                                     "<frame x=\"8\" w=\"8\" h=\"8\" regx=\"4\" regy=\"4\"/></framelist>"
                                     "<timeline name=\"main\" frametime=\"100\"><keyframe frame=\"1\"/>"
                                     "<keyframe frame=\"2\"/></timeline></s>");
        // 20 x 20 is 400 pixels, all one opaque colour.
        WriteAsset("images/box.png", EncodeArgbPng(20, 20, std::vector<uint32_t>(400, 0xFF804020u)));
        WriteAsset("fx/spark.lua", "n = 0");
        // The cast gives null if the game made is not the saver's; the assertion then ends SetUp
        // and the test body is not run, so the tests may use mGame unchecked.
        mGame = dynamic_cast<Saver::TSaverGame*>(MakeGame());
        ASSERT_NE(mGame, nullptr);
        TISpyWindow::RegisterLua();
        // A global that outlives a single test. Left true, it would make items report their input
        // as blocked in whichever test runs next.
        gScreenMouseCaptured = false;
    }
    void TearDown() override
    {
        // The sounds were made after the base was set up, so they go before it is torn down; the
        // singletons go last.
        mSounds.reset();
        TGameTest::TearDown();
        ShutdownGameSingletons();
    }
    Saver::TGameItemEx* SplineItem(TWindow* under, const std::string& fields)
    {
        // Null when no window was made or when it is not the saver's spline item, so callers
        // assert on the result before using it. The fields are pasted between the braces as they
        // are.
        return dynamic_cast<Saver::TGameItemEx*>(MakeDialogUnder(under, "GameItemEx { " + fields + " }"));
    }
    // The hidden-object window "Cellar" over the given items, enabled, its scene prepared.
    TISpyWindow* PreparedCellar(const std::string& items)
    {
        // The items are pasted inside a double-quoted string, so their own text has to use single
        // quotes. Several items are separated by commas.
        TISpyWindow* cellar = AsISpyWindow(MakeDialogUnder(
            mGame, "ISpyWindow { name = 'Cellar', enabled = true, childrenItems = \"" + items + "\" }"));
        // Preparing the scene gathers the candidates and fills the list. Items added under the
        // window afterwards are not candidates yet, which the AppearItem test depends on.
        if (cellar != nullptr)
            cellar->PrepareScene();
        return cellar;
    }
    // The found-item effect the hidden-object windows move: "ISpyHUDFx_1" on the screen.
    TFxEmitter* HudEffect()
    {
        // The effect goes on the screen, not under the cellar. The tests make it before they
        // prepare the cellar, which then reports the window named "_1" as its effect 0.
        return AsFxEmitter(MakeDialogUnder(mScreen, "FxEmitter { name = 'ISpyHUDFx_1', fx = 'spark' }"));
    }
    void Frames(int count)
    {
        // Each frame is 20 ms, so a fade of 0.2 s takes about 10 of them. The counts in the tests
        // stay well inside a fade or run well past its end, so a tick more or less does not
        // matter.
        for (int i = 0; i < count; ++i)
            Frame(20);
    }

    // Declared first, so the flavour is already in force when the harness is built and when SetUp
    // makes the game.
    TFlavourScope mFlavour{&TFlavour::ScreenSaver()};
    TRenderHarness mHarness{64, 48};
    // A 40 x 30 item at (100, 200) for the cellar, with the game's state 1.
    static constexpr const char* kJar =
        "GameItem { name = 'jar', x = 100, y = 200, w = 40, h = 30, image = 'images/box.png', state = 1 }";
    std::unique_ptr<TGameSounds> mSounds;
    // Set in SetUp and not deleted by this fixture.
    Saver::TSaverGame* mGame = nullptr;
};

// A described window with no name can be found as "noname", while a given name is kept. Both
// windows of each type are also checked to be usable side by side under the same parent.
TEST_F(SaverItemsTest, GameWindowsDescribedWithoutANameAreNoname)
{
    for (const char* type : {"ISpyWindow", "ISpyWindowBW", "GameItemEx", "GameItem"}) {
        SCOPED_TRACE(type);
        TWindow* unnamed = MakeDialogUnder(mGame, std::string(type) + " { x = 0, y = 0 }");
        TWindow* named = MakeDialogUnder(mGame, std::string(type) + " { name = 'cellar', x = 0, y = 0 }");
        ASSERT_NE(unnamed, nullptr);
        ASSERT_NE(named, nullptr);
        EXPECT_EQ(mGame->FindByName("noname"), unnamed);
        EXPECT_EQ(named->GetName(), TString("cellar"));
        // The saver's classes, known as the game's.
        EXPECT_TRUE(dynamic_cast<Saver::TAssetMapOwner*>(unnamed) != nullptr ||
                    dynamic_cast<Saver::TGameItemEx*>(unnamed) != nullptr ||
                    dynamic_cast<Saver::TGameItem*>(unnamed) != nullptr);
        // Both go before the next type's turn, and the frame lets the removal finish. Otherwise
        // the next lookup of "noname" could find this round's window.
        mManager->SafeDestroyWindow(unnamed);
        mManager->SafeDestroyWindow(named);
        Frame();
    }
}

// A spline item loads its texture into the map of the nearest scene above it: an image window's
// dialog map, a hidden-object window's map, or the game's. The same picture is therefore loaded
// once for each of the three scenes.
TEST_F(SaverItemsTest, SplineItemTexturesComeFromTheirScenesAssetMap)
{
    auto* well = dynamic_cast<TImageWindow*>(MakeDialogUnder(mGame, "ImageWindow { name = 'Well', x = 0, y = 0 }"));
    auto* cellar = dynamic_cast<Saver::TISpyWindow*>(MakeDialogUnder(mGame, "ISpyWindow { name = 'Cellar' }"));
    ASSERT_NE(well, nullptr);
    ASSERT_NE(cellar, nullptr);
    // Taken before any item is made, so that the last check can tell whether items under the well
    // or the cellar also put something into the game's map.
    const size_t gameBefore = mGame->GetAssetMap().GetSize();
    const struct {
        TWindow* mScene;
        TAssetMap* mMap;
    } cases[] = {{well, &well->GetDialogAssetMap()}, {cellar, &cellar->GetAssetMap()}, {mGame, &mGame->GetAssetMap()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mScene->GetName().CStr());
        const size_t before = c.mMap->GetSize();
        Saver::TGameItemEx* moth = SplineItem(c.mScene, "name = 'moth', image = 'anims/moth', x = 50, y = 60");
        ASSERT_NE(moth, nullptr);
        EXPECT_NE(moth->GetSprite()->GetAnimatedTexture(), nullptr);
        // No earlier round used this map, so "anims/moth" is new to it and the size grows by
        // exactly one.
        EXPECT_EQ(c.mMap->GetSize(), before + 1);
        EXPECT_NE(c.mMap->GetAnimatedTexture("anims/moth"), nullptr);
    }
    EXPECT_EQ(mGame->GetAssetMap().GetSize(), gameBefore + 1) << "only the item under the game window";
}

// Cases that must end inside the FadeTo call itself, with no morph left running. One of them has a
// positive time: a hidden item asked to go to 0 is there already, so its second is not waited out.
TEST_F(SaverItemsTest, SplineItemFadesAtOnceForATimeOfZeroOrBelow)
{
    const struct {
        const char* mWhat;
        bool mHidden;
        float mTarget;
        float mSeconds;
        bool mShownAfter;
        float mAlphaAfter;
    } cases[] = {
        {"shown, to 0", false, 0.0f, 0.0f, false, 0.0f},
        {"hidden, to 1", true, 1.0f, 0.0f, true, 1.0f},
        {"hidden, to 0 over a second stays hidden", true, 0.0f, 1.0f, false, 0.0f},
        {"shown, to 0.5 with a negative time", false, 0.5f, -2.0f, true, 0.5f},
        {"shown, to 0 with a negative time", false, 0.0f, -1.0f, false, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mWhat);
        // State 4 is the hidden bit and 0 a shown item.
        Saver::TGameItemEx* moth = SplineItem(mGame, std::string("name = 'moth', image = 'anims/moth', state = ") +
                                                         (c.mHidden ? "4" : "0"));
        ASSERT_NE(moth, nullptr);
        moth->FadeTo(c.mTarget, c.mSeconds);
        EXPECT_EQ(!moth->HasState(itHidden), c.mShownAfter);
        // The hidden state and the window's visible flag are separate, and a fade has to keep them
        // opposite. An item with only one of them changed would be drawn while counted as hidden,
        // or the reverse.
        EXPECT_EQ(moth->HasFlags(TWindow::kFlagVisible), c.mShownAfter);
        EXPECT_FLOAT_EQ(moth->GetAlpha(), c.mAlphaAfter);
        EXPECT_FALSE(moth->GetAlphaMorph().mActive);
        // Nothing moves it later.
        Frames(3);
        // A morph wrongly left behind would show here, as three more ticks would move the alpha.
        EXPECT_FLOAT_EQ(moth->GetAlpha(), c.mAlphaAfter);
        mManager->SafeDestroyWindow(moth);
        Frame();
    }
}

// Two fades of equal length run in opposite directions on the same ticks, so each one checks the
// other.
TEST_F(SaverItemsTest, SplineItemMorphsItsAlphaOnItsTicksAndHidesAtZero)
{
    Saver::TGameItemEx* moth = SplineItem(mGame, "name = 'moth', image = 'anims/moth', state = 4");
    ASSERT_NE(moth, nullptr);
    Saver::TGameItemEx* gnat = SplineItem(mGame, "name = 'gnat', image = 'anims/moth'");
    ASSERT_NE(gnat, nullptr);
    // The hidden one starts from 0, shown at once; the shown one from where it stands.
    moth->FadeIn(0.2f);
    gnat->FadeOut(0.2f);
    EXPECT_TRUE(moth->HasFlags(TWindow::kFlagVisible));
    EXPECT_FLOAT_EQ(moth->GetAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(gnat->GetAlpha(), 1.0f);
    // 6 frames are 120 ms of the 200 ms. The bounds only ask that the fade is somewhere in the
    // middle.
    Frames(6);
    EXPECT_GT(moth->GetAlpha(), 0.05f);
    EXPECT_LT(moth->GetAlpha(), 0.95f);
    // One goes 0 to 1 and the other 1 to 0 over the same time, so at any tick the two alphas add
    // up to 1.
    EXPECT_NEAR(moth->GetAlpha() + gnat->GetAlpha(), 1.0f, 1e-5f);
    EXPECT_TRUE(gnat->HasFlags(TWindow::kFlagVisible)) << "hidden only at the end";
    // 16 frames in all, 320 ms, is past the end of both fades.
    Frames(10);
    EXPECT_FLOAT_EQ(moth->GetAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(gnat->GetAlpha(), 0.0f);
    EXPECT_FALSE(moth->HasState(itHidden));
    EXPECT_TRUE(gnat->HasState(itHidden));
    EXPECT_FALSE(gnat->HasFlags(TWindow::kFlagVisible));
}

// Stopping the frame animation also freezes a running alpha fade, since both live on the same
// ticks. A later fade has to bring the ticks back without the caller restarting anything.
TEST_F(SaverItemsTest, StoppingAFrameAnimationDropsTheTicksUntilTheNextStart)
{
    Saver::TGameItemEx* moth = SplineItem(mGame, "name = 'moth', image = 'anims/moth', morphTime = 50");
    ASSERT_NE(moth, nullptr);
    ASSERT_TRUE(moth->IsFrameMode());
    moth->FadeTo(0.0f, 1.0f);
    // 100 ms of a one-second fade: enough to leave 1, far from reaching 0.
    Frames(5);
    moth->StopAnimation();
    const float stopped = moth->GetAlpha();
    EXPECT_LT(stopped, 1.0f);
    Frames(5);
    EXPECT_FLOAT_EQ(moth->GetAlpha(), stopped) << "no ticks after the stop";
    // A new fade makes a new task.
    moth->FadeTo(1.0f, 0.1f);
    // 200 ms for a fade of 0.1 s, so the alpha has arrived if the ticks are running again.
    Frames(10);
    EXPECT_FLOAT_EQ(moth->GetAlpha(), 1.0f);
}

// The record carries the running morph as well as the state and the frame, so an item loaded from
// it finishes the fade in its own time. State 1, frame 1 and the target 0.25 all differ from what
// the copy starts with.
TEST_F(SaverItemsTest, ASplineItemSavedMidFadeResumesTheFadeAfterLoading)
{
    Saver::TGameItemEx* moth = SplineItem(mGame, "name = 'moth', image = 'anims/moth', state = 1");
    Saver::TGameItemEx* copy = SplineItem(mGame, "name = 'copy', image = 'anims/moth'");
    ASSERT_NE(moth, nullptr);
    ASSERT_NE(copy, nullptr);
    moth->SetFrame(1);
    moth->FadeTo(0.25f, 0.2f);
    // 80 ms of the 200 ms, so the fade is saved while it still runs.
    Frames(4);
    ASSERT_TRUE(moth->GetAlphaMorph().mActive);
    TBuffer record;
    moth->Serialize(record);
    // Writing leaves the position at the end; without going back to 0 there would be nothing to
    // read.
    record.SetPosition(0);
    ASSERT_TRUE(copy->Deserialize(record));
    // Nothing may be left over, since records can stand one behind another in a buffer and the
    // next reader starts where this one stops.
    EXPECT_EQ(record.GetBytesLeft(), 0);
    EXPECT_EQ(copy->GetState(), 1u);
    EXPECT_EQ(copy->GetFrame(), 1);
    const Saver::TAlphaMorph& restored = copy->GetAlphaMorph();
    EXPECT_TRUE(restored.mActive);
    EXPECT_FLOAT_EQ(restored.mElapsed, moth->GetAlphaMorph().mElapsed);
    EXPECT_FLOAT_EQ(restored.mDuration, 0.2f);
    EXPECT_FLOAT_EQ(restored.mStart, 1.0f);
    EXPECT_FLOAT_EQ(restored.mTarget, 0.25f) << "the whole target, not its first byte";
    // Both run on to the same end.
    Frames(12);
    EXPECT_FLOAT_EQ(copy->GetAlpha(), 0.25f);
    EXPECT_FLOAT_EQ(moth->GetAlpha(), 0.25f);
    EXPECT_FALSE(copy->GetAlphaMorph().mActive);
}

// A record cut short at any length must be refused before anything is taken from it. A complete
// record with a frame the item's texture lacks still loads, and only the frame is passed over.
TEST_F(SaverItemsTest, ASplineItemRefusesEveryShortRecordAndKeepsAFrameItLacks)
{
    Saver::TGameItemEx* moth = SplineItem(mGame, "name = 'moth', image = 'anims/moth', state = 1");
    Saver::TGameItemEx* copy = SplineItem(mGame, "name = 'copy', image = 'anims/moth', state = 2");
    ASSERT_NE(moth, nullptr);
    ASSERT_NE(copy, nullptr);
    moth->FadeTo(0.0f, 1.0f);
    TBuffer whole;
    moth->Serialize(whole);
    // The copy differs from the record in state (2 against 1) and has no morph running where the
    // record has one, so a partly applied prefix would show in the two checks after this.
    ASSERT_TRUE(EveryPrefixIsRefused(
        whole, [&](TBuffer& prefix) { return copy->Deserialize(prefix); }, "is short or damaged"));
    EXPECT_EQ(copy->GetState(), 2u);
    EXPECT_FALSE(copy->GetAlphaMorph().mActive);

    // The frame is the record's last int32 before the animating byte: 7 is past the two frames.
    TBuffer bad;
    std::vector<uint8_t> bytes(whole.GetData(), whole.GetData() + whole.GetSize());
    // The animating byte is the last one, so the frame takes the four bytes from size - 5 to size
    // - 2. The lowest comes first, and setting it to 7 turns frame 0 into frame 7.
    bytes[bytes.size() - 5] = 7;
    bad.Assign(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Frame 1 is neither the record's original frame nor the patched one, so finding it afterwards
    // proves the item kept its own.
    copy->SetFrame(1);
    WispTest::TLogCapture log;
    ASSERT_TRUE(copy->Deserialize(bad));
    EXPECT_EQ(copy->GetFrame(), 1);
    EXPECT_TRUE(log.Contains("has no frame 7"));
}

// The morph block follows the state word: elapsed, duration, the active byte and three unused
// ones, start and target. A value the saver could not have written is refused with one line and
// changes nothing, so a later save cannot keep it.
TEST_F(SaverItemsTest, ASplineItemRefusesAMorphValueItCouldNotHaveWritten)
{
    Saver::TGameItemEx* moth = SplineItem(mGame, "name = 'moth', image = 'anims/moth', state = 1");
    Saver::TGameItemEx* copy = SplineItem(mGame, "name = 'copy', image = 'anims/moth', state = 2");
    ASSERT_NE(moth, nullptr);
    ASSERT_NE(copy, nullptr);
    moth->FadeTo(0.0f, 1.0f);
    TBuffer whole;
    moth->Serialize(whole);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Each case overwrites bytes at an offset in a good record. The state word takes bytes 0 to 3,
    // so elapsed is at 4, duration at 8, the active byte at 12 with its padding up to 15, start at
    // 16 and target at 20. The animating byte is the record's last.
    const struct {
        const char* mField;
        int32_t mAt;
        std::vector<uint8_t> mBytes;
    } cases[] = {
        {"elapsed NaN", 4, FloatBytes(nan)},
        {"duration infinite", 8, FloatBytes(infinity)},
        {"active byte 2", 12, {2}},
        {"start alpha NaN", 16, FloatBytes(nan)},
        {"target alpha minus infinity", 20, FloatBytes(-infinity)},
        {"animating byte 7", whole.GetSize() - 1, {7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mField);
        // A fresh copy of the good record each time, so just one field is wrong and the refusal
        // can only come from that field.
        std::vector<uint8_t> bytes(whole.GetData(), whole.GetData() + whole.GetSize());
        std::copy(c.mBytes.begin(), c.mBytes.end(), bytes.begin() + c.mAt);
        TBuffer bad;
        bad.Assign(bytes.data(), static_cast<int32_t>(bytes.size()));
        // A value found nowhere in the record: the fade there runs from 1 to 0.
        copy->SetAlpha(0.75f);
        TLogCapture log;
        EXPECT_FALSE(copy->Deserialize(bad));
        EXPECT_EQ(log.Matching("is short or damaged").size(), 1u);
        EXPECT_EQ(copy->GetState(), 2u);
        EXPECT_FALSE(copy->GetAlphaMorph().mActive);
        // The frames give a morph that was taken over in spite of the refusal the chance to move
        // the alpha.
        Frames(2);
        EXPECT_FLOAT_EQ(copy->GetAlpha(), 0.75f);
    }
}

// The saver's hidden-object record has no window part; an earlier saver's, which began with the
// game's (colour and fade byte), still loads, and one whose colour is no number is refused: the
// scene restarts and the window's alpha stays as it is.
TEST_F(SaverItemsTest, HiddenObjectRecordsCarryNoWindowPartAndOlderOnesAreChecked)
{
    TISpyWindow* cellar = PreparedCellar(std::string(kJar) + ", GameItem { name = 'cup', x = 10, y = 10, w = 4, "
                                                               "h = 4, state = 1 }");
    ASSERT_NE(cellar, nullptr);
    ASSERT_GT(cellar->GetListCount(), 0);
    TBuffer record;
    cellar->Serialize(record);
    ASSERT_GE(record.GetSize(), 4);
    record.SetPosition(0);
    // The first four bytes are the found count, with no colour or fade byte before them.
    EXPECT_EQ(record.ReadInt(), cellar->GetFoundCount()) << "the record opens with the found count";

    const std::vector<uint8_t> current(record.GetData(), record.GetData() + record.GetSize());
    // Builds the older form by putting 17 bytes in front of today's record: four floats of colour
    // and one fade byte of 0. Only the alpha channel varies between the cases.
    auto older = [&current](float alpha) {
        std::vector<uint8_t> bytes;
        for (float channel : {1.0f, 1.0f, 1.0f, alpha}) {
            const std::vector<uint8_t> four = FloatBytes(channel);
            bytes.insert(bytes.end(), four.begin(), four.end());
        }
        bytes.push_back(0);
        bytes.insert(bytes.end(), current.begin(), current.end());
        return bytes;
    };
    const TString listed = cellar->GetListed(0)->GetName();
    const struct {
        const char* mLabel;
        std::vector<uint8_t> mBytes;
        bool mLoads;
    } cases[] = {
        {"the saver's record", current, true},
        {"an earlier saver's record", older(0.5f), true},
        {"an earlier record with a colour that is no number", older(std::numeric_limits<float>::quiet_NaN()), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mLabel);
        // Set again for each case. The older record holds an alpha of 0.5, yet the window must
        // still be at 1 after loading it: the old window part is read and checked but not applied.
        cellar->SetAlpha(1.0f);
        TBuffer in;
        in.Assign(c.mBytes.data(), static_cast<int32_t>(c.mBytes.size()));
        TLogCapture log;
        EXPECT_EQ(cellar->Deserialize(in), c.mLoads);
        // A refusal is logged exactly once and a successful load logs no such line.
        EXPECT_EQ(log.Matching("short or damaged").size(), c.mLoads ? 0u : 1u);
        EXPECT_FLOAT_EQ(cellar->GetAlpha(), 1.0f);
        if (c.mLoads) {
            // For the older record this shows that its 17 extra bytes were consumed along with the
            // rest.
            EXPECT_EQ(in.GetBytesLeft(), 0);
            ASSERT_GT(cellar->GetListCount(), 0);
            EXPECT_EQ(cellar->GetListed(0)->GetName(), listed);
        }
    }
}

// With blend = 0 the cellar keeps the press and release from the window under it; with blend = 1
// both reach that window.
TEST_F(SaverItemsTest, BlendedHiddenObjectWindowLetsPressAndReleaseThrough)
{
    for (int blend : {0, 1}) {
        SCOPED_TRACE(blend);
        // Made before the cellar, so the cellar lies over it. It accepts press and release, so if
        // either is missing from the journal the cellar stopped it.
        TProbeWindow* below = Make("below", TRect(0, 0, 100, 100), mGame);
        below->mTakeDown = true;
        below->mTakeUp = true;
        TWindow* cellar = MakeDialogUnder(
            mGame, "ISpyWindow { name = 'Cellar', enabled = true, w = 200, h = 200, blend = " + std::to_string(blend) +
                       " }");
        ASSERT_NE(cellar, nullptr);
        mJournal.clear();
        // The mouse is moved to the spot before it is pressed there, as it would be in use.
        Event(kEventMouseMove, 50, 50);
        Event(kEventButtonDown, 50, 50);
        Event(kEventLeftButtonUp, 50, 50);
        std::string journal;
        // Journal lines continue with details after a blank. Only the part before it, such as
        // "below:down", is kept, and a line without a blank is kept whole.
        for (const std::string& line : mJournal)
            journal += line.substr(0, line.find(' ')) + ";";
        EXPECT_EQ(journal.find("below:down") != std::string::npos, blend != 0) << journal;
        EXPECT_EQ(journal.find("below:up") != std::string::npos, blend != 0) << journal;
        mManager->SafeDestroyWindow(cellar);
        mManager->SafeDestroyWindow(below);
        // The frame completes the removal, so the next blend value starts without this round's
        // windows.
        Frame();
    }
}

TEST_F(SaverItemsTest, TheHudEffectStartsTenAboveTheItemsCentre)
{
    TFxEmitter* spark = HudEffect();
    ASSERT_NE(spark, nullptr);
    TISpyWindow* cellar = PreparedCellar(kJar);
    ASSERT_NE(cellar, nullptr);
    ASSERT_EQ(cellar->GetHudEffect(0), spark);
    TGameItem* jar = AsGameItem(cellar->FindByName("jar"));
    ASSERT_NE(jar, nullptr);
    cellar->MoveHudEffect(jar);
    // The jar is 40 x 30 at (100, 200). Its centre is 100 + 20 = 120 across and 200 + 15 = 215
    // down, and ten above that is 205. Entries 6 and 7 of the matrix hold the x and y translation.
    EXPECT_FLOAT_EQ(spark->GetTransform().mMatrix.m[6], 120.0f);
    EXPECT_FLOAT_EQ(spark->GetTransform().mMatrix.m[7], 205.0f);
}

// With more candidates than the fill can hold, only the first fifty can be listed and the rest are
// reported as left out. 60 items make the excess 10, the number in the log line.
TEST_F(SaverItemsTest, AListFillDrawsFromTheFirstFiftyCandidates)
{
    std::string children;
    for (int i = 0; i < 60; ++i)
        children += "GameItem { name = 'it_" + std::to_string(i) + "', x = " + std::to_string(i * 10) +
            ", y = 10, w = 8, h = 8, image = 'images/box.png', state = 1 }, ";
    TLogCapture log;
    TISpyWindow* cellar = PreparedCellar(children);
    ASSERT_NE(cellar, nullptr);
    // The candidates in the order the fill meets them; the window may hold other items too.
    std::vector<TGameItem*> candidates;
    for (TGameItem* item : cellar->GetAvailableItems()) {
        if (item->GetName().View().starts_with("it_"))
            candidates.push_back(item);
    }
    ASSERT_EQ(candidates.size(), 60u);
    ASSERT_EQ(cellar->GetListCount(), TISpyWindow::kMaxListed);
    for (int32_t position = 0; position < cellar->GetListCount(); ++position) {
        // A listed item that is not among the candidates gives the end, whose distance is 60, so
        // it fails the check below as well.
        const auto at = std::find(candidates.begin(), candidates.end(), cellar->GetListed(position));
        EXPECT_LT(at - candidates.begin(), 50) << position;
    }
    EXPECT_TRUE(log.Contains("Cellar has more than 50 candidates; 10 are left out."));
}

Saver::TGameItem* SceneItem(TWindow* item)
{
    // Null for an item that is not the saver's class and for a null window, so one assertion on
    // the result covers both.
    return dynamic_cast<Saver::TGameItem*>(item);
}

// Two items with the same picture share one texture in their scene's map. The union name falls
// back to the item's own name when the description gives none.
TEST_F(SaverItemsTest, SceneItemsReadTheirUnionNameAndTakePicturesFromTheScenesMap)
{
    auto* well = AsImageWindow(MakeDialogUnder(mGame, "ImageWindow { name = 'Well', x = 0, y = 0 }"));
    ASSERT_NE(well, nullptr);
    const size_t before = well->GetDialogAssetMap().GetSize();
    Saver::TGameItem* bucket = SceneItem(MakeItemUnder(well, "name = 'bucket', x = 0, y = 0, image = 'images/box.png'"));
    Saver::TGameItem* rope =
        SceneItem(MakeItemUnder(well, "name = 'rope', unionName = 'gear', x = 0, y = 0, image = 'images/box.png'"));
    ASSERT_NE(bucket, nullptr);
    ASSERT_NE(rope, nullptr);
    // Loaded explicitly so that the checks do not depend on when an item would load its picture by
    // itself.
    bucket->LoadImage();
    rope->LoadImage();
    EXPECT_NE(bucket->GetImageTexture(), nullptr);
    EXPECT_EQ(bucket->GetImageTexture(), rope->GetImageTexture());
    EXPECT_EQ(well->GetDialogAssetMap().GetSize(), before + 1);
    EXPECT_EQ(bucket->GetUnionName(), TString("bucket"));
    Saver::TGameItem* forced = SceneItem(MakeItemUnder(well, "name = 'ForcedFadeScreen', x = 0, y = 0"));
    ASSERT_NE(forced, nullptr);
    EXPECT_EQ(forced->GetOwnTimer(), nullptr) << "no clock of its own";
    EXPECT_EQ(rope->GetUnionName(), TString("gear"));
    // An item without a picture (a search restarting puts every item's picture back) asks the
    // scene's map for none.
    TLogCapture log;
    forced->RestoreImage();
    EXPECT_EQ(forced->GetImageTexture(), nullptr);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{});
    EXPECT_EQ(well->GetDialogAssetMap().GetSize(), before + 1);
}

// A fade screen blocks input by its alpha: at 1 the press stops at it, at 0 the window below gets
// it. This holds for both of the names tried.
TEST_F(SaverItemsTest, AFadeScreenSwallowsClicksOnlyAboveAlphaZero)
{
    for (const auto& [name, alpha] : {std::pair{"FadeScreen", 1.0f}, std::pair{"FadeScreen", 0.0f},
                                      std::pair{"ForcedFadeScreen", 1.0f}, std::pair{"ForcedFadeScreen", 0.0f}}) {
        SCOPED_TRACE(name);
        SCOPED_TRACE(alpha);
        TProbeWindow* below = Make("below", TRect(0, 0, 100, 100), mGame);
        below->mTakeDown = true;
        Saver::TGameItem* screen = SceneItem(
            MakeItemUnder(mGame, std::string("name = '") + name + "', x = 0, y = 0, w = 200, h = 200"));
        ASSERT_NE(screen, nullptr);
        screen->SetAlpha(alpha);
        // The item's own answer is checked as well as the route of the click, as the two must
        // agree.
        EXPECT_EQ(screen->IsInputBlocked(), alpha != 0.0f);
        mJournal.clear();
        Event(kEventMouseMove, 50, 50);
        Event(kEventButtonDown, 50, 50);
        std::string journal;
        for (const std::string& line : mJournal)
            journal += line + ";";
        EXPECT_EQ(journal.find("below:down") != std::string::npos, alpha == 0.0f) << journal;
        mManager->SafeDestroyWindow(screen);
        mManager->SafeDestroyWindow(below);
        Frame();
    }
    // The capture blocks any item.
    Saver::TGameItem* cup = SceneItem(MakeItemUnder(mGame, "name = 'cup', x = 0, y = 0, w = 20, h = 20"));
    ASSERT_NE(cup, nullptr);
    EXPECT_FALSE(cup->IsInputBlocked());
    // Set by hand and put back at once. The cup was not blocked before, so the capture alone makes
    // the difference.
    gScreenMouseCaptured = true;
    EXPECT_TRUE(cup->IsInputBlocked());
    gScreenMouseCaptured = false;
}

TEST_F(SaverItemsTest, TheInventoryAnswersToGameInventoryWhateverItsDescriptionSays)
{
    // The fixture does not register this type, so the test adds it.
    RegisterProgramWindowTypes(*mManager, {"GameInventory"});
    TWindow* bar = MakeDialogUnder(mGame, "GameInventory { name = 'bar', x = 100, y = 600, w = 700, h = 100 }");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetName(), TString("GameInventory"));
    EXPECT_EQ(mGame->FindByName("GameInventory"), bar);
    // The name from the description is replaced, not kept beside the fixed one.
    EXPECT_EQ(mGame->FindByName("bar"), nullptr);
}

TEST_F(SaverItemsTest, SceneItemsMorphTheirAlphaAndHideAtZero)
{
    Saver::TGameItem* cup = SceneItem(MakeItemUnder(mGame, "name = 'cup', x = 0, y = 0, w = 20, h = 20"));
    Saver::TGameItem* jug = SceneItem(MakeItemUnder(mGame, "name = 'jug', x = 0, y = 0, w = 20, h = 20, state = 4"));
    ASSERT_NE(cup, nullptr);
    ASSERT_NE(jug, nullptr);
    // Cleared by hand, so that the check after FadeTo proves the fade itself shows the window.
    jug->ModifyFlags(TWindow::kFlagVisible, false);
    cup->FadeTo(0.0f, 0.2f);
    jug->FadeTo(1.0f, 0.2f);
    EXPECT_TRUE(jug->HasFlags(TWindow::kFlagVisible)) << "shown at once, from 0";
    EXPECT_FLOAT_EQ(jug->GetAlpha(), 0.0f);
    // The same target again does not restart it.
    Frames(5);
    // Halfway: 5 frames are 100 ms of the 200 ms.
    const float mid = cup->GetAlpha();
    cup->FadeTo(0.0f, 0.2f);
    // A restarted fade would begin from the present alpha, about 0.5, and would take its full time
    // again. A start still at 1 shows that the second call left the running fade alone.
    EXPECT_FLOAT_EQ(cup->GetAlphaMorph().mStart, 1.0f);
    EXPECT_GT(mid, 0.05f);
    EXPECT_LT(mid, 0.95f);
    EXPECT_NEAR(mid + jug->GetAlpha(), 1.0f, 1e-5f);
    Frames(10);
    EXPECT_FLOAT_EQ(cup->GetAlpha(), 0.0f);
    EXPECT_TRUE(cup->HasState(itHidden));
    EXPECT_FALSE(cup->HasFlags(TWindow::kFlagVisible));
    EXPECT_FLOAT_EQ(jug->GetAlpha(), 1.0f);
    EXPECT_FALSE(jug->HasState(itHidden));
    // The finished fade must not leave anything counted as running on the item.
    EXPECT_EQ(cup->GetRunningCount(), 0);

    // Time 0 (or below) ends at once.
    for (float seconds : {0.0f, -1.0f}) {
        // The jug is fully shown at the start of each round, and the second call puts it back to 1
        // for the next.
        jug->FadeTo(0.0f, seconds);
        EXPECT_TRUE(jug->HasState(itHidden)) << seconds;
        EXPECT_FALSE(jug->HasFlags(TWindow::kFlagVisible)) << seconds;
        EXPECT_FALSE(jug->GetAlphaMorph().mActive) << seconds;
        jug->FadeTo(1.0f, 0.0f);
        EXPECT_FLOAT_EQ(jug->GetAlpha(), 1.0f) << seconds;
    }
}

TEST_F(SaverItemsTest, AFoundItemMovesTheHudEffectAsItsFadeStarts)
{
    TFxEmitter* spark = HudEffect();
    ASSERT_NE(spark, nullptr);
    TISpyWindow* cellar = PreparedCellar(kJar);
    ASSERT_NE(cellar, nullptr);
    Saver::TGameItem* jar = SceneItem(cellar->FindByName("jar"));
    ASSERT_NE(jar, nullptr);
    // This state marks the jar as a found item; its fade then also moves the window's effect.
    jar->SetState(itIspyEliminate, 1);
    jar->FadeTo(0.0f, 0.2f);
    // FadeTo only sets the fade up. The effect moves with the fade's first step, which comes in
    // the frames that follow.
    EXPECT_EQ(cellar->GetNextEffect(), 0) << "not before the first step";
    Frame();
    Frame();
    EXPECT_EQ(cellar->GetNextEffect(), 1);
    EXPECT_FLOAT_EQ(spark->GetTransform().mMatrix.m[7], 205.0f);
}

TEST_F(SaverItemsTest, AFoundItemRewardsAsItsFadeStartsAndSwooshesOffWithNoSecondReward)
{
    for (const char* name : {"audio/common/reward.ogg", "audio/common/item_swoosh1.ogg", "audio/common/item_swoosh2.ogg"})
        WriteAsset(name, OggToneFile(3.0));
    TISpyWindow* cellar = PreparedCellar(kJar);
    ASSERT_NE(cellar, nullptr);
    Saver::TGameItem* jar = SceneItem(cellar->FindByName("jar"));
    ASSERT_NE(jar, nullptr);
    // The sounds in the order they start.
    std::vector<std::string> heard;
    // Holding the pointers keeps finished instances alive, so a new one cannot reuse an old
    // address and be mistaken for one already heard.
    std::vector<std::shared_ptr<TSoundInstance>> seen;
    auto listen = [&] {
        // Called after each frame, it notes only instances not seen before. One that has no sound
        // yet is not remembered, so it can still be picked up on a later frame.
        for (const std::shared_ptr<TSoundInstance>& instance : TSoundManager::Instance()->GetPlayingInstances()) {
            if (std::find(seen.begin(), seen.end(), instance) != seen.end() || !instance->GetSound())
                continue;
            seen.push_back(instance);
            heard.push_back(instance->GetSound()->GetName().CStr());
        }
    };
    // The same seed is used twice: once to draw the swoosh variant here, and again so that the
    // item draws the same number. This works only while the variant is the first draw the item
    // makes from the sound generator, and over the same range of 1 to 2.
    SeedSoundRandom(7);
    const int variant = MtRandomRange(SoundRandom(), 1, 2);
    SeedSoundRandom(7);
    jar->SetState(itIspyEliminate, 1);
    jar->FadeTo(0.0f, 0.2f);
    jar->BeginISpyFlight(0.1f);
    // Runs until neither the flight nor the move is active. The limit of 200 frames, 4 s, keeps a
    // flight that never ends from hanging the test.
    for (int i = 0; i < 200 && (jar->GetFoundFlight().mActive || jar->GetMove().mActive); ++i) {
        Frame(20);
        listen();
    }
    EXPECT_FALSE(jar->GetMove().mActive) << "the flight ended";
    // Exactly two sounds: the reward as the fade starts and one swoosh for the flight. A second
    // reward would make it three.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_NE(heard[0].find("audio/common/reward.ogg"), std::string::npos) << heard[0];
    EXPECT_NE(heard[1].find("audio/common/item_swoosh" + std::to_string(variant) + ".ogg"), std::string::npos)
        << heard[1];
}

TEST_F(SaverItemsTest, OnMouseMoveIsTextRunBeforeTheHoverAndAHeldItemDragsAfterBoth)
{
    Saver::TGameItem* cup = SceneItem(MakeItemUnder(
        mGame, "name = 'cup', x = 0, y = 0, w = 40, h = 40, state = 1, "
               "OnMouseMove = \"table.insert(trace, 'move ' .. thisItem .. ' ' .. PosX .. ',' .. PosY)\", "
               "OnMouseEnter = \"table.insert(trace, 'enter')\""));
    ASSERT_NE(cup, nullptr);
    // The item's texts append to this table, so it has to exist before the first mouse event.
    EXPECT_EQ(Eval("trace = {}"), "");
    Event(kEventMouseMove, 12, 7);
    EXPECT_EQ(TakeTrace(";"), "move cup 12,7;enter");
    // A held item still runs its text and its hover (left outside it, entered again); outside it
    // nothing runs and it stays put.
    mGame->SetCapturedItem(cup);
    // Remembered to show that a held item does not follow a mouse that is outside it.
    const TRect before = cup->GetRect();
    Event(kEventMouseMove, 300, 300);
    EXPECT_EQ(TakeTrace(";"), "");
    EXPECT_EQ(cup->GetRect(), before);
    Event(kEventMouseMove, 14, 9);
    EXPECT_EQ(TakeTrace(";"), "move cup 14,9;enter");
    mGame->SetCapturedItem(nullptr);
    // Without a text the item reports nothing run.
    Saver::TGameItem* jug = SceneItem(MakeItemUnder(mGame, "name = 'jug', x = 0, y = 0, w = 20, h = 20"));
    ASSERT_NE(jug, nullptr);
    EXPECT_FALSE(jug->CallOnMouseMove(TPoint(1, 1)));
}

TEST_F(SaverItemsTest, ItemsOutsideTheirSceneLoadTheirPicturesWhenFirstDrawn)
{
    // At x = -50 the item begins left of its scene, so making it does not load the picture; the
    // first draw does.
    Saver::TGameItem* far =
        SceneItem(MakeItemUnder(mGame, "name = 'far', x = -50, y = 10, image = 'images/box.png'"));
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->GetImageTexture(), nullptr);
    far->Draw();
    EXPECT_NE(far->GetImageTexture(), nullptr);
}

TEST_F(SaverItemsTest, FrameAnimationsComeFromTheScenesMap)
{
    auto* well = AsImageWindow(MakeDialogUnder(mGame, "ImageWindow { name = 'Well', x = 0, y = 0 }"));
    ASSERT_NE(well, nullptr);
    Saver::TGameItem* moth = SceneItem(MakeItemUnder(well, "name = 'moth', x = 0, y = 0, w = 8, h = 8"));
    ASSERT_NE(moth, nullptr);
    const size_t wellBefore = well->GetDialogAssetMap().GetSize();
    const size_t gameBefore = mGame->GetAssetMap().GetSize();
    // The well lies under the game window, yet only the well's map may grow: the animation is
    // looked up in the nearest scene, as pictures are.
    ASSERT_TRUE(moth->SetAnimation("anims/moth", 0, true, "main"));
    EXPECT_EQ(well->GetDialogAssetMap().GetSize(), wellBefore + 1);
    EXPECT_EQ(mGame->GetAssetMap().GetSize(), gameBefore);
    EXPECT_EQ(moth->GetSprite()->GetAnimatedTexture(), well->GetDialogAssetMap().GetAnimatedTexture("anims/moth"));
}

TEST_F(SaverItemsTest, SparklesLeaveTheWholeScreenAsClipAndViewportInPlaceOfTheTops)
{
    WriteAsset("fx/sparkling.lua", "n = 0");
    // The three state bits together make the item one that draws sparkles.
    Saver::TGameItem* key =
        SceneItem(MakeItemUnder(mGame, "name = 'key', x = 5, y = 5, w = 10, h = 10, state = " +
                                           std::to_string(itAvailable | itTrigger | itIspyEffect)));
    ASSERT_NE(key, nullptr);
    TRenderer* renderer = TRenderer::Instance();
    // Two different rectangles are put on the clip stack, so that what a single pop uncovers tells
    // a replaced top from a pushed one.
    const TRect outer(0, 0, 64, 48);
    renderer->SetClipRect(outer);
    renderer->PushClipRect(TRect(10, 10, 20, 20));
    key->DrawSparkles();
    EXPECT_EQ(renderer->GetClipRect(), TRect(0, 0, 1024, 768));
    // Had DrawSparkles pushed the whole screen, this pop would uncover the 10, 10, 20, 20
    // rectangle instead of the outer one.
    renderer->PopClipRect();
    EXPECT_EQ(renderer->GetClipRect(), outer) << "the top was replaced, not pushed";
}

// When the spline reaches its end, the rest of that tick depends on whether an alpha morph is
// running. Without one the colour morph does not step; with one it does.
TEST_F(SaverItemsTest, TheTickThatEndsASplineSkipsTheColourMorphUnlessAnAlphaMorphRuns)
{
    // A straight path along x over 2 s.
    WriteAsset("splines/line.xml",
               "<Spline><AnchorPoint x=\"0\" y=\"0\"/><MoveType type=\"Default\"/><SplineLenght value=\"300\"/>"
               "<MaxTime value=\"2\"/><Basepoints>"
               "<Point x=\"0\" y=\"0\" vx1=\"100\" vy1=\"0\" Speed=\"100\" Time=\"0\"/>"
               "<Point x=\"300\" y=\"0\" vx1=\"200\" vy1=\"0\" Time=\"2\"/></Basepoints></Spline>");
    for (bool fading : {false, true}) {
        SCOPED_TRACE(fading);
        Saver::TGameItemEx* moth = SplineItem(mGame, "name = 'moth', spline = 'line.xml'");
        ASSERT_NE(moth, nullptr);
        moth->StartSplineMotion();
        // 0.05 s before the end of the 2 s path, so the single tick of 0.1 s below passes the end.
        moth->SetSplineTime(1.95f);
        // White to black over one second. One step of 0.1 s is enough to bring red below 1, which
        // is how the check sees whether the morph moved.
        moth->StartColorMorph(1.0f, TColor(1.0f, 1.0f, 1.0f, 1.0f), TColor(0.0f, 0.0f, 0.0f, 1.0f));
        if (fading)
            moth->FadeTo(0.5f, 1.0f);
        mGame->SetFrameDelta(0.1f);
        // Animate is called directly, not through a frame, so exactly one tick is tested, with the
        // delta just set.
        moth->Animate();
        EXPECT_FALSE(moth->IsSplineMoving());
        EXPECT_EQ(moth->GetX(), 300.0f) << "the final place is applied";
        EXPECT_EQ(moth->GetColor().r < 1.0f, fading) << "the colour morph steps only beside an alpha morph";
        mManager->SafeDestroyWindow(moth);
        Frame();
    }
}

// A scene item's record ends in a byte saying whether a model part follows. An image item has to
// read past such a part, or the next record in the buffer would be read from the wrong place.
TEST_F(SaverItemsTest, SceneItemRecordsRoundTripAndStayAlignedBehindAModelPart)
{
    Saver::TGameItem* jar = SceneItem(MakeItemUnder(
        mGame, "name = 'jar', x = 10, y = 10, image = 'images/box.png', state = 1, maxcount = 3, count = 2, "
               "animation = 'anims/moth', looped = false, start = false, morphTime = 40"));
    Saver::TGameItem* copy = SceneItem(MakeItemUnder(mGame, "name = 'copy', x = 10, y = 10, image = 'images/box.png'"));
    Saver::TGameItem* plain = SceneItem(MakeItemUnder(mGame, "name = 'plain', x = 10, y = 10, image = 'images/box.png'"));
    ASSERT_NE(jar, nullptr);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(plain, nullptr);
    jar->SetAngle(0.5f);
    jar->SetOrigin(3.0f, 4.0f);
    jar->SetFlipV(true);
    jar->SetMorphClock(1.25f);
    // Written by the second record only. The 7 arrives in the other item only if reading starts
    // exactly where that record does.
    plain->SetUseCount(7);

    // A model part (clock 400 ms, paused, "swing", second half and loop) behind the jar's record,
    // then the plain item's record: an image item reads past the model part.
    TBuffer record;
    jar->Serialize(record);
    ASSERT_EQ(record.GetData()[record.GetSize() - 1], 0);
    // Goes back onto the closing 0 and overwrites it with 1, which announces the model part
    // written next.
    record.SetPosition(record.GetSize() - 1);
    record.WriteChar(1);
    record.WriteInt(400);
    record.WriteChar(1);
    record.WriteString("swing");
    record.WriteChar(1);
    record.WriteChar(1);
    plain->Serialize(record);
    record.SetPosition(0);

    Saver::TGameItem* other = SceneItem(MakeItemUnder(mGame, "name = 'other', x = 10, y = 10, image = 'images/box.png'"));
    ASSERT_NE(other, nullptr);
    // Two loads in a row from one buffer, with no repositioning between them, so the second
    // depends on the first having stopped in the right place.
    ASSERT_TRUE(copy->Deserialize(record));
    ASSERT_TRUE(other->Deserialize(record));
    EXPECT_EQ(record.GetBytesLeft(), 0);
    EXPECT_EQ(copy->GetState(), jar->GetState());
    EXPECT_TRUE(copy->HasState(itAvailable));
    EXPECT_EQ(copy->GetCount(), 2);
    EXPECT_EQ(copy->GetMaxCount(), 3);
    EXPECT_EQ(copy->GetAnimationName(), TString("anims/moth"));
    EXPECT_FALSE(copy->GetAnimationStart());
    EXPECT_FALSE(copy->IsAnimationLooped());
    EXPECT_EQ(copy->GetAnimationMorphTime(), 40);
    EXPECT_FLOAT_EQ(copy->GetMorphClock(), 1.25f);
    EXPECT_FLOAT_EQ(copy->GetAngle(), 0.5f);
    EXPECT_FLOAT_EQ(copy->GetOrigin().x, 3.0f);
    EXPECT_TRUE(copy->GetFlipV());
    EXPECT_FALSE(copy->GetFlipH());
    EXPECT_EQ(other->GetUseCount(), 7);

    // Every prefix is refused and leaves the item as it was.
    TBuffer whole;
    jar->Serialize(whole);
    Saver::TGameItem* probe = SceneItem(MakeItemUnder(mGame, "name = 'probe', x = 10, y = 10, state = 2"));
    ASSERT_NE(probe, nullptr);
    ASSERT_TRUE(EveryPrefixIsRefused(
        whole, [&](TBuffer& prefix) { return probe->Deserialize(prefix); }, "is short or damaged"));
    // State 2 and the empty animation name are the probe's own; the record holds state 1 and
    // "anims/moth".
    EXPECT_EQ(probe->GetState(), 2u);
    EXPECT_TRUE(probe->GetAnimationName().IsEmpty());
}

// Adds nothing to the fixture; it groups the tests that go through the Lua calls AppearItem,
// DisappearItem and MorphAlpha.
class SaverAppearTest : public SaverItemsTest {};

// Appearing an item in a hidden-object window also makes it one of that window's candidates, and a
// repeated call must not enter it twice.
TEST_F(SaverAppearTest, AHiddenItemOfAHiddenObjectWindowJoinsItsCandidatesBeforeFadingIn)
{
    TISpyWindow* cellar = PreparedCellar(
        "GameItem { name = 'cup', x = 10, y = 10, w = 20, h = 20, image = 'images/box.png', state = 1 }");
    ASSERT_NE(cellar, nullptr);
    // Made by a script after the scene was prepared, hidden: no candidate yet.
    TGameItem* jar = MakeItemUnder(cellar, "name = 'jar', x = 40, y = 10, w = 20, h = 20, image = 'images/box.png', "
                                           "state = 5");
    ASSERT_NE(jar, nullptr);
    ASSERT_TRUE(jar->HasState(itHidden));
    ASSERT_FALSE(cellar->IsAvailable(jar));
    // Counted once the jar exists but before it appears, so the growth by one is due to the call
    // alone.
    const size_t before = cellar->GetAvailableItems().size();
    EXPECT_EQ(Eval("AppearItem('jar', 0)"), "");
    EXPECT_TRUE(cellar->IsAvailable(jar));
    EXPECT_FALSE(jar->HasState(itHidden));
    EXPECT_EQ(cellar->GetAvailableItems().size(), before + 1);
    EXPECT_EQ(Eval("AppearItem('jar', 0)"), "");
    EXPECT_EQ(cellar->GetAvailableItems().size(), before + 1) << "once";
}

// The walk looks for every window of the name. A faded spline item ends the search below it, while
// a plain window, which has no fade of its own here, is searched further even when its name
// matches.
TEST_F(SaverAppearTest, AFadedWindowIsNotDescendedIntoAnyOtherIs)
{
    // Inside a faded spline item and inside a plain window, an item of the same name.
    TWindow* shelf = MakeDialogUnder(mGame, "Window { name = 'lamp', x = 0, y = 0, w = 100, h = 100 }");
    ASSERT_NE(shelf, nullptr);
    TGameItem* lamp = MakeItemUnder(shelf, "name = 'lamp', x = 0, y = 0, w = 10, h = 10, image = 'images/box.png'");
    ASSERT_NE(lamp, nullptr);
    Saver::TGameItemEx* moth = SplineItem(mGame, "name = 'moth', image = 'anims/moth'");
    ASSERT_NE(moth, nullptr);
    TGameItem* inner = MakeItemUnder(moth, "name = 'moth', x = 0, y = 0, w = 10, h = 10, image = 'images/box.png'");
    ASSERT_NE(inner, nullptr);

    EXPECT_EQ(Eval("DisappearItem('lamp', 0) DisappearItem('moth', 0)"), "");
    EXPECT_TRUE(lamp->HasState(itHidden)) << "below a plain window of the name";
    EXPECT_TRUE(moth->HasState(itHidden));
    EXPECT_FALSE(inner->HasState(itHidden)) << "below a faded spline item";
}

TEST_F(SaverAppearTest, DialogsShowOverTheDurationAndMorphToZeroHides)
{
    auto* well = AsImageWindow(MakeDialogUnder(mGame, "ImageWindow { name = 'Well', x = 0, y = 0, w = 10, h = 10 }"));
    ASSERT_NE(well, nullptr);
    // The cases run in order on the same window, so the third has to bring back what the second
    // hid, and the last hides it again.
    const struct {
        const char* mCall;
        bool mShown;
    } cases[] = {{"AppearItem('Well', 0.5)", true}, {"MorphAlpha('Well', 0, 0.5)", false},
                 {"MorphAlpha('Well', 0.3, 0.5)", true}, {"DisappearItem('Well', 0.5)", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mCall);
        EXPECT_EQ(Eval(c.mCall), "");
        EXPECT_FLOAT_EQ(well->GetShowTime(), 0.5f);
        // 800 ms, past the half second each call asks for, so the window has settled.
        Frames(40);
        EXPECT_EQ(well->HasFlags(TWindow::kFlagVisible), c.mShown);
    }
}

} // namespace
