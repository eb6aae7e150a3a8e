// The records of the dialogs, the progress bar, the emitter, the physics field and the grids on
// the saver's colour-only base: no window part, and grids in float colours that load quantised
// to bytes and only with a count that matches the grid.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tflavour.h"
#include "game/app/gamemain.h"
#include "game/base/tbuffer.h"
#include "game/core/tgame.h"
#include "game/minigames/tcellgrid.h"
#include "game/minigames/tfillablegrid.h"
#include "game/minigames/tgamejoinpieces.h"
#include "game/minigames/tgamewheels.h"
#include "game/minigames/tnodegrid.h"
#include "game/minigames/tphysicsfield.h"
#include "game/scene/tbasedialog.h"
#include "game/scene/tfxemitter.h"
#include "game/ui/tprogress.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/meshsupport.h"

using namespace LF50;

namespace {

// Bytes written field by field, little-endian as the records are.
class TSaverRecordBytes {
public:
    // Int, Float and Byte copy the value's memory as it lies, so the little-endian layout holds on
    // a little-endian host. Each returns the builder, and the order of the chained calls is the
    // order of the bytes in the record.
    TSaverRecordBytes& Int(int32_t value) { return Raw(&value, 4); }
    TSaverRecordBytes& Float(float value) { return Raw(&value, 4); }
    TSaverRecordBytes& Byte(uint8_t value) { return Raw(&value, 1); }
    // A colour takes 16 bytes: four floats in the order red, green, blue, alpha.
    TSaverRecordBytes& Color(float r, float g, float b, float a) { return Float(r).Float(g).Float(b).Float(a); }
    // The game's window part of a white, opaque window without a fade.
    TSaverRecordBytes& Window() { return Color(1, 1, 1, 1).Byte(0); }
    const std::vector<uint8_t>& Bytes() const { return mBytes; }
    // Gives a buffer filled with the bytes so far, ready to be handed to Deserialize; the caller
    // owns it.
    std::unique_ptr<TBuffer> Reader() const
    {
        auto reader = std::make_unique<TBuffer>();
        reader->Assign(mBytes.data(), static_cast<int32_t>(mBytes.size()));
        return reader;
    }

private:
    // The writers above all end here. It appends at the end and never pads, so a Byte followed by
    // a Float is 5 bytes, not 8.
    TSaverRecordBytes& Raw(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        mBytes.insert(mBytes.end(), bytes, bytes + size);
        return *this;
    }
    std::vector<uint8_t> mBytes;
};

// Serializes the window into a fresh buffer and copies out what was written. The layout follows
// the flavour installed at the time of the call, so the same window can give two different
// records. A window that writes nothing gives an empty vector.
std::vector<uint8_t> RecordOf(TSerializeEntity& window)
{
    TBuffer buffer;
    window.Serialize(buffer);
    return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

// Sets no flavour of its own: a derived fixture or the test body installs one where it matters.
class SaverRecordTest : public WispTest::TMeshTest {
protected:
    void SetUp() override
    {
        // The mesh support comes up first and the game is made after it. If the game is null the
        // assertion is fatal, and gtest then skips the test body, so the tests can use mGame
        // unchecked.
        WispTest::TMeshTest::SetUp();
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
    }
    void TearDown() override
    {
        // The base fixture is torn down while the game singletons still exist; they are shut down
        // last.
        WispTest::TMeshTest::TearDown();
        ShutdownGameSingletons();
    }

    TGame* mGame = nullptr;
};

// Saver-only cases install the saver's flavour before any window is made.
class SaverOnlyRecordTest : public SaverRecordTest {
protected:
    // As a member, the scope is built with the fixture before SetUp and destroyed after TearDown,
    // so the game itself is also made and shut down under the saver's flavour.
    WispTest::TFlavourScope mFlavour{&TFlavour::ScreenSaver()};
};

class FlavourRecordTest : public SaverRecordTest, public WispTest::TFlavourParam {
protected:
    // gtest sets the parameter before it constructs the fixture, so GetParam() can be used here,
    // ahead of SetUp.
    FlavourRecordTest() : mFlavour(GetParam()) { }
    bool IsSaver() const { return GetParam()->IsScreenSaver(); }

    WispTest::TFlavourScope mFlavour;
};

// Each TEST_P of this fixture runs twice, once per flavour, with IsSaver() choosing the expected
// values.
INSTANTIATE_TEST_SUITE_P(Flavours, FlavourRecordTest, ::testing::Values(&TFlavour::Game(), &TFlavour::ScreenSaver()),
                         WispTest::FlavourParamName);

// The dialog family and the progress bar write the game's fields alone.
TEST_F(SaverOnlyRecordTest, DialogsAndTheProgressBarWriteTheirFieldsWithoutTheWindowPart)
{
    auto* dialog = Make<TBaseDialog>("{ name = 'dialog' }", mGame);
    auto* wheels = Make<TGameWheels>("{ name = 'wheels' }", mGame);
    auto* pieces = Make<TGameJoinPieces>("{ name = 'pieces' }", mGame);
    auto* quiet = Make<TBaseDialog>("{ name = 'quiet', serializable = false }", mGame);
    auto* progress = Make<TProgress>("{ name = 'bar', progress = 0.25 }", mGame);
    // Sets the flag on one dialog alone, so its first byte is 1 where the wheels and the join
    // pieces show 0.
    dialog->SetSkipHeldByScript(true);
    struct Case {
        const char* label;
        TSerializeEntity* window;
        TSaverRecordBytes expected;
    };
    // A dialog's record is 5 bytes: the skip-held flag, then the skip timer as a float. The two
    // minigames are expected to add nothing to it. The dialog with serializable = false writes no
    // bytes at all, and the progress bar writes its value in 4.
    const Case cases[] = {
        {"dialog", dialog, TSaverRecordBytes().Byte(1).Float(0)},
        {"wheels", wheels, TSaverRecordBytes().Byte(0).Float(0)},
        {"join pieces", pieces, TSaverRecordBytes().Byte(0).Float(0)},
        {"not serializable", quiet, TSaverRecordBytes()},
        {"progress", progress, TSaverRecordBytes().Float(0.25f)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordOf(*c.window), c.expected.Bytes()) << c.label;

    // They read the same bytes back.
    auto* other = Make<TBaseDialog>("{ name = 'other' }", mGame);
    // Both values differ from what a new dialog writes, 0 and 0, so a load that changed nothing
    // would be noticed.
    auto record = TSaverRecordBytes().Byte(1).Float(0.75f).Reader();
    ASSERT_TRUE(other->Deserialize(*record));
    EXPECT_EQ(record->GetBytesLeft(), 0);
    EXPECT_TRUE(other->IsSkipHeldByScript());
    EXPECT_FLOAT_EQ(other->GetSkipTimer(), 0.75f);
    // The bar was made at 0.25, so 0.5 can come only from the record.
    auto value = TSaverRecordBytes().Float(0.5f).Reader();
    ASSERT_TRUE(progress->Deserialize(*value));
    EXPECT_FLOAT_EQ(progress->GetProgress(), 0.5f);
    WispTest::TLogCapture log;
    // The flag is there but the 4 bytes of the timer are missing. The load must fail and log one
    // line that names the window.
    auto empty = TSaverRecordBytes().Byte(1).Reader();
    EXPECT_FALSE(other->Deserialize(*empty));
    EXPECT_EQ(log.Matching("The record of other is short").size(), 1u);
}

// The emitter and the physics field write the game's record after its window part.
TEST_F(SaverRecordTest, TheEmitterAndTheFieldWriteTheGamesRecordAfterItsWindowPart)
{
    auto* emitter = Make<TFxEmitter>("{ name = 'smoke', x = 12, y = 34, active = true }", mGame);
    auto* field = Make<TPhysicsField>(R"({ name = 'f', world = { gravity = {x = 0, y = 5}, bodies = {
        { name = 'ball', type = 2, position = {x = 100, y = 200}, shapes = { {type = 0, radius = 10} } } } } })",
                                      mGame);
    // The list type is spelled out because the two pointers have different types and a plain
    // braced list could not deduce a common one.
    for (TSerializeEntity* window : std::initializer_list<TSerializeEntity*>{emitter, field}) {
        const std::vector<uint8_t> game = RecordOf(*window);
        std::vector<uint8_t> saver;
        {
            // The window stays the same and only the flavour changes. The scope ends with this
            // block, since the next pass has to take its first record in the game's layout again.
            WispTest::TFlavourScope flavour(&TFlavour::ScreenSaver());
            saver = RecordOf(*window);
            TBuffer reader;
            reader.Assign(saver.data(), static_cast<int32_t>(saver.size()));
            EXPECT_TRUE(window->Deserialize(reader));
            // No byte left over shows that the saver reads exactly as much as it writes.
            EXPECT_EQ(reader.GetBytesLeft(), 0);
        }
        // The game's record must be the 17 bytes of the window part (four floats and a byte)
        // followed by the saver's record unchanged.
        std::vector<uint8_t> expected = TSaverRecordBytes().Window().Bytes();
        expected.insert(expected.end(), saver.begin(), saver.end());
        EXPECT_EQ(game, expected);
        // Without this check an empty saver record would pass whenever the game wrote the window
        // part alone.
        EXPECT_GT(saver.size(), 1u);
    }
}

