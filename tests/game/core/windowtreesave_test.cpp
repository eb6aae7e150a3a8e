// Window-tree saves: the state record, the tree block's bytes and order, a scene saved and laid
// back over its fresh content, refused versions and short blocks, the scenes-common block and the
// map record, and the scope that points the save in progress at its buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/gui/ttext.h"
#include "core/gui/twindowmanager.h"
#include "game/app/gamemain.h"
#include "game/core/tgame.h"
#include "game/core/windowtreesave.h"
#include "game/scene/inventoryrecord.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "game/scene/tispywindow.h"
#include "tests/support/gamesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/progresssupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;

namespace {

using WispTest::AppendText;
using WispTest::AppendWord;
using WispTest::WrittenBytes;

// The names of a tree block's states, in block order.
std::vector<std::string> BlockNames(const TBuffer& written, bool rootVisible)
{
    // The written buffer stands at its end, so its position is the length of the block. Reading
    // from a second buffer leaves the caller's buffer and position alone.
    TBuffer buffer;
    buffer.Assign(written.GetData(), written.GetPosition());
    std::vector<std::string> names;
    // A wrong version comes back as a list of one odd name, so the caller's comparison fails with
    // a readable message.
    if (buffer.ReadInt() != kWindowTreeVersion)
        return {"bad version"};
    // The visible byte lies between version and count only if the writer was asked for it. Left
    // unread in the bytes 1, 4, 0, 0, 0, it would turn the count 4 into 1 + 4 * 256 = 1025.
    if (rootVisible)
        buffer.ReadChar();
    const int32_t count = buffer.ReadInt();
    // The error check stops the loop when the block runs short, whatever count it claims.
    for (int32_t i = 0; i < count && !buffer.HasError(); ++i) {
        TWinState state;
        state.Deserialize(buffer);
        names.push_back(state.mName.CStr());
    }
    return names;
}

// The record is checked against bytes put together by hand, not only by a round trip: a round trip
// would still pass if writer and reader changed their order together, while older saves would no
// longer load.
TEST(WinStateTest, RecordBytesAreNameIdFlagsPositionAndNestedData)
{
    TWinState state;
    state.mName = "ab";
    // Sixteen different values, 1 to 16, make a swapped or shifted digest byte show up.
    for (int i = 0; i < 16; ++i)
        state.mId.mDigest[i] = static_cast<uint8_t>(i + 1);
    state.mId.mValid = true;
    state.mVisible = false;
    state.mInInventory = true;
    state.mLeft = 3;
    state.mTop = -1;
    TBuffer plain;
    state.Serialize(plain);
    // The same state is written before and after it gets nested data, so the two records may
    // differ only in their tail: a single 0, or a 1 followed by the length 4 and the integer 7.
    state.CreateDataBuffer().WriteInt(7);
    TBuffer withData;
    state.Serialize(withData);

    std::vector<uint8_t> expected;
    AppendText(expected, "ab");
    for (int i = 0; i < 16; ++i)
        expected.push_back(static_cast<uint8_t>(i + 1));
    // The three bytes are the id's valid mark, then visible, then in inventory. The values 1, 0, 1
    // match the state set above; swapping visible with either neighbour would change them.
    expected.insert(expected.end(), {1, 0, 1});
    AppendWord(expected, 3);
    AppendWord(expected, -1);
    // The copy is taken before either tail is added, so both expectations share the same head.
    std::vector<uint8_t> expectedPlain = expected;
    expectedPlain.push_back(0);
    expected.push_back(1);
    AppendWord(expected, 4);
    AppendWord(expected, 7);
    EXPECT_EQ(WrittenBytes(plain), expectedPlain);
    EXPECT_EQ(WrittenBytes(withData), expected);

    TWinState read;
    TBuffer in;
    in.Assign(withData.GetData(), withData.GetPosition());
    ASSERT_TRUE(read.Deserialize(in));
    EXPECT_EQ(std::string(read.mName.CStr()), "ab");
    EXPECT_TRUE(read.mId.Matches(state.mId));
    EXPECT_FALSE(read.mVisible);
    EXPECT_TRUE(read.mInInventory);
    EXPECT_EQ(read.mTop, -1);
    ASSERT_NE(read.mData, nullptr);
    // The nested buffer is rewound first, so the check does not depend on where reading the record
    // left its position.
    read.mData->SetPosition(0);
    EXPECT_EQ(read.mData->ReadInt(), 7);
}

// Scripts may place a window anywhere: what is written is what the reader takes, clamped to the
// bound on either side, for the window states and for the inventory's items text alike.
TEST(SavedBoundTest, PositionsPastTheBoundAreWrittenAtItAndReadBack)
{
    struct Case {
        int32_t value;
        int32_t read;
    };
    const int32_t bound = kMaxSavedWindowOffset;
    // Both bounds pass unchanged, one step past either falls back to it, and the 32-bit extremes
    // do the same. INT32_MIN matters on its own: it has no positive counterpart in 32 bits, so a
    // clamp that negates the value first would go wrong.
    const Case cases[] = {
        {bound, bound}, {-bound, -bound}, {bound + 1, bound}, {-bound - 1, -bound},
        {INT32_MAX, bound}, {INT32_MIN, -bound}, {0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TWinState state;
        state.mName = "coin";
        state.mLeft = c.value;
        state.mTop = c.value;
        TBuffer out;
        state.Serialize(out);
        TBuffer in;
        in.Assign(out.GetData(), out.GetPosition());
        TWinState read;
        ASSERT_TRUE(read.Deserialize(in));
        EXPECT_EQ(read.mLeft, c.read);
        EXPECT_EQ(read.mTop, c.read);

        // The items text gets the same value for its size as for its position. A negative width is
        // therefore held at the negative bound too, not raised to zero.
        TSavedItem item;
        item.mName = "coin";
        item.mX = c.value;
        item.mY = c.value;
        item.mWidth = c.value;
        item.mHeight = c.value;
        std::string text;
        AppendSavedItem(text, item);
        std::vector<TSavedItem> items;
        ASSERT_TRUE(ReadSavedItems(text, items)) << text;
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].mX, c.read);
        EXPECT_EQ(items[0].mY, c.read);
        EXPECT_EQ(items[0].mWidth, c.read);
        EXPECT_EQ(items[0].mHeight, c.read);
    }
}

