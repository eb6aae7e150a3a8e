// The saver's window-tree saves: the record's bytes, the block's bytes, a scene saved and laid
// back over its fresh content (duplicate items, texts, nested scenes, removed items), the lookup
// of a record, refused versions and damaged blocks that change no window.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "ScreenSaver/savergame.h"
#include "ScreenSaver/savergameitem.h"
#include "ScreenSaver/saverwindowtree.h"
#include "ScreenSaver/saverwindowtypes.h"
#include "core/foundation/tflavour.h"
#include "core/gui/ttext.h"
#include "core/gui/twindowmanager.h"
#include "game/app/gamemain.h"
#include "game/core/windowtreesave.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/gamesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/progresssupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// The saver's window-tree save stands in for the game's namesakes: the same parameters in the same
// order, so that either one goes where the other is taken.
static_assert(std::is_same_v<decltype(&Saver::SerializeWindowTree), decltype(&::SerializeWindowTree)>);
// The compared pointer types carry the return type as well as the parameters. Taking the address
// also needs one unambiguous function, so an overload on either side would stop the build here.
static_assert(std::is_same_v<decltype(&Saver::DeserializeWindowTree), decltype(&::DeserializeWindowTree)>);
static_assert(std::is_same_v<decltype(&Saver::CheckWindowTree), decltype(&::CheckWindowTree)>);

// The bytes of one record without data.
std::vector<uint8_t> RecordBytes(const std::string& name, const std::string& parent, bool visible, int32_t left,
                                 int32_t top, int32_t visit, int32_t duplicate)
{
    // After the two texts come 19 bytes: the visible byte, the in-inventory byte, four words of
    // four bytes each and the data byte. The order of the pushes is the format, so a field moved
    // here no longer matches what Serialize writes.
    std::vector<uint8_t> out;
    AppendText(out, name);
    AppendText(out, parent);
    out.push_back(visible ? 1 : 0);
    out.push_back(0);
    AppendWord(out, left);
    AppendWord(out, top);
    AppendWord(out, visit);
    AppendWord(out, duplicate);
    // A zero data byte ends the record; no size word or data follows it.
    out.push_back(0);
    return out;
}

TEST(SaverWinStateTest, RecordBytesAreNamesFlagsPositionCountersAndData)
{
    Saver::TWinState state;
    state.mName = "coin";
    state.mParentName = "Hall";
    state.mClassName = "TGameItem";
    state.mVisible = true;
    state.mInInventory = true;
    state.mLeft = 3;
    state.mTop = -1;
    state.mVisitIndex = 5;
    state.mDuplicateIndex = 2;
    // Written before CreateDataBuffer gives the state its data, so this copy ends in the zero
    // byte. The second copy, from the same state, differs only in that tail.
    TBuffer plain;
    state.Serialize(plain);
    state.CreateDataBuffer().WriteInt(7);
    TBuffer withData;
    state.Serialize(withData);

    std::vector<uint8_t> expected;
    AppendText(expected, "coin");
    AppendText(expected, "Hall");
    expected.insert(expected.end(), {1, 1});
    AppendWord(expected, 3);
    AppendWord(expected, -1);
    AppendWord(expected, 5);
    AppendWord(expected, 2);
    std::vector<uint8_t> expectedPlain = expected;
    expectedPlain.push_back(0);
    expected.push_back(1);
    // The size word counts the bytes written into the data buffer, not its capacity: one WriteInt
    // makes 4, though the capacity checked below is a multiple of 128.
    AppendWord(expected, 4);
    AppendWord(expected, 7);
    // The class name stays in memory.
    EXPECT_EQ(WrittenBytes(plain), expectedPlain);
    EXPECT_EQ(WrittenBytes(withData), expected);
    EXPECT_EQ(state.mData->GetCapacity() % 128, 0);

    Saver::TWinState read;
    TBuffer in;
    // After writing, the position is the number of bytes written, so it serves as the length of
    // the copy that is read back.
    in.Assign(withData.GetData(), withData.GetPosition());
    ASSERT_TRUE(read.Deserialize(in));
    EXPECT_EQ(std::string(read.mName.CStr()), "coin");
    EXPECT_EQ(std::string(read.mParentName.CStr()), "Hall");
    // The state saved above had the class name "TGameItem", but the bytes do not hold it, so a
    // state read back has none.
    EXPECT_TRUE(read.mClassName.IsEmpty());
    EXPECT_TRUE(read.mVisible);
    EXPECT_TRUE(read.mInInventory);
    EXPECT_EQ(read.mTop, -1);
    EXPECT_EQ(read.mVisitIndex, 5);
    EXPECT_EQ(read.mDuplicateIndex, 2);
    ASSERT_NE(read.mData, nullptr);
    // The position is set explicitly so that the read starts at the first data byte, wherever
    // Deserialize left it.
    read.mData->SetPosition(0);
    EXPECT_EQ(read.mData->ReadInt(), 7);

    // Every shorter prefix fails.
    for (int32_t size = 0; size < withData.GetPosition(); ++size) {
        // Each length gets a fresh buffer and a fresh state, so nothing read in one pass can
        // complete the next. The longest prefix lacks just the last data byte: the size word says
        // 4 and only 3 bytes remain.
        TBuffer shortIn;
        shortIn.Assign(withData.GetData(), size);
        Saver::TWinState shortRead;
        EXPECT_FALSE(shortRead.Deserialize(shortIn)) << size;
    }
}