// A 1 x 1 node grid at default alpha 0.5 with its first node at alpha 0.25 and an offset on the
// last; the fillable grid adds its own fields.
TEST_F(SaverOnlyRecordTest, GridRecordsHoldFloatColours)
{
    auto* nodes = Make<TNodeGrid>("{ name = 'nodes', w = 100, h = 100, rows = 1, columns = 1, defaultAlpha = 0.5 }");
    nodes->SetNodeAlpha(0, 0.25f);
    nodes->SetNodeOffset(3, TVec3(2, -3, 0));
    // 0.25 x 255 is 63.75, truncated to 63, so an alpha that was set is saved as 63/255. The
    // untouched nodes keep the exact 0.5 of the default, not 127/255.
    const float quarter = 63.0f / 255.0f;
    TSaverRecordBytes expected;
    // The header is 16 bytes: rows, columns, node count and default alpha. One cell has (1 + 1) x
    // (1 + 1) = 4 nodes.
    expected.Int(1).Int(1).Int(4).Float(0.5f);
    for (int i = 0; i < 4; ++i) {
        // Each node takes 44 bytes: colour, base colour and a three-float offset. Changing node
        // 0's alpha leaves its base at 0.5.
        expected.Color(1, 1, 1, i == 0 ? quarter : 0.5f).Color(1, 1, 1, 0.5f);
        expected.Float(i == 3 ? 2.0f : 0.0f).Float(i == 3 ? -3.0f : 0.0f).Float(0);
    }
    EXPECT_EQ(RecordOf(*nodes), expected.Bytes());

    auto* fill = Make<TFillableGrid>(
        "{ name = 'fill', w = 100, h = 100, rows = 1, columns = 1, alphaStep = 0.25, alphaThreshold = 0.125 }");
    TSaverRecordBytes fillExpected;
    fillExpected.Int(1).Int(1).Int(4).Float(1);
    for (int i = 0; i < 4; ++i)
        fillExpected.Color(1, 1, 1, 1).Color(1, 1, 1, 1).Float(0).Float(0).Float(0);
    // The fillable grid's own 21 bytes follow the last node, beginning with the alphaStep and
    // alphaThreshold given in its description.
    fillExpected.Float(0.25f).Float(0.125f).Int(0).Int(0).Float(1).Byte(0);
    EXPECT_EQ(RecordOf(*fill), fillExpected.Bytes());

    auto* cells = Make<TCellGrid>("{ name = 'cells', w = 100, h = 100, rows = 1, columns = 2, defaultAlpha = 0.3 }");
    // Row 0, column 1, counted from zero: the second of the two cells turns red.
    ApplyCellGridColorRGB(cells, 0, 1, 1, 0, 0);
    TSaverRecordBytes cellExpected;
    cellExpected.Int(1).Int(2).Int(2).Float(0.3f);
    // 0.3 as a byte is 76: the colour shows what the vertices carry, the base keeps 0.3.
    cellExpected.Color(1, 1, 1, 0.3f).Color(1, 1, 1, 0.3f);
    // Setting red, green and blue leaves the alpha at 0.3 and the base white. Cells have no
    // offset, so each takes 32 bytes, and their count is rows x columns.
    cellExpected.Color(1, 0, 0, 0.3f).Color(1, 1, 1, 0.3f);
    EXPECT_EQ(RecordOf(*cells), cellExpected.Bytes());
}