// A record that says otherwise was not written by this program: it is damaged.
TEST(WinStateTest, ARecordPastTheBoundIsRefused)
{
    // The record is built byte by byte because Serialize would clamp the offset and never produce
    // it. Only the left offset is out of range, so nothing else can be the cause of the refusal.
    for (const int32_t left : {kMaxSavedWindowOffset + 1, INT32_MIN}) {
        std::vector<uint8_t> bytes;
        AppendText(bytes, "coin");
        // Seventeen zeros are the 16 digest bytes and the valid mark. The next two bytes make the
        // window visible and not in the inventory.
        bytes.insert(bytes.end(), 17, 0);
        bytes.insert(bytes.end(), {1, 0});
        AppendWord(bytes, left);
        AppendWord(bytes, 0);
        bytes.push_back(0);
        TBuffer in;
        in.Assign(bytes.data(), static_cast<int32_t>(bytes.size()));
        TWinState read;
        EXPECT_FALSE(read.Deserialize(in)) << left;
    }
}

// A save nested in another (a script hook saving a scene) hands the outer save its buffer back
// however it ends, early returns included; the outermost gives back what was there before.
TEST(SaveBufferScopeTest, EveryWayOutGivesTheBufferBefore)
{
    TBuffer* const before = gSaveBuffer;
    TBuffer outer;
    TBuffer inner;
    TBuffer block;
    // Switch points the same scope at another buffer and does not open a second level. Leaving the
    // lambda must therefore bring back the outer buffer, whether the scope still holds inner or
    // has moved on to block.
    const auto nestedSave = [&](bool early) {
        TSaveBufferScope saving(inner);
        if (early)
            return;
        saving.Switch(block);
        EXPECT_EQ(gSaveBuffer, &block);
    };
    {
        TSaveBufferScope saving(outer);
        // Both exits run inside one outer scope, so the second pass also starts from the pointer
        // that the first had to restore.
        for (const bool early : {true, false}) {
            nestedSave(early);
            EXPECT_EQ(gSaveBuffer, &outer) << "early return: " << early;
        }
    }
    EXPECT_EQ(gSaveBuffer, before);
}