// Fixture with a saver game in which scenes are built from text, saved and laid back. MakeHall
// supplies the scene, CoinsOf its items of equal name, and ReadRecords takes a block apart without
// touching a window.
class SaverWindowTreeTest : public TSaveGameTest {
protected:
    void SetUp() override
    {
        TSaveGameTest::SetUp();
        // The cast gives null when the game made is not the saver's own class; the assertion after
        // it then fails and the test body is not run.
        mGame = dynamic_cast<Saver::TSaverGame*>(
            MakeSaveGame({"GameItem", "ImageWindow", "ISpyWindow", "FxEmitter"},
                         [](TWindowManager& manager) { Saver::RegisterSaverWindowTypes(manager); }));
        ASSERT_NE(mGame, nullptr);
    }

    // The scene "Hall": three coins of one owner, a key, a label, a shelf kept out of saves with a
    // jar on it, a nested scene "Drawer" with a coin of its own, and a gem.
    TImageWindow* MakeHall()
    {
        // The content is given as text in childrenItems, so UnloadImages followed by LoadImages
        // builds it afresh with the positions written here. The tests rely on these numbers: the
        // key starts at left 10 and the jar at left 1.
        auto* hall = dynamic_cast<TImageWindow*>(MakeDialogUnder(
            mGame, "ImageWindow { name = 'Hall', x = 0, y = 0, w = 1024, h = 768, childrenItems = \""
                   "GameItem{ name = 'coin', x = 1, y = 1, w = 4, h = 4 }, "
                   "GameItem{ name = 'coin', x = 2, y = 2, w = 4, h = 4 }, "
                   "GameItem{ name = 'coin', x = 3, y = 3, w = 4, h = 4 }, "
                   "GameItem{ name = 'key', x = 10, y = 10, w = 4, h = 4 }, "
                   "Text{ name = 'label', x = 0, y = 0, w = 50, h = 10, label = 'hello' }, "
                   "GameItem{ name = 'shelf', x = 0, y = 0, w = 40, h = 40, serializable = false, "
                   "GameItem{ name = 'jar', x = 1, y = 1, w = 4, h = 4 } }, "
                   "ImageWindow{ name = 'Drawer', x = 5, y = 5, w = 40, h = 40, "
                   "GameItem{ name = 'coin', x = 9, y = 9, w = 4, h = 4 } }, "
                   "GameItem{ name = 'gem', x = 30, y = 30, w = 4, h = 4 }\" }"));
        if (hall != nullptr) {
            // Must come before the lookup of "Drawer" below, whose result is used without a null
            // check: the nested scene is part of the content loaded here.
            hall->LoadImages();
            // Shown, as the scene on screen is.
            hall->ModifyFlags(TWindow::kFlagVisible, true);
            // The nested scene is shown on purpose. Were it hidden already, the tests could not
            // tell that the save writes it as hidden and that a load hides it.
            hall->FindByName("Drawer")->ModifyFlags(TWindow::kFlagVisible, true);
        }
        return hall;
    }
    // Looks at direct children only, so the coin inside "Drawer" is left out and a whole hall
    // gives three. The result follows the child order, which the tests match with the duplicate
    // counts 0, 1 and 2.
    std::vector<TWindow*> CoinsOf(TWindow* hall)
    {
        std::vector<TWindow*> coins;
        for (TWindow* child : hall->GetChildren()) {
            if (child->GetName() == "coin")
                coins.push_back(child);
        }
        return coins;
    }
    // The records of a block, read back.
    Saver::TWinStates ReadRecords(const TBuffer& block, bool rootVisible)
    {
        // Reads from a copy, since reading moves the position and the caller's block is const.
        TBuffer in;
        in.Assign(block.GetData(), block.GetPosition());
        EXPECT_EQ(in.ReadInt(), 102);
        // The root byte is present only when the block was written with the same flag. With a
        // wrong flag here the count would be read one byte off.
        if (rootVisible)
            in.ReadChar();
        Saver::TWinStates states;
        const int32_t count = in.ReadInt();
        // The error check ends the loop at the first failed read, so a damaged count cannot keep
        // adding empty records.
        for (int32_t i = 0; i < count && !in.HasError(); ++i) {
            states.push_back(std::make_unique<Saver::TWinState>());
            states.back()->Deserialize(in);
        }
        // Left-over bytes would mean that the count or a record's layout was misread.
        EXPECT_EQ(in.GetBytesLeft(), 0);
        return states;
    }