// Loaded colours come back as the vertices carry them: each channel times 255, truncated.
TEST_F(SaverOnlyRecordTest, LoadedColoursAreQuantisedAndBaseColoursKept)
{
    // The description names no rows or columns; the record's 1 x 1 header has to leave the grid
    // with 4 nodes.
    auto* nodes = Make<TNodeGrid>("{ name = 'nodes', w = 100, h = 100 }");
    TSaverRecordBytes record;
    record.Int(1).Int(1).Int(4).Float(1);
    for (int i = 0; i < 4; ++i)
        record.Color(0.5f, 0.5f, 0.5f, 0.5f).Color(0.5f, 0.25f, 0, 0.5f).Float(1).Float(2).Float(0);
    auto reader = record.Reader();
    ASSERT_TRUE(nodes->Deserialize(*reader));
    EXPECT_EQ(reader->GetBytesLeft(), 0);
    ASSERT_EQ(nodes->GetNodes().size(), 4u);
    // 0.5 x 255 is 127.5, truncated to 127, so the float that comes back is 127/255, slightly
    // below 0.5.
    const float half = 127.0f / 255.0f;
    for (const TNodeGrid::Node& node : nodes->GetNodes()) {
        EXPECT_EQ(node.mColor.GetValue(), 0x7F7F7F7Fu);
        EXPECT_EQ(node.mFloatColor, TColor(half, half, half, half));
        EXPECT_EQ(node.mFloatBaseColor, TColor(0.5f, 0.25f, 0, 0.5f));
        // The float base stays exact while its packed twin is truncated. From the high byte down
        // it holds alpha 7F, red 7F, green 3F (0.25 x 255 = 63.75, so 63) and blue 00.
        EXPECT_EQ(node.mBaseColor.GetValue(), 0x7F7F3F00u);
        for (uint32_t vertex : node.mVertices) {
            EXPECT_EQ(nodes->GetVertices()[vertex].color.GetValue(), 0x7F7F7F7Fu);
            // The offset moves the vertices; it is added to mPosition, not stored into it.
            EXPECT_FLOAT_EQ(nodes->GetVertices()[vertex].x, node.mPosition.x + 1.0f);
        }
    }

    auto* cells = Make<TCellGrid>("{ name = 'cells', w = 100, h = 100, rows = 1, columns = 1 }");
    auto cellRecord = TSaverRecordBytes().Int(1).Int(1).Int(1).Float(1).Color(0.5f, 1, 0, 0.5f).Color(0.5f, 0.5f, 0.5f, 0.5f).Reader();
    ASSERT_TRUE(cells->Deserialize(*cellRecord));
    const TCellGrid::Cell& cell = cells->GetCells()[0];
    EXPECT_EQ(cell.mColor.GetValue(), 0x7F7FFF00u);
    EXPECT_EQ(cell.mFloatColor, TColor(half, 1, 0, half));
    EXPECT_EQ(cell.mFloatBaseColor, TColor(0.5f, 0.5f, 0.5f, 0.5f));
    for (uint32_t vertex : cell.mVertices)
        EXPECT_EQ(cells->GetVertices()[vertex].color.GetValue(), 0x7F7FFF00u);
    // A reset returns the cell to the packed base colour.
    ApplyCellGridReset(cells);
    // Red, green and blue come from the loaded base of 0.5, but the alpha is FF: the reset takes
    // the default alpha, 1 in this record's header, in place of the base's 0.5.
    EXPECT_EQ(cells->GetCells()[0].mColor.GetValue(), 0xFF7F7F7Fu);

    // Channels beyond 0 .. 1 are clamped as they are read: packed, they would spill into the
    // next channel.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In the colour 2 becomes 1, while NaN and -1 become 0; in the base 1e12 becomes 1 and NaN
    // becomes 0. NaN compares false with everything, so a clamp has to be written to send it to 0.
    auto wild = TSaverRecordBytes().Int(1).Int(1).Int(1).Float(1).Color(2, nan, -1, 0.5f).Color(1e12f, 0, nan, 1).Reader();
    ASSERT_TRUE(cells->Deserialize(*wild));
    EXPECT_EQ(cells->GetCells()[0].mColor.GetValue(), 0x7FFF0000u);
    EXPECT_EQ(cells->GetCells()[0].mFloatBaseColor, TColor(1, 0, 0, 1));
    EXPECT_EQ(cells->GetCells()[0].mBaseColor.GetValue(), 0xFFFF0000u);
}