TEST(StringBoolMapTest, KeysInOrderAndTheFirstOfARepeatedKeyKept)
{
    TBuffer out;
    // The entries are given as b, a and expected as a, b: the bytes follow the order of the keys,
    // so equal maps give equal saves.
    WriteStringBoolMap(out, {{"b", false}, {"a", true}});
    std::vector<uint8_t> expected;
    AppendWord(expected, 2);
    AppendText(expected, "a");
    expected.push_back(1);
    AppendText(expected, "b");
    expected.push_back(0);
    EXPECT_EQ(WrittenBytes(out), expected);

    // The key k comes first with true and then with false, so the value that survives tells which
    // entry was kept.
    std::vector<uint8_t> repeated;
    AppendWord(repeated, 2);
    AppendText(repeated, "k");
    repeated.push_back(1);
    AppendText(repeated, "k");
    repeated.push_back(0);
    struct Case {
        std::vector<uint8_t> bytes;
        bool read;
        std::map<TString, bool, TStringOrder> map;
    };
    std::vector<uint8_t> empty;
    AppendWord(empty, 0);
    // The count promises a million entries and nothing follows. The read has to fail on the
    // missing bytes, not trust the count.
    std::vector<uint8_t> huge;
    AppendWord(huge, 1000000);
    // The last case drops the final byte, so the second entry loses its value. The first entry was
    // complete, yet the map is expected empty: a failed read hands out no partial result.
    const Case cases[] = {
        {repeated, true, {{"k", true}}},
        {empty, true, {}},
        {huge, false, {}},
        {std::vector<uint8_t>(repeated.begin(), repeated.end() - 1), false, {}},
    };
    for (const Case& c : cases) {
        // The old entry shows that reading replaces the map's content and does not add to it; it
        // must be gone after a refused read as well.
        std::map<TString, bool, TStringOrder> map{{"old", true}};
        TBuffer in;
        in.Assign(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        EXPECT_EQ(ReadStringBoolMap(map, in), c.read);
        EXPECT_EQ(map, c.map);
    }
}

// Gives the tests a game that can be saved, with the window types their scripts name. Windows are
// made from Lua descriptions as children of that game, which is also where SaveScenesCommon is
// expected to find its scenes.
class WindowTreeSaveTest : public WispTest::TSaveGameTest {
protected:
    void SetUp() override
    {
        // The base has to be set up first, as the game is made with what it provides. If the game
        // is null, the failed assertion in SetUp keeps the test body from running.
        WispTest::TSaveGameTest::SetUp();
        mGame = MakeSaveGame({"GameItem", "ImageWindow", "ISpyWindow"});
        ASSERT_NE(mGame, nullptr);
    }

    TWindow* MakeUnderGame(const std::string& description)
    {
        // The description is wrapped in a MakeDialog call with the game as parent, and the window
        // is then taken from the front of the game's children. Null means that the game has no
        // child at all.
        mManager->RunScriptWithParent(mGame, ("MakeDialog { " + description + " }").c_str());
        return mGame->GetChildren().empty() ? nullptr : mGame->GetChildren().front();
    }

    // The scene "Hall": two coins of one name, a key, a label, a shelf kept out of saves with a jar
    // on it, and a gem.
    TImageWindow* MakeHall()
    {
        // The items are passed as text in childrenItems and come to life in LoadImages. That lets
        // a test call UnloadImages and LoadImages to throw away its changes and get the described
        // content back, for instance the key at x = 10.
        auto* hall = dynamic_cast<TImageWindow*>(MakeUnderGame(
            "ImageWindow { name = 'Hall', x = 0, y = 0, w = 1024, h = 768, childrenItems = \""
            "GameItem{ name = 'coin', x = 1, y = 1, w = 4, h = 4 }, "
            "GameItem{ name = 'coin', x = 2, y = 2, w = 4, h = 4 }, "
            "GameItem{ name = 'key', x = 10, y = 10, w = 4, h = 4 }, "
            "Text{ name = 'label', x = 0, y = 0, w = 50, h = 10, label = 'hello' }, "
            "GameItem{ name = 'shelf', x = 0, y = 0, w = 40, h = 40, serializable = false, "
            "GameItem{ name = 'jar', x = 1, y = 1, w = 4, h = 4 } }, "
            "GameItem{ name = 'gem', x = 30, y = 30, w = 4, h = 4 }\" }"));
        // A failed cast is passed on as null, for the calling test to assert on.
        if (hall != nullptr)
            hall->LoadImages();
        return hall;
    }

    std::vector<TWindow*> All(TWindow* root, const char* name)
    {
        // FindByName gives one window, which is not enough for the two coins. The tests rely on
        // this order being the same before a save and after a rebuild.
        std::vector<TWindow*> found;
        root->FindAllByName(found, name);
        return found;
    }

    TGame* mGame = nullptr;
};

TEST_F(WindowTreeSaveTest, StatesAreWrittenChildrenFirstAndRootLast)
{
    // C sits inside A, while B is a plain sibling. This is the smallest tree that tells
    // children-first order from a listing by level.
    TWindow* root = MakeUnderGame("Window { name = 'Root', x = 0, y = 0, w = 100, h = 100, "
                                  "Window { name = 'A', x = 0, y = 0, w = 10, h = 10, "
                                  "Window { name = 'C', x = 0, y = 0, w = 1, h = 1 } }, "
                                  "Window { name = 'B', x = 0, y = 0, w = 10, h = 10 } }");
    ASSERT_NE(root, nullptr);
    // Lua descriptions list children front to back; the child list puts the last made first.
    const auto& children = root->GetChildren();
    ASSERT_EQ(children.size(), 2u);
    // The sibling order is read from the live tree instead of being assumed. In both accepted
    // orders C comes before its parent A, and Root is last.
    const std::string first = children.front()->GetName().CStr();
    TBuffer block;
    SerializeWindowTree(block, root, false);
    const std::vector<std::string> expected =
        first == "A" ? std::vector<std::string>{"C", "A", "B", "Root"} : std::vector<std::string>{"B", "C", "A", "Root"};
    EXPECT_EQ(BlockNames(block, false), expected);
    // The pointer still names this block after the call has returned; a caller that needs the
    // earlier buffer back has to hold a TSaveBufferScope.
    EXPECT_EQ(gSaveBuffer, &block);

    // The head of the block: version, the root's visible byte when asked, the count.
    TBuffer withVisible;
    // Nine bytes are checked: the version 102 as a little-endian word, 1 for the visible root, and
    // the count 4 for C, A, B and Root.
    SerializeWindowTree(withVisible, root, true);
    const std::vector<uint8_t> bytes = WrittenBytes(withVisible);
    ASSERT_GE(bytes.size(), 9u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 9),
              (std::vector<uint8_t>{102, 0, 0, 0, 1, 4, 0, 0, 0}));

    // A missing window still writes its block, so the blocks after it stay aligned.
    TBuffer missing;
    SerializeWindowTree(missing, nullptr, true);
    EXPECT_EQ(WrittenBytes(missing), (std::vector<uint8_t>{102, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(WindowTreeSaveTest, SceneComesBackOverItsFreshContent)
{
    TImageWindow* hall = MakeHall();
    ASSERT_NE(hall, nullptr);
    std::vector<TWindow*> coins = All(hall, "coin");
    ASSERT_EQ(coins.size(), 2u);
    // The two coins get different places, and only the second is hidden, so states handed to the
    // wrong coin of the same name cannot go unnoticed.
    coins[0]->SetPosition(100, 0);
    coins[1]->SetPosition(200, 0);
    coins[1]->ModifyFlags(TWindow::kFlagVisible, false);
    hall->FindByName("key")->SetPosition(40, 50);
    static_cast<TText*>(hall->FindByName("label"))->SetText("changed");
    hall->FindByName("jar")->SetPosition(66, 66);
    // Taken away: the fresh gem finds no state of its name.
    hall->FindByName("gem")->SetName("gem_taken");

    TBuffer block;
    SerializeWindowTree(block, hall, false);
    const std::vector<std::string> names = BlockNames(block, false);
    for (const char* absent : {"shelf", "jar"})
        EXPECT_EQ(std::count(names.begin(), names.end(), absent), 0) << absent;

    // The rebuild discards the changes made above. The check on the key's x = 10 proves it, so
    // whatever is found changed later must have come from the block.
    hall->UnloadImages();
    hall->LoadImages();
    ASSERT_EQ(hall->FindByName("key")->GetRect().left, 10);
    WispTest::TLogCapture log;
    TBuffer in;
    in.Assign(block.GetData(), block.GetPosition());
    // The last argument has to match the one used for writing: the block was saved without the
    // root's visible byte, and asking for it here would shift everything after the version.
    ASSERT_TRUE(DeserializeWindowTree(in, mGame, hall, false));
    EXPECT_EQ(in.GetBytesLeft(), 0);

    coins = All(hall, "coin");
    ASSERT_EQ(coins.size(), 2u);
    // States of one name go to the windows of that name in order: 100 and visible to the first
    // coin, 200 and hidden to the second.
    EXPECT_EQ(coins[0]->GetRect().left, 100);
    EXPECT_TRUE(coins[0]->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(coins[1]->GetRect().left, 200);
    EXPECT_FALSE(coins[1]->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(hall->FindByName("key")->GetRect().left, 40);
    EXPECT_EQ(hall->FindByName("key")->GetRect().top, 50);
    EXPECT_EQ(std::string(static_cast<TText*>(hall->FindByName("label"))->GetText().CStr()), "changed");
    // Out of the save: untouched, and nothing under the shelf is taken for removed.
    EXPECT_EQ(hall->FindByName("jar")->GetRect().left, 1);
    EXPECT_EQ(hall->FindByName("gem"), nullptr);
    // An item without a state is not deleted: it stays in the tree, hidden and under a new name,
    // so that lookups for "gem" no longer find it. The saved gem_taken state has no window to go
    // to.
    TWindow* gem = hall->FindByName("gem_removed");
    ASSERT_NE(gem, nullptr);
    EXPECT_FALSE(gem->HasFlags(TWindow::kFlagVisible));
    // The shelf and the jar have no state either, but being kept out of saves they must not be
    // reported as missing one.
    EXPECT_TRUE(log.Matching("GetSavedWindowState return NULL").empty());
}

TEST_F(WindowTreeSaveTest, ARunningBlendIntoTheHudImageEndsBeforeTheSave)
{
    TImageWindow* hall = MakeHall();
    ASSERT_NE(hall, nullptr);
    TGameItem* key = AsGameItem(hall->FindByName("key"));
    TGameItem* gem = AsGameItem(hall->FindByName("gem"));
    ASSERT_TRUE(key != nullptr && gem != nullptr);
    // Setting the state starts the blend. The two checks after it make sure that the save really
    // falls in the middle, as a finished blend would let the test pass without proving anything.
    ASSERT_TRUE(key->SetState(itSwapImages, 1));
    ASSERT_TRUE(key->GetSwapToHud().mActive);
    ASSERT_LT(key->GetHudImageFactor(), 1.0f);

    TBuffer block;
    SerializeWindowTree(block, hall, false);
    // Saving acts on the live item: the blend is stopped and its factor taken to the end value 1,
    // with nothing left running. The gem, which never blended, stays at 0, so the save does not
    // set the factor of every item.
    EXPECT_FALSE(key->GetSwapToHud().mActive);
    EXPECT_FLOAT_EQ(key->GetHudImageFactor(), 1.0f);
    EXPECT_EQ(key->GetRunningCount(), 0);
    EXPECT_FLOAT_EQ(gem->GetHudImageFactor(), 0.0f) << "an item without a blend keeps its factor";
}

// A save leaves an item's fade out or elimination running, as the player sees it, and its record
// shows the item hidden, as the transition leaves it: the scene built again from the record has it
// hidden, and the live item ends hidden too.
TEST_F(WindowTreeSaveTest, AFadeOutOrAnEliminationRunsOnThroughASaveThatRecordsItsEnd)
{
    // Each case starts its transition through a function, so both go through the same steps. An
    // assertion that fails inside the lambda leaves only the lambda; the alpha checks further down
    // then notice that nothing is fading.
    const struct {
        const char* mName;
        std::function<void(TGameItem&)> mStart;
    } cases[] = {
        {"fade out", [](TGameItem& key) { key.FadeTo(0.0f, 1.0f); }},
        {"elimination", [](TGameItem& key) { ASSERT_TRUE(key.SetState(itGoEliminate, 1)); }},
    };
    TImageWindow* hall = MakeHall();
    ASSERT_NE(hall, nullptr);
    // Shown, so that the fade runs rather than ending at once.
    hall->ModifyFlags(TWindow::kFlagVisible | TWindow::kFlagEnabled, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        // Both cases share one hall, so the content is rebuilt to give the second a key that the
        // first has not already hidden.
        hall->UnloadImages();
        hall->LoadImages();
        TGameItem* key = AsGameItem(hall->FindByName("key"));
        ASSERT_NE(key, nullptr);
        c.mStart(*key);
        // One frame takes the alpha strictly between 0 and 1, which puts the save in the middle of
        // the transition.
        Frame(100);
        const float alpha = key->GetAlpha();
        ASSERT_GT(alpha, 0.0f);
        ASSERT_LT(alpha, 1.0f);

        TBuffer block;
        SerializeWindowTree(block, hall, false);
        EXPECT_TRUE(key->HasFlags(TWindow::kFlagVisible)) << "the save cut the transition short";
        EXPECT_FLOAT_EQ(key->GetAlpha(), alpha);
        Frame(100);
        EXPECT_LT(key->GetAlpha(), alpha) << "the transition stands still after the save";
        // Sixty frames of 20 add 1200 to the 200 already spent, enough for the transition to reach
        // its end and hide the key.
        for (int i = 0; i < 60; ++i)
            Frame(20);
        EXPECT_FALSE(key->HasFlags(TWindow::kFlagVisible));

        hall->UnloadImages();
        hall->LoadImages();
        // The key has to be looked up again, because the earlier pointer belongs to content that
        // UnloadImages has dropped. The fresh key is visible, so only the record can hide it
        // below.
        key = AsGameItem(hall->FindByName("key"));
        ASSERT_NE(key, nullptr);
        ASSERT_TRUE(key->HasFlags(TWindow::kFlagVisible));
        TBuffer in;
        in.Assign(block.GetData(), block.GetPosition());
        ASSERT_TRUE(DeserializeWindowTree(in, mGame, hall, false));
        EXPECT_FALSE(key->HasFlags(TWindow::kFlagVisible)) << "the record shows the item as the save found it";
    }
}

// A flight into the inventory is saved as landed: the item shows its HUD image, and its blend
// towards that image starts again from 0.
TEST_F(WindowTreeSaveTest, AFlightIntoTheInventoryIsSavedOnTheHudImageWithItsBlendAtZero)
{
    // The key of MakeHall has no HUD image, so this test describes its own hall with one.
    auto* hall = AsImageWindow(MakeUnderGame(
        "ImageWindow { name = 'Hall', x = 0, y = 0, w = 1024, h = 768, childrenItems = \""
        "GameItem{ name = 'key', x = 10, y = 10, w = 4, h = 4, hudimage = 'images/keyhud' }\" }"));
    ASSERT_NE(hall, nullptr);
    hall->LoadImages();
    TGameItem* key = AsGameItem(hall->FindByName("key"));
    ASSERT_NE(key, nullptr);
    ASSERT_FALSE(key->GetHudImagePath().IsEmpty());
    ASSERT_TRUE(key->BeginMoveCenterTo(TPoint(500, 500), 1.0f, false));
    ASSERT_TRUE(key->GetMove().mActive);
    // The factor is set halfway by hand, so that the 0 expected after the save cannot be just a
    // value that was never touched.
    key->SetHudImageFactor(0.5f);

    TBuffer block;
    SerializeWindowTree(block, hall, false);
    // The live item is changed along with the record: landing it replaces its image with the HUD
    // image before its state is written.
    EXPECT_EQ(key->GetImagePath(), key->GetHudImagePath());
    EXPECT_FLOAT_EQ(key->GetHudImageFactor(), 0.0f);
}

// A find still flying to its list entry at a save ends there as its fade would end it: the
// record keeps it found and hidden, and its search has counted it and struck its entry, once.
TEST_F(WindowTreeSaveTest, AFindUnderWayAtASaveIsSavedFoundAndCountedOnce)
{
    auto* cellar = AsISpyWindow(MakeUnderGame(
        "ISpyWindow { name = 'Cellar', x = 0, y = 0, w = 200, h = 200, childrenItems = \""
        "GameItem{ name = 'cup', x = 10, y = 10, w = 8, h = 8, state = 1 }, "
        "GameItem{ name = 'bell', x = 40, y = 40, w = 8, h = 8, state = 1 }\" }"));
    ASSERT_NE(cellar, nullptr);
    cellar->PrepareScene();
    cellar->SetVisible(true);
    TGameItem* cup = AsGameItem(cellar->FindByName("cup"));
    ASSERT_NE(cup, nullptr);
    ASSERT_EQ(cellar->GetListCount(), 2);
    int32_t position = 0;
    // The order of the list is not assumed, so the cup's place is searched for. If the cup is not
    // listed, the position ends equal to the count, and the assertion after the loop fails.
    while (position < cellar->GetListCount() && cellar->GetListed(position) != cup)
        ++position;
    ASSERT_LT(position, cellar->GetListCount());
    // The find has begun but is not counted yet: the cup is active and the found count still 0.
    // The count therefore has to come from the save itself.
    ASSERT_TRUE(cup->SetState(itIspyEliminate, 1));
    ASSERT_TRUE(cup->IsActive());
    ASSERT_EQ(cellar->GetFoundCount(), 0);

    TBuffer block;
    SerializeWindowTree(block, cellar, false);
    // The save completes the whole find, not just the item's record: the cup changes from
    // available to found and hidden, the count goes to 1, and its list slot is emptied to -1.
    EXPECT_TRUE(cup->HasState(itIspyEliminate));
    EXPECT_FALSE(cup->HasState(itAvailable));
    EXPECT_FALSE(cup->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(cellar->GetFoundCount(), 1);
    EXPECT_EQ(cellar->GetHudSlot(position), -1);
    // These 150 frames of 20, 3000 in all, give any leftover flight or fade the time to finish and
    // count the cup a second time.
    for (int i = 0; i < 150; ++i)
        Frame(20);
    EXPECT_EQ(cellar->GetFoundCount(), 1) << "the stopped flight and fade count it again";
}

TEST_F(WindowTreeSaveTest, ItemSavedInTheInventoryIsFoundByNameAlone)
{
    TImageWindow* hall = MakeHall();
    ASSERT_NE(hall, nullptr);
    // The state gets a name and the inventory mark but no id of the key, so an ordinary match by
    // id could not place it.
    TWinState state;
    state.mName = "key";
    state.mInInventory = true;
    state.mLeft = 77;
    TBuffer block;
    // The block is put together by hand from version, count and one state. There is no visible
    // byte, which is why it is loaded with false.
    block.WriteInt(kWindowTreeVersion);
    block.WriteInt(1);
    state.Serialize(block);
    TBuffer in;
    in.Assign(block.GetData(), block.GetPosition());
    ASSERT_TRUE(DeserializeWindowTree(in, mGame, hall, false));
    EXPECT_EQ(hall->FindByName("key")->GetRect().left, 77);
    // Everything else had no state: items removed, the rest logged and kept.
    EXPECT_NE(hall->FindByName("coin_removed"), nullptr);
    // The jar has no state in the block, yet keeps its name, because it hangs under a shelf that
    // is kept out of saves.
    EXPECT_EQ(hall->FindByName("jar")->GetName(), TString("jar"));
}

TEST_F(WindowTreeSaveTest, VersionsAndShortBlocksAreRefusedBeforeAnythingApplies)
{
    TImageWindow* hall = MakeHall();
    ASSERT_NE(hall, nullptr);
    // The key is saved at x = 40 and then moved to 10, so its position alone tells whether a block
    // was applied.
    hall->FindByName("key")->SetPosition(40, 50);
    TBuffer block;
    SerializeWindowTree(block, hall, true);
    hall->FindByName("key")->SetPosition(10, 10);
    std::vector<uint8_t> bytes = WrittenBytes(block);

    struct Case {
        int32_t version;
        bool read;
    };
    // The accepted range is tested from both sides: 102 and 103 are read, while their neighbours
    // 101 and 104 are refused.
    for (const Case c : {Case{101, false}, Case{102, true}, Case{103, true}, Case{104, false}}) {
        SCOPED_TRACE(c.version);
        // Only the first four bytes change, so the four blocks are equal in everything but the
        // version, and nothing else can decide the result.
        std::memcpy(bytes.data(), &c.version, 4);
        hall->FindByName("key")->SetPosition(10, 10);
        // The state has to be set again in each pass, because a refused block ends the load and
        // clears it, while an accepted one leaves it as it was.
        mGame->SetSerializeState(2);
        TBuffer in;
        in.Assign(bytes.data(), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(DeserializeWindowTree(in, mGame, hall, true), c.read);
        EXPECT_EQ(hall->FindByName("key")->GetRect().left, c.read ? 40 : 10);
        EXPECT_EQ(mGame->IsSerializing(), c.read);
    }
    mGame->SetSerializeState(0);
    // Every cut of a block saved with the hall hidden is refused with the tree as it was: the
    // hall stays shown, its key where it lay.
    hall->ModifyFlags(TWindow::kFlagVisible, false);
    TBuffer hiddenBlock;
    SerializeWindowTree(hiddenBlock, hall, true);
    bytes = WrittenBytes(hiddenBlock);
    // The sizes run from 0 to one byte short of the whole, so the cut falls once at every place:
    // inside the version, on the visible byte, within a state and just before the end.
    for (size_t size = 0; size < bytes.size(); ++size) {
        TBuffer in;
        in.Assign(bytes.data(), static_cast<int32_t>(size));
        // Key and hall are put into a condition that the block would change, so even a partial
        // load would show: the saved hall is hidden, and the key must not move from 10.
        hall->FindByName("key")->SetPosition(10, 10);
        hall->ModifyFlags(TWindow::kFlagVisible, true);
        ASSERT_FALSE(DeserializeWindowTree(in, mGame, hall, true)) << size;
        ASSERT_EQ(hall->FindByName("key")->GetRect().left, 10) << size;
        ASSERT_TRUE(hall->HasFlags(TWindow::kFlagVisible)) << size;
        // The coin keeping its name shows that the step which renames items without a state did
        // not run either.
        ASSERT_NE(hall->FindByName("coin"), nullptr) << size;
    }
}

TEST_F(WindowTreeSaveTest, ScenesCommonBlockKeepsTheTriggerMapOfEachScene)
{
    TImageWindow* hall = MakeHall();
    ASSERT_NE(hall, nullptr);
    hall->AddLayerFlag("door", true);
    TBuffer block;
    // Each scene is stored as its id, of 16 digest bytes and a valid mark, then the length of its
    // data and the data itself. The length lets a reader step over data that it cannot use.
    SaveScenesCommon(block, mGame);
    std::vector<uint8_t> expected;
    AppendWord(expected, 1);
    const WindowId id = GetWindowId(hall);
    expected.insert(expected.end(), id.mDigest, id.mDigest + 16);
    expected.push_back(1);
    // The data is built separately because its length has to be written in front of it.
    std::vector<uint8_t> data;
    AppendWord(data, 0);
    AppendWord(data, 1);
    AppendText(data, "door");
    data.push_back(1);
    AppendWord(expected, static_cast<int32_t>(data.size()));
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(WrittenBytes(block), expected);

    // The flag is turned off after the save, so only a load that applies the block can turn it on
    // again. Every shorter piece of the block must be refused and leave it off.
    hall->SetLayerFlag("door", false);
    for (size_t size = 0; size < expected.size(); ++size) {
        TBuffer cut;
        cut.Assign(expected.data(), static_cast<int32_t>(size));
        ASSERT_FALSE(LoadScenesCommon(cut, mGame)) << size;
        ASSERT_FALSE(hall->GetLayerFlag("door")) << size;
    }
    TBuffer in;
    in.Assign(expected.data(), static_cast<int32_t>(expected.size()));
    ASSERT_TRUE(LoadScenesCommon(in, mGame));
    EXPECT_TRUE(hall->GetLayerFlag("door"));
}

TEST_F(WindowTreeSaveTest, ScenesCommonBlockKeepsTheFiveNamesOfAHiddenObjectScene)
{
    auto* cellar = AsISpyWindow(MakeUnderGame("ISpyWindow { name = 'Cellar', x = 0, y = 0, w = 100, h = 100 }"));
    ASSERT_NE(cellar, nullptr);
    // Five different texts are used, so two names written in the wrong order cannot pass for each
    // other.
    cellar->SetLocalItemName("lamp");
    cellar->SetWorldItem("map", "a torn map");
    cellar->SetTrigger("crate");
    cellar->SetIcon("icons/map");
    TBuffer block;
    SaveScenesCommon(block, mGame);
    std::vector<uint8_t> expected;
    AppendWord(expected, 1);
    const WindowId id = GetWindowId(cellar);
    expected.insert(expected.end(), id.mDigest, id.mDigest + 16);
    expected.push_back(1);
    std::vector<uint8_t> data;
    for (const char* name : {"lamp", "map", "a torn map", "crate", "icons/map"})
        AppendText(data, name);
    AppendWord(expected, static_cast<int32_t>(data.size()));
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(WrittenBytes(block), expected);

    // The names are read from the scene at each call, so the same function gives the values before
    // the clearing and after the load.
    const auto names = [cellar] {
        return std::vector<std::string>{cellar->GetLocalItemName().CStr(), cellar->GetWorldItemName().CStr(),
                                        cellar->GetItemText().CStr(), cellar->GetTrigger().CStr(),
                                        cellar->GetIcon().CStr()};
    };
    const std::vector<std::string> saved = names();
    cellar->ClearLocalItem();
    cellar->SetWorldItem("", "");
    cellar->SetTrigger("");
    cellar->SetIcon("");
    TBuffer in;
    in.Assign(expected.data(), static_cast<int32_t>(expected.size()));
    ASSERT_TRUE(LoadScenesCommon(in, mGame));
    EXPECT_EQ(names(), saved);

    // A record whose data is cut keeps the scene's names; the block itself still loads.
    std::vector<uint8_t> cut;
    // The record announces 6 bytes and holds the single text "ab" where five names are due. The
    // block around it is well formed, so the damage stays within this one scene.
    AppendWord(cut, 1);
    cut.insert(cut.end(), id.mDigest, id.mDigest + 16);
    cut.push_back(1);
    AppendWord(cut, 6);
    AppendText(cut, "ab");
    // A trigger of its own shows whether the names read before the damage were applied: the scene
    // has to keep "kept".
    cellar->SetTrigger("kept");
    WispTest::TLogCapture log;
    TBuffer damaged;
    damaged.Assign(cut.data(), static_cast<int32_t>(cut.size()));
    EXPECT_TRUE(LoadScenesCommon(damaged, mGame));
    EXPECT_EQ(cellar->GetTrigger(), TString("kept"));
    EXPECT_EQ(log.Matching("[TISpyWindow::LoadNames] The names of Cellar are short or damaged.").size(), 1u);
}

TEST_F(WindowTreeSaveTest, LuaWindowBlocksOnlyInsideASaveOrLoad)
{
    TWindow* hud = MakeUnderGame("Window { name = 'Hud', x = 0, y = 0, w = 100, h = 20, "
                                 "Window { name = 'Flag', x = 5, y = 5, w = 10, h = 10 } }");
    ASSERT_NE(hud, nullptr);
    TBuffer buffer;
    // The buffer is set here but no save is announced to the game. The script call must then write
    // nothing and log its refusal: a buffer alone is not enough.
    gSaveBuffer = &buffer;
    {
        WispTest::TLogCapture log;
        EXPECT_EQ(Eval("SerializeWindow('Hud')"), "");
        EXPECT_EQ(buffer.GetPosition(), 0);
        EXPECT_EQ(log.Matching("[TGame::SerializeWindow] No save in progress").size(), 1u);
    }
    // State 1 stands for a save under way and state 2, further down, for a load. The unknown
    // window still writes an empty block, so the buffer holds two blocks in the order of the
    // calls.
    mGame->SetSerializeState(1);
    EXPECT_EQ(Eval("SerializeWindow('Nowhere') SerializeWindow('Hud')"), "");
    mGame->SetSerializeState(0);
    // Both changes come after the save, so the load has to undo them: the HUD becomes visible
    // again and the flag returns from x = 50 to 5.
    hud->ModifyFlags(TWindow::kFlagVisible, false);
    hud->FindByName("Flag")->SetPosition(50, 6);

    TBuffer in;
    in.Assign(buffer.GetData(), buffer.GetPosition());
    gSaveBuffer = &in;
    // The state is 0 again, so the read is turned away as well, and the position stays at 0 for
    // the real load that follows.
    EXPECT_EQ(Eval("DeserializeWindow('Hud')"), "");
    EXPECT_EQ(in.GetPosition(), 0);
    mGame->SetSerializeState(2);
    // The missing window's block is read and dropped; the next one lands where it belongs.
    EXPECT_EQ(Eval("DeserializeWindow('Nowhere') DeserializeWindow('Hud')"), "");
    // No bytes left and no error mean that both blocks were used up exactly; a wrong step over the
    // first would have spoiled the second.
    EXPECT_EQ(in.GetBytesLeft(), 0);
    EXPECT_FALSE(in.HasError());
    EXPECT_TRUE(hud->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(hud->FindByName("Flag")->GetRect().left, 5);

    // A refused block marks the buffer: the load that owns it stops.
    const int32_t version = 101;
    // The buffer holds just a refused version number. The script call itself reports no error, so
    // the mark on the buffer and the cleared load state, still 2 from above, are what tell the
    // load to stop.
    TBuffer old;
    old.Assign(&version, 4);
    gSaveBuffer = &old;
    EXPECT_EQ(Eval("DeserializeWindow('Hud')"), "");
    EXPECT_TRUE(old.HasError());
    EXPECT_FALSE(mGame->IsSerializing());
}

} // namespace