    // A member with an initializer is built with the fixture, before SetUp runs, so the flavour is
    // already chosen when the game and its window types are made.
    TFlavourScope mFlavour{&TFlavour::ScreenSaver()};
    Saver::TSaverGame* mGame = nullptr;
};

TEST_F(SaverWindowTreeTest, BlockBytesAreVersionRootByteCountAndRecordsChildrenFirst)
{
    TWindow* root = MakeDialogUnder(mGame, "Window { name = 'Root', x = 0, y = 0, w = 100, h = 100, "
                                           "Window { name = 'A', x = 4, y = 6, w = 10, h = 10 } }");
    ASSERT_NE(root, nullptr);
    // With the root hidden, both its record's visible byte and the separate root byte are 0, while
    // the child stays visible.
    root->ModifyFlags(TWindow::kFlagVisible, false);
    const std::string game = mGame->GetName().CStr();
    // The child is visited before its parent, so "A" has visit index 0 and "Root" has 1. The
    // root's owner is the game window, whose name is read at run time.
    const std::vector<uint8_t> a = RecordBytes("A", "Root", true, 4, 6, 0, 0);
    const std::vector<uint8_t> rootRecord = RecordBytes("Root", game, false, 0, 0, 1, 0);

    // The flag decides whether the root byte is written at all, not its value: with true the block
    // is one byte longer, and that byte is 0 here because the root is hidden.
    for (const bool rootVisible : {false, true}) {
        SCOPED_TRACE(rootVisible);
        TBuffer block;
        Saver::SerializeWindowTree(block, root, rootVisible);
        std::vector<uint8_t> expected;
        AppendWord(expected, 102);
        if (rootVisible)
            expected.push_back(0);
        AppendWord(expected, 2);
        expected.insert(expected.end(), a.begin(), a.end());
        expected.insert(expected.end(), rootRecord.begin(), rootRecord.end());
        EXPECT_EQ(WrittenBytes(block), expected);
    }
    // No window: an empty block keeps the blocks after it aligned.
    TBuffer none;
    Saver::SerializeWindowTree(none, nullptr, true);
    // Nine bytes: the version word 102 with its low byte first, the root byte 0 and a record count
    // of 0. A reader given the same flag thus takes exactly this much and stands at the next
    // block.
    EXPECT_EQ(WrittenBytes(none), (std::vector<uint8_t>{102, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(SaverWindowTreeTest, CaptureCountsDuplicatesSkipsUnsavedSubtreesAndHidesNestedScenes)
{
    TImageWindow* hall = MakeHall();
    ASSERT_NE(hall, nullptr);
    TBuffer block;
    Saver::SerializeWindowTree(block, hall, false);
    const Saver::TWinStates states = ReadRecords(block, false);

    std::vector<std::pair<std::string, int32_t>> coins;
    int32_t visit = 0;
    for (const auto& state : states) {
        const std::string name = state->mName.CStr();
        // Only the shelf is marked serializable = false; the jar is missing because the whole
        // subtree under such a window is skipped.
        EXPECT_NE(name, "shelf");
        EXPECT_NE(name, "jar");
        // Visit indexes equal the place in the list, without gaps for skipped windows. The lookup
        // uses this when it tries the record at the visit index first.
        EXPECT_EQ(state->mVisitIndex, visit++) << name;
        // The owner is checked too, as the coin in "Drawer" has the same name. Duplicates are
        // counted per owner, so that one starts again at 0.
        if (name == "coin" && state->mParentName == "Hall")
            coins.emplace_back(name, state->mDuplicateIndex);
        if (name == "Drawer") {
            // Shown, yet saved hidden.
            EXPECT_TRUE(hall->FindByName("Drawer")->HasFlags(TWindow::kFlagVisible));
            EXPECT_FALSE(state->mVisible);
            EXPECT_EQ(std::string(state->mParentName.CStr()), "Hall");
        }
        if (name == "coin" && state->mParentName == "Drawer") {
            EXPECT_EQ(state->mDuplicateIndex, 0);
        }
        if (name == "label") {
            ASSERT_NE(state->mData, nullptr);
            state->mData->SetPosition(0);
            TString text;
            state->mData->ReadString(text);
            EXPECT_EQ(std::string(text.CStr()), "hello");
        }
        if (name == "key") {
            // A saver item writes its own record.
            ASSERT_NE(state->mData, nullptr);
            EXPECT_GT(state->mData->GetSize(), 0);
        }
    }
    ASSERT_EQ(coins.size(), 3u);
    EXPECT_EQ(coins[0].second, 0);
    EXPECT_EQ(coins[1].second, 1);
    EXPECT_EQ(coins[2].second, 2);
    // Children are written before their parent, which puts the saved root last.
    EXPECT_EQ(std::string(states.back()->mName.CStr()), "Hall");
}

TEST_F(SaverWindowTreeTest, SceneComesBackOverItsFreshContent)
{
    TImageWindow* hall = MakeHall();
    ASSERT_NE(hall, nullptr);
    std::vector<TWindow*> coins = CoinsOf(hall);
    ASSERT_EQ(coins.size(), 3u);
    // The coins go to left 100, 200 and 300 and the middle one is hidden, so a record laid on the
    // wrong coin shows up in either check.
    for (size_t i = 0; i < coins.size(); ++i)
        coins[i]->SetPosition(100 * static_cast<int32_t>(i + 1), 7);
    coins[1]->ModifyFlags(TWindow::kFlagVisible, false);
    hall->FindByName("key")->SetPosition(40, 50);
    static_cast<TText*>(hall->FindByName("label"))->SetText("changed");
    // The jar's owner is kept out of saves, so this move must be lost: after the load the jar is
    // at its fresh left 1, not 66.
    hall->FindByName("jar")->SetPosition(66, 66);
    // A renamed item stands for one that was taken. The block then has no record named "gem", and
    // the load marks the fresh gem as removed by renaming it to "gem_removed" and hiding it.
    hall->FindByName("gem")->SetName("gem_taken");

    TBuffer block;
    Saver::SerializeWindowTree(block, hall, false);
    hall->UnloadImages();
    hall->LoadImages();
    // Shown again after the reload, so that its hidden state at the end can only come from the
    // record.
    hall->FindByName("Drawer")->ModifyFlags(TWindow::kFlagVisible, true);
    ASSERT_EQ(hall->FindByName("key")->GetRect().left, 10);

    TLogCapture log;
    TBuffer in;
    in.Assign(block.GetData(), block.GetPosition());
    ASSERT_TRUE(Saver::DeserializeWindowTree(in, mGame, hall, false));
    EXPECT_EQ(in.GetBytesLeft(), 0);

    // Collected again because the reload replaced the scene's content; the pointers taken before
    // it belong to the old windows.
    coins = CoinsOf(hall);
    ASSERT_EQ(coins.size(), 3u);
    for (size_t i = 0; i < coins.size(); ++i) {
        EXPECT_EQ(coins[i]->GetRect().left, 100 * static_cast<int32_t>(i + 1)) << i;
        EXPECT_EQ(coins[i]->HasFlags(TWindow::kFlagVisible), i != 1) << i;
    }
    EXPECT_EQ(hall->FindByName("key")->GetRect().left, 40);
    EXPECT_EQ(hall->FindByName("key")->GetRect().top, 50);
    EXPECT_EQ(std::string(static_cast<TText*>(hall->FindByName("label"))->GetText().CStr()), "changed");
    EXPECT_EQ(hall->FindByName("jar")->GetRect().left, 1);
    EXPECT_FALSE(hall->FindByName("Drawer")->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(hall->FindByName("gem"), nullptr);
    TWindow* gem = hall->FindByName("gem_removed");
    ASSERT_NE(gem, nullptr);
    EXPECT_FALSE(gem->HasFlags(TWindow::kFlagVisible));
    // Failed lookups are silent.
    EXPECT_TRUE(log.Matching("Saver").empty());
}

TEST_F(SaverWindowTreeTest, AnItemKeepsTheNameOfTheWindowItWasMadeIn)
{
    TImageWindow* hall = MakeHall();
    ASSERT_NE(hall, nullptr);
    TWindow* key = hall->FindByName("key");
    ASSERT_NE(key, nullptr);
    // The key is moved from the hall to the game window, so its current parent and the window it
    // was made in have different names. The label stays in place and gives its owner's name
    // without such a move.
    hall->RemoveChild(key);
    mGame->AddChild(key, false);
    EXPECT_EQ(std::string(Saver::GetOwnerName(key).CStr()), "Hall");
    EXPECT_EQ(std::string(Saver::GetOwnerName(hall->FindByName("label")).CStr()), "Hall");
}

// The lookup: records are found by name, owner (or the in-inventory byte) and duplicate count; the
// record at the visit index is tried first, only when that index lies inside the list.
TEST_F(SaverWindowTreeTest, LookupTriesTheVisitIndexThenTheFirstMatch)
{
    // The left value serves as a mark that tells which record was found, since several share name
    // and owner.
    auto record = [](const char* name, const char* parent, bool inInventory, int32_t duplicate, int32_t left) {
        Saver::TSavedWinState state;
        state.mName = name;
        state.mParentName = parent;
        state.mInInventory = inInventory;
        state.mDuplicateIndex = duplicate;
        state.mLeft = left;
        return state;
    };
    // Windows of names no record has move the spider's visit index.
    std::vector<TWindow*> steppers;
    for (const char* name : {"s1", "s2", "s3"}) {
        steppers.push_back(MakeDialogUnder(mGame, std::string("Window { name = '") + name +
                                                      "', x = 0, y = 0, w = 1, h = 1 }"));
        ASSERT_NE(steppers.back(), nullptr);
    }

    struct Case {
        const char* label;
        int32_t visits;
        const char* name;
        const char* parent;
        int32_t found;
    };
    // The found column holds that mark, or -1 for no record. With three visits the guess falls on
    // index 3, the ring, which does not match "coin", so the search from the start gives 10. The
    // coin marked 12 is not found in any case: its duplicate count is 1, and no coin has been
    // visited.
    const Case cases[] = {
        {"first match at index 0", 0, "coin", "Hall", 10},
        {"the guess at index 1", 1, "coin", "Hall", 11},
        {"guess past the list: first match", 3, "coin", "Hall", 10},
        {"in-inventory record under any owner", 0, "ring", "Somewhere", 30},
        {"other owner without the byte", 0, "lamp", "Attic", -1},
        {"owner matched", 0, "lamp", "Hall", 40},
        {"no such name", 2, "vase", "Hall", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Records and spider are made anew for each case, so visits counted in one case do not
        // shift the guess in the next.
        std::vector<Saver::TSavedWinState> states;
        states.push_back(record("coin", "Hall", false, 0, 10));
        states.push_back(record("coin", "Hall", false, 0, 11));
        states.push_back(record("coin", "Hall", false, 1, 12));
        states.push_back(record("ring", "Bar", true, 0, 30));
        states.push_back(record("lamp", "Hall", false, 0, 40));
        Saver::SerializeSpider spider(states);
        for (int32_t i = 0; i < c.visits; ++i)
            spider.Visit(steppers[static_cast<size_t>(i)]);
        ASSERT_EQ(spider.GetVisitIndex(), c.visits);
        const Saver::TSavedWinState* found = Saver::GetSavedWindowState(spider, c.name, c.parent);
        EXPECT_EQ(found != nullptr ? found->mLeft : -1, c.found);
        // Records are not used up.
        EXPECT_EQ(Saver::GetSavedWindowState(spider, c.name, c.parent), found);
    }
}

TEST_F(SaverWindowTreeTest, VersionsOtherThan102And103AreRefusedWithNoWindowChanged)
{
    TImageWindow* hall = MakeHall();
    ASSERT_NE(hall, nullptr);
    TWindow* key = hall->FindByName("key");
    // Saved at left 40 and put back to 10 before each load, so the key's position alone tells
    // whether the block was applied.
    key->SetPosition(40, 50);
    TBuffer block;
    Saver::SerializeWindowTree(block, hall, true);
    struct Case {
        int32_t version;
        bool loads;
    };
    for (const Case c : {Case{101, false}, Case{102, true}, Case{103, true}, Case{104, false}}) {
        SCOPED_TRACE(c.version);
        key->SetPosition(10, 10);
        hall->ModifyFlags(TWindow::kFlagVisible, false);
        hall->FindByName("Drawer")->ModifyFlags(TWindow::kFlagVisible, true);
        std::vector<uint8_t> bytes = WrittenBytes(block);
        // The version word is stored low byte first and all four versions fit in one byte, so
        // changing the first byte is enough. The bytes are copied anew in each pass and are
        // otherwise the same.
        bytes[0] = static_cast<uint8_t>(c.version);
        TBuffer in;
        in.Assign(bytes.data(), static_cast<int32_t>(bytes.size()));
        // Set to a value other than 0 so that the reset to 0 after a refused block can be seen.
        mGame->SetSerializeState(2);
        EXPECT_EQ(Saver::DeserializeWindowTree(in, mGame, hall, true), c.loads);
        EXPECT_EQ(key->GetRect().left, c.loads ? 40 : 10);
        // A scene's own record says hidden: shown again by its script.
        EXPECT_FALSE(hall->HasFlags(TWindow::kFlagVisible));
        // The record says hidden, so a load hides the nested scene and a refusal leaves it shown
        // as set above.
        EXPECT_EQ(hall->FindByName("Drawer")->HasFlags(TWindow::kFlagVisible), !c.loads);
        if (!c.loads) {
            EXPECT_EQ(mGame->GetSerializeState(), 0);
            // Nothing read past the version.
            EXPECT_EQ(in.GetPosition(), 4);
        }
    }
}

TEST_F(SaverWindowTreeTest, EveryShortenedBlockIsRefusedWithNoWindowChanged)
{
    TImageWindow* hall = MakeHall();
    ASSERT_NE(hall, nullptr);
    TWindow* key = hall->FindByName("key");
    key->SetPosition(40, 50);
    // Saved under another name and renamed back below. A load that got as far as the windows would
    // find no record for "gem" and rename it, so finding "gem" afterwards proves that nothing was
    // applied.
    hall->FindByName("gem")->SetName("gem_taken");
    TBuffer block;
    Saver::SerializeWindowTree(block, hall, true);
    key->SetPosition(10, 10);
    hall->FindByName("gem_taken")->SetName("gem");
    TLogCapture log;
    // Size 4 holds the whole version word and nothing else, so each pass gets past the version
    // check and fails on what follows. The last pass lacks a single byte.
    for (int32_t size = 4; size < block.GetPosition(); ++size) {
        TBuffer in;
        in.Assign(block.GetData(), size);
        mGame->SetSerializeState(2);
        // The loop stops at the first wrong size, because the hall is shared by all passes and a
        // changed window would make the later results meaningless.
        ASSERT_FALSE(Saver::DeserializeWindowTree(in, mGame, hall, true)) << size;
        ASSERT_EQ(mGame->GetSerializeState(), 0);
        ASSERT_EQ(key->GetRect().left, 10) << size;
        ASSERT_NE(hall->FindByName("gem"), nullptr) << size;
        ASSERT_TRUE(hall->FindByName("Drawer")->HasFlags(TWindow::kFlagVisible)) << size;
    }
    EXPECT_FALSE(log.Matching("short or damaged").empty());
}

TEST_F(SaverWindowTreeTest, TheRootByteStopsARootItemsMorph)
{
    TImageWindow* hall = MakeHall();
    ASSERT_NE(hall, nullptr);
    auto* key = dynamic_cast<Saver::TGameItem*>(hall->FindByName("key"));
    ASSERT_NE(key, nullptr);
    TBuffer block;
    // The item itself is the root here, not a scene. It is saved before the fade starts, so the
    // block comes from a state without a running morph.
    Saver::SerializeWindowTree(block, key, true);
    key->FadeTo(0.5f, 5.0f);
    // Without a morph running at this point, the check after the load would pass even if the load
    // stopped nothing.
    ASSERT_TRUE(key->GetAlphaMorph().mActive);
    TBuffer in;
    in.Assign(block.GetData(), block.GetPosition());
    ASSERT_TRUE(Saver::DeserializeWindowTree(in, mGame, key, true));
    EXPECT_FALSE(key->GetAlphaMorph().mActive);
    EXPECT_TRUE(key->HasFlags(TWindow::kFlagVisible));
}

} // namespace