// A grid of more nodes than the record code handles at a time (10 x 10, 121 nodes): every node is
// written in order, read with its channels clamped, and a bad offset in the last node fails the
// record before any node changes.
TEST_F(SaverOnlyRecordTest, ALargeNodeGridRecordCoversEveryNode)
{
    auto* grid = Make<TNodeGrid>("{ name = 'grid', w = 200, h = 200, rows = 10, columns = 10 }");
    ASSERT_EQ(grid->GetNodes().size(), 121u);
    for (size_t i = 0; i < 121; ++i) {
        // Neighbouring alphas lie about 2.1 byte steps apart, so no two nodes share an alpha byte,
        // and the offsets differ too. A node skipped, repeated or swapped would change the record.
        grid->SetNodeAlpha(i, static_cast<float>(i) / 121.0f);
        grid->SetNodeOffset(i, TVec3(static_cast<float>(i), -static_cast<float>(i), 0));
    }
    TSaverRecordBytes saved;
    saved.Int(10).Int(10).Int(121).Float(1);
    // The expected bytes are taken from the grid's own floats, so this part checks order and
    // coverage; the quantising is checked by the load below.
    for (const TNodeGrid::Node& node : grid->GetNodes()) {
        const TColor& c = node.mFloatColor;
        const TColor& b = node.mFloatBaseColor;
        saved.Color(c.r, c.g, c.b, c.a).Color(b.r, b.g, b.b, b.a).Float(node.mOffset.x).Float(node.mOffset.y).Float(0);
    }
    EXPECT_EQ(RecordOf(*grid), saved.Bytes());

    const float nan = std::numeric_limits<float>::quiet_NaN();
    TSaverRecordBytes record;
    record.Int(10).Int(10).Int(121).Float(1);
    for (int i = 0; i < 121; ++i) {
        // One node far from the start gets the out-of-range channels, which shows that clamping
        // reaches beyond the first nodes and leaves the neighbours alone.
        if (i == 100)
            record.Color(2, nan, -1, 0.5f).Color(1e12f, 0, nan, 1);
        else
            record.Color(0.5f, 0.5f, 0.5f, 0.5f).Color(0.5f, 0.25f, 0, 0.5f);
        record.Float(1).Float(2).Float(0);
    }
    auto reader = record.Reader();
    ASSERT_TRUE(grid->Deserialize(*reader));
    EXPECT_EQ(reader->GetBytesLeft(), 0);
    const float half = 127.0f / 255.0f;
    // Called after the good load and again after the failed one, so both times the grid is held to
    // the same state.
    const auto expectLoaded = [&] {
        for (size_t i = 0; i < 121; ++i) {
            SCOPED_TRACE(i);
            const TNodeGrid::Node& node = grid->GetNodes()[i];
            const uint32_t color = i == 100 ? 0x7FFF0000u : 0x7F7F7F7Fu;
            EXPECT_EQ(node.mColor.GetValue(), color);
            EXPECT_EQ(node.mFloatColor, i == 100 ? TColor(1, 0, 0, half) : TColor(half, half, half, half));
            EXPECT_EQ(node.mFloatBaseColor, i == 100 ? TColor(1, 0, 0, 1) : TColor(0.5f, 0.25f, 0, 0.5f));
            EXPECT_EQ(node.mBaseColor.GetValue(), i == 100 ? 0xFFFF0000u : 0x7F7F3F00u);
            EXPECT_EQ(node.mOffset, TVec3(1, 2, 0));
            for (uint32_t vertex : node.mVertices) {
                EXPECT_EQ(grid->GetVertices()[vertex].color.GetValue(), color);
                EXPECT_FLOAT_EQ(grid->GetVertices()[vertex].x, node.mPosition.x + 1.0f);
                EXPECT_FLOAT_EQ(grid->GetVertices()[vertex].y, node.mPosition.y + 2.0f);
            }
        }
    };
    expectLoaded();

    TSaverRecordBytes bad;
    // Default alpha, colours and offsets all differ from the loaded ones, so any part of this
    // record that was applied would show. Its sole fault is the y offset of node 120, the last.
    bad.Int(10).Int(10).Int(121).Float(0.5f);
    for (int i = 0; i < 121; ++i)
        bad.Color(1, 0, 0, 1).Color(1, 0, 0, 1).Float(5).Float(i == 120 ? nan : 5.0f).Float(0);
    WispTest::TLogCapture log;
    auto badReader = bad.Reader();
    EXPECT_FALSE(grid->Deserialize(*badReader));
    EXPECT_TRUE(badReader->HasError());
    EXPECT_EQ(log.Matching("a node offset is not a number").size(), 1u);
    // The 1 is from the earlier load: the failed record's 0.5 must not be taken from the header
    // either.
    EXPECT_FLOAT_EQ(grid->GetDefaultAlpha(), 1.0f);
    expectLoaded();
}

// A count that is not the grid's own fails the record; the grid stays as it was.
TEST_F(SaverOnlyRecordTest, ARecordWhoseCountIsNotTheGridsFailsAndKeepsTheGrid)
{
    // count is what the header claims, records how many 44-byte nodes really follow. With count 4
    // and records 3 there are 132 bytes where 176 are needed. The 2 x 1 size needs 3 x 2 = 6
    // nodes, so 4 is refused. The 0 x 1 size comes with its matching count, 1 x 2 = 2, so the size
    // alone is at fault.
    struct Case {
        const char* label;
        int32_t rows, columns, count, records;
        const char* logged;
    };
    // The grid is 1 x 1 (4 nodes) before each load.
    const Case cases[] = {
        {"fewer nodes", 1, 1, 3, 3, "3 nodes saved for a grid of 4"},
        {"more nodes", 1, 1, 5, 5, "5 nodes saved for a grid of 4"},
        {"the old grid's count for a new size", 2, 1, 4, 4, "4 nodes saved for a grid of 6"},
        {"a count past the bytes", 1, 1, 4, 3, "the node record is short"},
        {"a negative count", 1, 1, -1, 0, "the node record is short"},
        {"a bad size", 0, 1, 2, 2, "0 x 1 cells refused"},
    };
    for (const Case& c : cases) {
        // A new grid for each case, so one case's outcome cannot hide in the next.
        auto* grid = Make<TNodeGrid>("{ name = 'grid', w = 100, h = 100, rows = 1, columns = 1 }");
        TSaverRecordBytes record;
        record.Int(c.rows).Int(c.columns).Int(c.count).Float(0.25f);
        for (int32_t i = 0; i < c.records; ++i)
            record.Color(1, 0, 0, 1).Color(1, 0, 0, 1).Float(5).Float(5).Float(0);
        WispTest::TLogCapture log;
        auto reader = record.Reader();
        EXPECT_FALSE(grid->Deserialize(*reader)) << c.label;
        EXPECT_TRUE(reader->HasError()) << c.label;
        EXPECT_EQ(log.Matching(c.logged).size(), 1u) << c.label;
        // Holds for the 2 x 1 and 0 x 1 headers too: the size is not taken before the record is
        // accepted.
        EXPECT_EQ(grid->GetRows(), 1u) << c.label;
        EXPECT_FLOAT_EQ(grid->GetDefaultAlpha(), 1.0f) << c.label;
        for (const TNodeGrid::Node& node : grid->GetNodes()) {
            EXPECT_EQ(node.mColor.GetValue(), 0xFFFFFFFFu) << c.label;
            EXPECT_EQ(node.mOffset, TVec3()) << c.label;
        }
        // The grid pointer is not used past this point; the next pass makes its own under the same
        // name.
        mScreen->DeleteChildren();
    }
    auto* cells = Make<TCellGrid>("{ name = 'cells', w = 100, h = 100, rows = 2, columns = 2 }");
    TSaverRecordBytes record;
    // Three complete cells follow, so the record is not short and the mismatch with 2 x 2 = 4
    // cells is what fails it.
    record.Int(2).Int(2).Int(3).Float(1);
    for (int i = 0; i < 3; ++i)
        record.Color(1, 0, 0, 1).Color(1, 0, 0, 1);
    WispTest::TLogCapture log;
    auto reader = record.Reader();
    EXPECT_FALSE(cells->Deserialize(*reader));
    EXPECT_EQ(log.Matching("3 cells saved for a grid of 4").size(), 1u);
    EXPECT_EQ(cells->GetCells()[0].mColor.GetValue(), 0xFFFFFFFFu);
}

// Each program reads its own grid records back: bytes in the game, floats in the saver.
TEST_P(FlavourRecordTest, GridRecordsRoundTripInTheirProgramsLayout)
{
    auto* nodes = Make<TNodeGrid>("{ name = 'nodes', w = 300, h = 200, rows = 2, columns = 3, defaultAlpha = 0.6 }");
    nodes->SetNodeAlpha(5, 0.2f);
    nodes->SetNodeOffset(6, TVec3(1.5f, 2.5f, 0));
    auto* cells = Make<TCellGrid>("{ name = 'cells', w = 300, h = 200, rows = 2, columns = 3 }");
    // The value's alpha byte is 00, yet the cell is expected back as 0xFF123456 at the end:
    // SetCellRGB keeps the cell's own alpha.
    cells->SetCellRGB(4, TColor32(0x00123456u));
    const size_t window = IsSaver() ? 0 : 17;
    const std::vector<uint8_t> nodeRecord = RecordOf(*nodes);
    const std::vector<uint8_t> cellRecord = RecordOf(*cells);
    // 2 x 3 cells have 3 x 4 = 12 nodes. A node is 44 bytes in the saver (16 + 16 + 12) and 20 in
    // the game, where each colour packs into 4. That makes 16 + 528 = 544 bytes against 17 + 16 +
    // 240 = 273.
    EXPECT_EQ(nodeRecord.size(), window + 16 + 12 * (IsSaver() ? 44 : 20));
    // Two colours per cell: 16 + 192 = 208 bytes in the saver, 17 + 16 + 48 = 81 in the game.
    EXPECT_EQ(cellRecord.size(), window + 16 + 6 * (IsSaver() ? 32 : 8));

    auto* nodeTarget = Make<TNodeGrid>("{ name = 'b', w = 300, h = 200 }");
    TBuffer nodeReader;
    nodeReader.Assign(nodeRecord.data(), static_cast<int32_t>(nodeRecord.size()));
    ASSERT_TRUE(nodeTarget->Deserialize(nodeReader));
    ASSERT_EQ(nodeTarget->GetNodes().size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
        // Packed colours are compared because both programs save enough to restore them exactly,
        // while a saver float may come back quantised, as 0.5 does to 127/255.
        EXPECT_EQ(nodeTarget->GetNodes()[i].mColor, nodes->GetNodes()[i].mColor) << i;
        EXPECT_EQ(nodeTarget->GetNodes()[i].mBaseColor, nodes->GetNodes()[i].mBaseColor) << i;
        EXPECT_EQ(nodeTarget->GetNodes()[i].mOffset, nodes->GetNodes()[i].mOffset) << i;
    }
    // Starts as a single cell, so the 6 cells found after the load must come from the record's 2 x
    // 3 header.
    auto* cellTarget = Make<TCellGrid>("{ name = 'd', w = 300, h = 200, rows = 1, columns = 1 }");
    TBuffer cellReader;
    cellReader.Assign(cellRecord.data(), static_cast<int32_t>(cellRecord.size()));
    ASSERT_TRUE(cellTarget->Deserialize(cellReader));
    ASSERT_EQ(cellTarget->GetCells().size(), 6u);
    EXPECT_EQ(cellTarget->GetCells()[4].mColor.GetValue(), 0xFF123456u);
}

} // namespace
