// The node, fillable and cell grids: meshes, node and cell operations, painting, completion,
// records and their pixels on the software device.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "game/base/tbuffer.h"
#include "game/core/tgame.h"
#include "game/minigames/tcellgrid.h"
#include "game/minigames/tfillablegrid.h"
#include "game/minigames/tnodegrid.h"
#include "game/base/toolservices.h"
#include "tests/support/logsupport.h"
#include "tests/support/meshsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Checks three mesh grids from the description text that builds them down to the pixels they draw.
// Each grid splits a rectangle into rows and columns and keeps it as one triangle strip, where a
// node or cell lists the strip vertices it owns, so a colour or offset set on the owner has to
// reach all of them. The tests fix the strip's layout first and then rely on it for writes through
// owners, saved records and damaged ones. Painting lowers node alpha, counts filled nodes and runs
// a Lua callback once. Grids are children of a shared screen, so loops delete them between cases.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;

// One strip vertex as the layout test expects it: x and y in screen pixels, u and v as fractions
// of the grid's width and height. The depth is left out because it is checked to be 0 for each
// vertex.
struct TExpectedVertex {
    float x, y, u, v;
};

// Shared base of the mesh and pixel tests. The ownership check belongs after anything that writes
// colours or rebuilds a mesh, since a vertex left out of its owner's list would keep its old
// colour, and one listed twice would take the colour of whichever owner wrote last.
class MeshGridTest : public TMeshTest {
protected:
    // Every vertex listed by exactly one owner, in its owner's colour.
    template <class Owner>
    void ExpectEachVertexOwnedOnce(const std::vector<Owner>& owners, const TVertex2d* vertices, uint32_t count)
    {
        std::vector<int> seen(count, 0);
        for (const Owner& owner : owners)
            for (uint32_t vertex : owner.mVertices) {
                // An index past the strip would write outside the tally, so the check stops here.
                // ASSERT returns only from this helper; the calling test goes on.
                ASSERT_LT(vertex, count);
                ++seen[vertex];
                EXPECT_EQ(vertices[vertex].color, owner.mColor) << "vertex " << vertex;
            }
        // The second pass catches what the first cannot see: a vertex that no owner lists keeps a
        // tally of 0.
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(seen[i], 1) << "vertex " << i;
    }
    // Saves the window's record into a fresh buffer.
    template <class T>
    std::unique_ptr<TBuffer> Save(T& window)
    {
        auto buffer = std::make_unique<TBuffer>(128);
        window.Serialize(*buffer);
        // Writing leaves the position at the end of the record. Rewinding lets Deserialize read
        // from the first byte and lets a later GetBytesLeft of 0 prove that the whole record was
        // consumed.
        buffer->SetPosition(0);
        return buffer;
    }
};

// With r rows and c columns, a node strip has 2(c + 1) vertices a row and two joins between rows:
// 2 x 3 gives 16 + 2 = 18. Cells share no corners, so each brings four of its own: 2 x 3 gives 24
// + 2 = 26. The nodes number (r + 1)(c + 1), here 12.
TEST_F(MeshGridTest, MeshCountsFollowRowsAndColumns)
{
    struct Case {
        int rows;
        int columns;
        uint32_t nodeVertices;
        size_t nodes;
        uint32_t cellVertices;
        size_t cells;
    };
    const Case cases[] = {
        {1, 1, 4, 4, 4, 1},
        {10, 10, 238, 121, 418, 100},
        {2, 3, 18, 12, 26, 6},
        {3, 1, 16, 8, 16, 3},
    };
    // The cases cover a single cell without joins, the square 10 x 10, and two uneven shapes that
    // would expose swapped rows and columns: 3 x 1 needs 12 + 4 = 16 node vertices.
    for (const Case& c : cases) {
        const std::string keys = "{ name = 'grid', w = 300, h = 200, rows = " + std::to_string(c.rows) +
            ", columns = " + std::to_string(c.columns) + " }";
        auto* nodes = Make<TNodeGrid>(keys);
        EXPECT_EQ(nodes->GetVertexCount(), c.nodeVertices) << keys;
        EXPECT_EQ(nodes->GetNodes().size(), c.nodes) << keys;
        ExpectEachVertexOwnedOnce(nodes->GetNodes(), nodes->GetVertices(), nodes->GetVertexCount());
        auto* cells = Make<TCellGrid>(keys);
        EXPECT_EQ(cells->GetVertexCount(), c.cellVertices) << keys;
        EXPECT_EQ(cells->GetCells().size(), c.cells) << keys;
        ExpectEachVertexOwnedOnce(cells->GetCells(), cells->GetVertices(), cells->GetVertexCount());
        for (const TCellGrid::Cell& cell : cells->GetCells())
            EXPECT_GE(cell.mVertices.size(), 4u) << keys;
        mScreen->DeleteChildren();
    }
}

// Within a row the strip alternates between the upper and lower node of each column. To start the
// next row it repeats the last vertex of the old row and the first of the new one, which makes
// only triangles without area. Two extra vertices, an even number, also leave the winding of the
// next row's triangles unchanged.
TEST_F(MeshGridTest, ANodeStripRunsRowByRowWithTwoJoins)
{
    auto* grid = Make<TNodeGrid>("{ name = 'grid', x = 100, y = 50, w = 300, h = 100, rows = 2, columns = 3 }");
    const float third = 1.0f / 3.0f;
    const float twoThirds = 2.0f / 3.0f;
    const TExpectedVertex expected[] = {
        {100, 50, 0, 0},
        {100, 100, 0, 0.5f},
        {200, 50, third, 0},
        {200, 100, third, 0.5f},
        {300, 50, twoThirds, 0},
        {300, 100, twoThirds, 0.5f},
        {400, 50, 1, 0},
        {400, 100, 1, 0.5f},
        {400, 100, 1, 0.5f},
        {100, 100, 0, 0.5f}, // the joins
        {100, 100, 0, 0.5f},
        {100, 150, 0, 1},
        {200, 100, third, 0.5f},
        {200, 150, third, 1},
        {300, 100, twoThirds, 0.5f},
        {300, 150, twoThirds, 1},
        {400, 100, 1, 0.5f},
        {400, 150, 1, 1},
    };
    // The counts must agree before the loop, which walks the grid's count and would otherwise read
    // past the end of the expected table.
    ASSERT_EQ(grid->GetVertexCount(), std::size(expected));
    for (uint32_t i = 0; i < grid->GetVertexCount(); ++i) {
        const TVertex2d& v = grid->GetVertices()[i];
        EXPECT_FLOAT_EQ(v.x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(v.y, expected[i].y) << i;
        EXPECT_EQ(v.z, 0.0f) << i;
        EXPECT_FLOAT_EQ(v.u, expected[i].u) << i;
        EXPECT_FLOAT_EQ(v.v, expected[i].v) << i;
        EXPECT_EQ(v.color.GetValue(), kWhite) << i;
    }
    // The joins belong to the next row's right and left nodes.
    const auto listed = [grid](uint32_t r, uint32_t k) {
        const TVertexList& list = grid->GetNodes()[grid->NodeIndex(r, k)].mVertices;
        return std::vector<uint32_t>(list.begin(), list.end());
    };
    // Node (1, 3) ends the first row as vertex 7, is repeated as join 8 and returns as vertex 16
    // on the upper side of the second row. All three must move and fade together, or the mesh
    // would tear between the rows.
    EXPECT_EQ(listed(1, 3), (std::vector<uint32_t>{7, 8, 16}));
    EXPECT_EQ(listed(1, 0), (std::vector<uint32_t>{1, 9, 10}));
    EXPECT_EQ(listed(0, 0), (std::vector<uint32_t>{0}));
}

TEST_F(MeshGridTest, EveryCellOwnsTheFourCornersOfItsRectangle)
{
    auto* grid = Make<TCellGrid>("{ name = 'cells', x = 100, y = 50, w = 300, h = 100, rows = 2, columns = 3 }");
    for (uint32_t r = 0; r < 2; ++r)
        for (uint32_t k = 0; k < 3; ++k) {
            const TCellGrid::Cell& cell = grid->GetCells()[grid->CellIndex(r, k)];
            // A set folds a join into the corner it repeats, so a cell with five vertices still
            // yields four distinct points. Exact float comparison works here because the
            // coordinates are whole pixels.
            std::set<std::pair<float, float>> corners;
            for (uint32_t vertex : cell.mVertices)
                corners.insert({grid->GetVertices()[vertex].x, grid->GetVertices()[vertex].y});
            const float left = 100.0f + 100.0f * k;
            const float top = 50.0f + 50.0f * r;
            std::set<std::pair<float, float>> rectangle = {
                {left, top}, {left + 100, top}, {left, top + 50}, {left + 100, top + 50}};
            // The last cell of the first row and the first of the second hold a join too.
            if (r == 0 && k == 2)
                EXPECT_EQ(cell.mVertices.size(), 5u);
            else if (r == 1 && k == 0)
                EXPECT_EQ(cell.mVertices.size(), 5u);
            else
                EXPECT_EQ(cell.mVertices.size(), 4u);
            // Comparing whole sets shows both that no corner is missing and that no vertex strays
            // into a neighbouring cell.
            EXPECT_EQ(corners, rectangle) << r << ", " << k;
        }
}

TEST_F(MeshGridTest, TheDescriptionPlacesTheGridAndRefusesBadSizes)
{
    struct Case {
        const char* keys;
        // Whether a strip was built at all; refused counts leave the grid with no vertices.
        bool mesh;
        // Whether the window was widened to the full 1024 x 768 screen. The described rectangle
        // then lives on as the grid rectangle, which is what places the mesh.
        bool moved;
        // A grid that gets past the size check is disabled unless its description enables it. One
        // that stops at the size check stays enabled, as the row with the missing picture shows
        // without any enabled key.
        bool enabled;
        float defaultAlpha;
        const char* logged;
    };
    const Case cases[] = {
        {"x = 300, y = 200, w = 100, h = 50", true, true, false, 1, nullptr},
        {"w = 100, h = 50, enabled = true", true, true, true, 1, nullptr},
        {"w = 100, h = 50, defaultAlpha = 1.7", true, true, false, 1, nullptr},
        {"w = 100, h = 50, defaultAlpha = -0.5", true, true, false, 0, nullptr},
        {"w = 100, h = 50, rows = 0", false, true, false, 1, "0 x 10 cells refused"},
        {"w = 100, h = 50, columns = 1025", false, true, false, 1, "10 x 1025 cells refused"},
        {"w = 100, h = 50, rows = -3", false, true, false, 1, "-3 x 10 cells refused"},
        // Within the sides, but millions of vertices; 4 x 4 pixel cells over the screen fit.
        {"w = 100, h = 50, rows = 868, columns = 1024", false, true, false, 1, "868 x 1024 cells refused"},
        {"w = 1024, h = 768, rows = 192, columns = 256", true, true, false, 1, nullptr},
        // A size below 1 stops before the counts and the placement.
        {"x = 300, y = 200, w = 0, h = 50, enabled = true", false, false, true, 1, nullptr},
        {"image = 'missing.png', w = 100", false, false, true, 1, nullptr},
    };
    for (const Case& c : cases) {
        // Both classes go through the same table, so a change to how one of them reads its
        // description must keep the two in step.
        for (bool cells : {false, true}) {
            // The capture starts before the grid is made because the refusal is logged during
            // set-up. A new one for each pass keeps the count at one message.
            TLogCapture log;
            const std::string text = std::string("{ name = 'grid', ") + c.keys + " }";
            TWindow* window = nullptr;
            bool mesh = false;
            float defaultAlpha = 0;
            if (cells) {
                auto* grid = Make<TCellGrid>(text);
                mesh = grid->GetVertexCount() > 0;
                defaultAlpha = grid->GetDefaultAlpha();
                window = grid;
            } else {
                auto* grid = Make<TNodeGrid>(text);
                mesh = grid->GetVertexCount() > 0;
                defaultAlpha = grid->GetDefaultAlpha();
                // Only the first row both builds a mesh and starts with this position. Its
                // rectangle runs from (300, 200) to (400, 250), while the window itself covers the
                // screen.
                if (c.mesh && std::string(c.keys).starts_with("x = 300")) {
                    EXPECT_EQ(grid->GetGridRect(), TRect(300, 200, 400, 250));
                }
                window = grid;
            }
            EXPECT_EQ(mesh, c.mesh) << c.keys;
            EXPECT_EQ(window->GetRect() == TRect(0, 0, 1024, 768), c.moved) << c.keys;
            EXPECT_EQ(window->HasFlags(TWindow::kFlagEnabled), c.enabled) << c.keys;
            EXPECT_EQ(defaultAlpha, c.defaultAlpha) << c.keys;
            if (c.logged != nullptr) {
                EXPECT_EQ(log.Matching(c.logged).size(), 1u) << c.keys;
            }
            mScreen->DeleteChildren();
        }
    }
}

// Follows a change from its owner to the vertices, first for nodes and then for cells through the
// ApplyCellGrid functions. Those take a window and a row and column, and must leave the grid alone
// when either index is out of range or the window is another class.
TEST_F(MeshGridTest, NodeAndCellOperationsWriteThroughToTheirVertices)
{
    auto* nodes = Make<TNodeGrid>("{ name = 'grid', w = 300, h = 200, rows = 2, columns = 3 }");
    const size_t middle = nodes->NodeIndex(1, 1);
    nodes->SetNodeAlpha(middle, 0.5f);
    // Half of 255 is 127.5, and the fraction is dropped: alpha 127, or 0x7F. The colour channels
    // stay white.
    EXPECT_EQ(nodes->GetNodes()[middle].mColor.GetValue(), 0x7FFFFFFFu);
    nodes->SetNodeOffset(middle, TVec3(3, -4, 0));
    // In a 300 x 200 grid of 2 rows and 3 columns, node (1, 1) rests at (100, 100), so an offset
    // of (3, -4) puts its vertices at (103, 96).
    for (uint32_t vertex : nodes->GetNodes()[middle].mVertices) {
        EXPECT_FLOAT_EQ(nodes->GetVertices()[vertex].x, 103.0f);
        EXPECT_FLOAT_EQ(nodes->GetVertices()[vertex].y, 96.0f);
    }
    ExpectEachVertexOwnedOnce(nodes->GetNodes(), nodes->GetVertices(), nodes->GetVertexCount());
    // A rebuild resets the colours and leaves the offsets unapplied.
    nodes->Rebuild();
    // Rebuilding lays the vertices out afresh but keeps each node's stored offset. Code that
    // rebuilds and wants the displaced shape back has to apply the offsets again.
    EXPECT_EQ(nodes->GetNodes()[middle].mColor.GetValue(), kWhite);
    EXPECT_EQ(nodes->GetNodes()[middle].mOffset, TVec3(3, -4, 0));
    EXPECT_FLOAT_EQ(nodes->GetVertices()[nodes->GetNodes()[middle].mVertices[0]].x, 100.0f);

    auto* cells = Make<TCellGrid>("{ name = 'cells', w = 300, h = 200, rows = 2, columns = 3, defaultAlpha = 0.8 }");
    struct Case {
        const char* label;
        std::function<void()> change;
        // The colour of cell (0, 1) after the row has run. The rows build on each other: red keeps
        // alpha 0x7F from the row before, and a refused call must leave the previous value
        // standing, so their order matters.
        uint32_t cell01;
    };
    const Case cases[] = {
        {"alpha 0.5 is 127", [&] { ApplyCellGridAlpha(cells, 0, 1, 0.5f); }, 0x7FFFFFFFu},
        {"red keeps the alpha", [&] { ApplyCellGridColorRGB(cells, 0, 1, 1, 0, 0); }, 0x7FFF0000u},
        {"alpha above 1 is clamped", [&] { ApplyCellGridAlpha(cells, 0, 1, 2.0f); }, 0xFFFF0000u},
        {"alpha below 0 is clamped", [&] { ApplyCellGridAlpha(cells, 0, 1, -1.0f); }, 0x00FF0000u},
        {"row = rows is refused", [&] { ApplyCellGridAlpha(cells, 2, 1, 1.0f); }, 0x00FF0000u},
        {"column = columns is refused", [&] { ApplyCellGridColorRGB(cells, 0, 3, 0, 0, 1); }, 0x00FF0000u},
        {"another class is refused", [&] { ApplyCellGridAlpha(nodes, 0, 1, 1.0f); }, 0x00FF0000u},
        {"a reset takes the default alpha", [&] { ApplyCellGridReset(cells); }, 0xCCFFFFFFu},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(cells->GetCells()[cells->CellIndex(0, 1)].mColor.GetValue(), c.cell01) << c.label;
        // The neighbours on both sides keep their starting colour throughout: white at the default
        // alpha, 0.8 x 255 = 204, or 0xCC.
        EXPECT_EQ(cells->GetCells()[cells->CellIndex(0, 0)].mColor.GetValue(), 0xCCFFFFFFu) << c.label;
        EXPECT_EQ(cells->GetCells()[cells->CellIndex(0, 2)].mColor.GetValue(), 0xCCFFFFFFu) << c.label;
        ExpectEachVertexOwnedOnce(cells->GetCells(), cells->GetVertices(), cells->GetVertexCount());
    }
}

// The CellGrid_ rows reach the grid an item path names, each argument in its place.
TEST_F(MeshGridTest, TheCellGridRowsChangeTheNamedGridsCell)
{
    TGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    // The grid is made as a child of the game, because the Lua calls name it by a path and not by
    // a pointer.
    auto* cells = Make<TCellGrid>("{ name = 'cells', w = 300, h = 200, rows = 2, columns = 3, defaultAlpha = 0.8 }",
                                  game);
    const struct {
        const char* lua;
        // The colour of cell (1, 2) after the call. Swapped indices could not pass unnoticed,
        // since row 2 does not exist in a grid of two rows. An unknown grid name raises no error
        // and changes nothing.
        uint32_t cell12;
    } cases[] = {
        {"CellGrid_SetCellAlpha('cells', 1, 2, 0.5)", 0x7FFFFFFFu},
        {"CellGrid_SetCellColorRGB('cells', 1, 2, 0, 1, 0)", 0x7F00FF00u},
        {"CellGrid_SetCellAlpha('nowhere', 1, 2, 1)", 0x7F00FF00u},
        {"CellGrid_Reset('cells')", 0xCCFFFFFFu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Eval(c.lua), "") << c.lua;
        EXPECT_EQ(cells->GetCells()[cells->CellIndex(1, 2)].mColor.GetValue(), c.cell12) << c.lua;
        EXPECT_EQ(cells->GetCells()[cells->CellIndex(0, 1)].mColor.GetValue(), 0xCCFFFFFFu) << c.lua;
    }
}

// Source and target differ in size on purpose: the target starts at the default 10 x 10 and must
// become 3 x 2, so its mesh has to be rebuilt from the record before the node values can be put
// back.
TEST_F(MeshGridTest, RecordsRoundTripAndRebuildToTheSavedSize)
{
    auto* source = Make<TNodeGrid>("{ name = 'a', w = 300, h = 200, rows = 3, columns = 2, defaultAlpha = 0.6 }");
    source->SetNodeAlpha(4, 0.2f);
    source->SetNodeOffset(5, TVec3(1.5f, 2.5f, 0));
    source->SetAlpha(0.75f);
    std::unique_ptr<TBuffer> saved = Save(*source);
    auto* target = Make<TNodeGrid>("{ name = 'b', w = 300, h = 200 }");
    ASSERT_TRUE(target->Deserialize(*saved));
    // No bytes left over means that reading consumes exactly what writing produced; anything saved
    // after this window would otherwise be read from the wrong place.
    EXPECT_EQ(saved->GetBytesLeft(), 0);
    EXPECT_EQ(target->GetRows(), 3u);
    EXPECT_EQ(target->GetColumns(), 2u);
    EXPECT_EQ(target->GetVertexCount(), source->GetVertexCount());
    EXPECT_FLOAT_EQ(target->GetDefaultAlpha(), 0.6f);
    EXPECT_FLOAT_EQ(target->GetAlpha(), 0.75f);
    for (size_t i = 0; i < source->GetNodes().size(); ++i) {
        EXPECT_EQ(target->GetNodes()[i].mColor, source->GetNodes()[i].mColor) << i;
        EXPECT_EQ(target->GetNodes()[i].mBaseColor, source->GetNodes()[i].mBaseColor) << i;
        EXPECT_EQ(target->GetNodes()[i].mOffset, source->GetNodes()[i].mOffset) << i;
    }
    for (uint32_t i = 0; i < source->GetVertexCount(); ++i) {
        EXPECT_EQ(target->GetVertices()[i].color, source->GetVertices()[i].color) << i;
        // Node 5 was displaced before saving, so equal positions show that loading applies the
        // stored offsets to the vertices as well as keeping them. A plain rebuild would leave them
        // at rest.
        EXPECT_EQ(target->GetVertices()[i].x, source->GetVertices()[i].x) << i;
    }

    auto* cells = Make<TCellGrid>("{ name = 'c', w = 300, h = 200, rows = 1, columns = 4 }");
    // The argument's alpha byte is 0, yet the loaded cell reads 0xFF123456: setting the RGB
    // replaces only the three colour channels and keeps the cell's alpha.
    cells->SetCellRGB(2, TColor32(0x00123456u));
    cells->SetCellAlpha(3, 0.5f);
    std::unique_ptr<TBuffer> savedCells = Save(*cells);
    // A grid of 25 cells loads a record of 4, so the old cells and their vertex lists have to be
    // dropped, not just overwritten.
    auto* cellTarget = Make<TCellGrid>("{ name = 'd', w = 300, h = 200, rows = 5, columns = 5 }");
    ASSERT_TRUE(cellTarget->Deserialize(*savedCells));
    ASSERT_EQ(cellTarget->GetCells().size(), 4u);
    EXPECT_EQ(cellTarget->GetCells()[2].mColor.GetValue(), 0xFF123456u);
    EXPECT_EQ(cellTarget->GetCells()[3].mColor.GetValue(), 0x7FFFFFFFu);
    ExpectEachVertexOwnedOnce(cellTarget->GetCells(), cellTarget->GetVertices(), cellTarget->GetVertexCount());
}

// A node-grid record of the window part, then the header and count node records as given.
std::unique_ptr<TBuffer> NodeRecord(int32_t rows, int32_t columns, int32_t count, int32_t records, uint32_t colour)
{
    auto buffer = std::make_unique<TBuffer>(128);
    // Stands for the part every record begins with, four floats and a flag, which must be there
    // for the grid's own header to be read from the right position.
    for (int i = 0; i < 4; ++i)
        buffer->WriteFloat(1.0f);
    buffer->WriteBool(false);
    buffer->WriteInt(rows);
    buffer->WriteInt(columns);
    // The count is written as given and need not match the number of node records that follow.
    // This is how the cases below make a record that promises more than it holds.
    buffer->WriteInt(count);
    buffer->WriteFloat(1.0f);
    for (int32_t i = 0; i < records; ++i) {
        // A node record is two colours, the current and the base one, followed by the three parts
        // of its offset. Both colours get the same value, so the count of red nodes does not
        // depend on their order.
        buffer->WriteInt(static_cast<int32_t>(colour));
        buffer->WriteInt(static_cast<int32_t>(colour));
        buffer->WriteFloat(0.0f);
        buffer->WriteFloat(0.0f);
        buffer->WriteFloat(0.0f);
    }
    buffer->SetPosition(0);
    return buffer;
}

// Separates two kinds of mismatch. A count that differs from the mesh is accepted, and only the
// nodes both sides have are applied; a count the bytes cannot hold, or refused rows and columns,
// fails the load and leaves the mesh and its colours as they were.
TEST_F(MeshGridTest, MismatchedCountsApplyWhatFitsAndDamagedSizesFail)
{
    struct Case {
        const char* label;
        int32_t rows, columns, count, records;
        bool loaded;
        // How many nodes carry the record's red afterwards. A failed load must give 0: with a
        // count of 6 and five records present, not even the complete records may be applied.
        size_t nodesRed;
        const char* logged;
    };
    // The grid is 1 x 1 (4 nodes) before each load.
    const Case cases[] = {
        {"fewer nodes than the mesh", 1, 1, 2, 2, true, 2, nullptr},
        {"more nodes than the mesh", 1, 1, 6, 6, true, 4, nullptr},
        {"a count past the bytes", 1, 1, 6, 5, false, 0, "the node record is short"},
        {"a negative count", 1, 1, -1, 0, false, 0, "the node record is short"},
        {"a huge count", 1, 1, 0x7FFFFFFF, 1, false, 0, "the node record is short"},
        {"rows of 0", 0, 1, 2, 2, false, 0, "0 x 1 cells refused"},
        {"columns past 1024", 1, 5000, 2, 2, false, 0, "1 x 5000 cells refused"},
        {"more vertices than a grid may have", 868, 1024, 2, 2, false, 0, "868 x 1024 cells refused"},
        {"a negative size", -1, -1, 2, 2, false, 0, "-1 x -1 cells refused"},
    };
    for (const Case& c : cases) {
        auto* grid = Make<TNodeGrid>("{ name = 'grid', w = 300, h = 200, rows = 1, columns = 1 }");
        // Started after the grid is made, so that the single line expected below can only come
        // from the load.
        TLogCapture log;
        std::unique_ptr<TBuffer> record = NodeRecord(c.rows, c.columns, c.count, c.records, 0xFFFF0000u);
        EXPECT_EQ(grid->Deserialize(*record), c.loaded) << c.label;
        // The grid still has its four vertices in every row, including those whose sizes are
        // refused: the new size must be judged before the old mesh is given up.
        EXPECT_EQ(grid->GetVertexCount(), 4u) << c.label;
        size_t red = 0;
        for (const TNodeGrid::Node& node : grid->GetNodes())
            red += node.mColor.GetValue() == 0xFFFF0000u ? 1 : 0;
        EXPECT_EQ(red, c.nodesRed) << c.label;
        ExpectEachVertexOwnedOnce(grid->GetNodes(), grid->GetVertices(), grid->GetVertexCount());
        if (c.logged != nullptr) {
            EXPECT_EQ(log.Matching(c.logged).size(), 1u) << c.label;
            EXPECT_EQ(log.Lines().size(), 1u) << c.label;
        }
        mScreen->DeleteChildren();
    }
    // A record cut inside the nodes fails the same way, for the cell grid too.
    auto* cells = Make<TCellGrid>("{ name = 'c', w = 300, h = 200, rows = 1, columns = 2 }");
    std::unique_ptr<TBuffer> saved = Save(*cells);
    TBuffer cut(128);
    // Three bytes short leaves the count intact and breaks only the last cell's record, so the
    // shortage has to be found from the bytes remaining.
    cut.WriteBytes(saved->GetData(), saved->GetSize() - 3);
    cut.SetPosition(0);
    TLogCapture log;
    EXPECT_FALSE(cells->Deserialize(cut));
    EXPECT_EQ(log.Matching("the cell record is short").size(), 1u);
}

// A 40 x 20 picture: opaque on the left half of the top half, alpha 51 on the left half of the
// bottom half, transparent on the right.
std::vector<uint32_t> HalfOpaquePixels()
{
    // The vector starts at zero, so the right half stays fully transparent. The lower left gets
    // alpha 0x33 = 51, which is 0.2 of 255.
    std::vector<uint32_t> pixels(40 * 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            pixels[static_cast<size_t>(y) * 40 + x] = y < 10 ? 0xFFFFFFFFu : 0x33FFFFFFu;
    return pixels;
}

// A node's weight is the mean alpha of the picture within half a cell of it. The node in column 2
// sits at x = 20 and spans 15 to 25, half of it opaque, which gives 0.5 in the top row.
TEST_F(MeshGridTest, WeightsAverageThePictureAlphaAroundEachNode)
{
    AddImage("dust.png", 40, 20, HalfOpaquePixels());
    auto* grid = Make<TFillableGrid>("{ name = 'dust', image = 'dust.png', rows = 2, columns = 4 }");
    // Node spans are 10 pixels wide and high, cut at the picture's edges.
    const std::vector<float> expected = {
        1.0f, 1.0f, 0.5f, 0, 0, // rows 0 .. 5
        0.6f, 0.6f, 0.3f, 0, 0, // rows 5 .. 15: half opaque, half 0.2
        0.2f, 0.2f, 0.1f, 0, 0, // rows 15 .. 20
    };
    ASSERT_EQ(grid->GetWeights().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(grid->GetWeights()[i], expected[i], 1e-6) << i;
    // Any weight above zero makes a node fillable, even the 0.1 at the bottom: three columns in
    // three rows give 9. The transparent nodes at the right do not count, so a player need not
    // paint them.
    EXPECT_EQ(grid->GetFillableCount(), 9);
    EXPECT_EQ(grid->GetGridRect(), TRect(0, 0, 40, 20));
}

TEST_F(MeshGridTest, APassTakesTheStepAndCountsTheNodeOnceAtTheThreshold)
{
    AddFlatImage("opaque.png", 40, 40, kWhite);
    auto* grid = Make<TFillableGrid>("{ name = 'dust', image = 'opaque.png', rows = 1, columns = 1 }");
    std::vector<int> bytes;
    // The loop ends because a pass over a node already at alpha 0 reports false. A step of 0.1 is
    // 25.5 of 255 and fractions are dropped, so each pass takes 26 until the last, which stops at
    // 0 instead of going from 21 below it.
    while (grid->PaintNode(0, 0, 0.1f))
        bytes.push_back(grid->GetNodes()[0].mColor.GetAlpha());
    EXPECT_EQ(bytes, (std::vector<int>{229, 203, 177, 151, 125, 99, 73, 47, 21, 0}));
    EXPECT_EQ(grid->GetFilledCount(), 1);
    for (uint32_t vertex : grid->GetNodes()[0].mVertices)
        EXPECT_EQ(grid->GetVertices()[vertex].color.GetAlpha(), 0);
    // Outside the nodes, and a negative step that would wrap the byte.
    EXPECT_FALSE(grid->PaintNode(2, 0, 0.1f));
    EXPECT_FALSE(grid->PaintNode(0, 2, 0.1f));
    // The pass is still reported as made, although the alpha is held at 255.
    EXPECT_TRUE(grid->PaintNode(1, 1, -0.5f));
    EXPECT_EQ(grid->GetNodes()[grid->NodeIndex(1, 1)].mColor.GetAlpha(), 255);
    // A node at or below the threshold at full alpha counts on its first pass.
    auto* faint =
        Make<TFillableGrid>("{ name = 'faint', image = 'opaque.png', rows = 1, columns = 1, alphaThreshold = 1 }");
    EXPECT_TRUE(faint->PaintNode(0, 0, 0.1f));
    // The second pass still lowers the alpha but must not count the node again, or repeated
    // strokes over one place could complete the fill.
    EXPECT_TRUE(faint->PaintNode(0, 0, 0.1f));
    EXPECT_EQ(faint->GetFilledCount(), 1);
    // Without a picture the alpha still falls, but nothing reports a change.
    auto* bare = Make<TFillableGrid>("{ name = 'bare', w = 40, h = 40, rows = 1, columns = 1 }");
    EXPECT_FALSE(bare->PaintNode(0, 0, 0.1f));
    EXPECT_EQ(bare->GetNodes()[0].mColor.GetAlpha(), 229);
}

// The brush rectangle is laid around the pointer, and its corners are divided by the 50 pixel
// cells and rounded to nodes. At (105, 100) it spans x from 85 to 125, so 1.7 and 2.5 become
// columns 2 and 3. Corners beyond the grid are clamped to the nearest edge node.
TEST_F(MeshGridTest, TheBrushCoversTheNodesOfItsCornersClampedToTheGrid)
{
    struct Case {
        const char* label;
        TPoint pointer;
        std::set<std::pair<uint32_t, uint32_t>> painted;
    };
    const Case cases[] = {
        {"on a node", {100, 100}, {{2, 2}}},
        {"at a cell's centre", {125, 125}, {{2, 2}, {2, 3}, {3, 2}, {3, 3}}},
        {"halfway rounds away from zero", {105, 100}, {{2, 2}, {2, 3}}},
        {"at the right edge", {499, 250}, {{5, 10}}},
        {"past the bottom right corner", {600, 600}, {{10, 10}}},
        {"before the top left corner", {-100, -5}, {{0, 0}}},
    };
    for (const Case& c : cases) {
        auto* grid =
            Make<TFillableGrid>("{ name = 'g', w = 500, h = 500, brushRect = { x = -20, y = -20, w = 40, h = 40 } }");
        grid->PaintAt(c.pointer);
        std::set<std::pair<uint32_t, uint32_t>> painted;
        for (uint32_t r = 0; r <= 10; ++r)
            for (uint32_t k = 0; k <= 10; ++k)
                if (grid->GetNodes()[grid->NodeIndex(r, k)].mColor.GetAlpha() != 255)
                    painted.insert({r, k});
        EXPECT_EQ(painted, c.painted) << c.label;
        mScreen->DeleteChildren();
    }
}

// Follows a whole stroke: press, moves, release, then a save and a load. The picture gives 10 x 10
// fillable nodes and alphaStep 1 clears a node in one pass, so the filled count rises by one with
// each new node and 0.8 is reached at exactly 80.
TEST_F(MeshGridTest, TheFillCompletesOnceAtItsFractionAndNotAgainAfterALoad)
{
    AddFlatImage("opaque.png", 90, 90, kWhite);
    EXPECT_EQ(Eval("fills = 0"), "");
    const std::string description = "{ name = 'lid', image = 'opaque.png', x = 100, y = 100, rows = 9, "
                                    "columns = 9, alphaStep = 1, fillPercent = 0.8, enabled = true, "
                                    "onFillComplete = function() fills = fills + 1 end }";
    auto* grid = Make<TFillableGrid>(description);
    ASSERT_EQ(grid->GetFillableCount(), 100);
    // Outside the grid nothing starts; a move without a press paints nothing.
    EXPECT_FALSE(grid->OnMouseDown(TPoint(99, 150)));
    EXPECT_FALSE(grid->OnMouseMove(TPoint(150, 150)));
    EXPECT_FALSE(grid->IsPainting());
    // The press paints the node at (0, 0) of the grid.
    EXPECT_TRUE(grid->OnMouseDown(TPoint(100, 100)));
    EXPECT_TRUE(grid->IsPainting());
    EXPECT_EQ(grid->GetFilledCount(), 1);
    // Nodes 1 to 78, read as row and column digits, join the one from the press to make 79, one
    // short of the goal. PaintNode only counts; the completion check is a separate call.
    for (uint32_t node = 1; node < 79; ++node)
        grid->PaintNode(node / 10, node % 10, 1.0f);
    grid->CheckFillComplete();
    EXPECT_EQ(Eval("return fills"), "0");
    // The move onto node (9, 9) brings the count to 80.
    EXPECT_FALSE(grid->OnMouseMove(TPoint(190, 150)));
    EXPECT_TRUE(grid->OnMouseMove(TPoint(189, 189)));
    EXPECT_EQ(grid->GetFilledCount(), 80);
    EXPECT_EQ(Eval("return fills"), "1");
    // The stroke goes on after completion and brings the count to 81, but the callback stays at
    // one run.
    EXPECT_TRUE(grid->OnMouseMove(TPoint(180, 189)));
    EXPECT_EQ(Eval("return fills"), "1");
    // A release ends the stroke wherever the pointer is, here far outside the grid. Otherwise the
    // next move back over it would go on painting without a button held.
    EXPECT_TRUE(grid->OnMouseUp(TPoint(0, 0)));
    EXPECT_FALSE(grid->OnMouseMove(TPoint(150, 150)));

    std::unique_ptr<TBuffer> saved = Save(*grid);
    auto* loaded = Make<TFillableGrid>(description);
    ASSERT_TRUE(loaded->Deserialize(*saved));
    EXPECT_EQ(saved->GetBytesLeft(), 0);
    // The completed state is part of the record. Without it the next painted node would find 81 or
    // more of 100 filled and run the callback a second time.
    EXPECT_TRUE(loaded->IsFillComplete());
    EXPECT_EQ(loaded->GetFilledCount(), 81);
    EXPECT_EQ(loaded->GetFillableCount(), 100);
    EXPECT_FLOAT_EQ(loaded->GetFillFraction(), 0.8f);
    EXPECT_FLOAT_EQ(loaded->GetAlphaStep(), 1.0f);
    // This point rounds to node (9, 7), still unpainted, so the count moves from 81 to 82 and
    // really does pass through the completion check.
    EXPECT_TRUE(loaded->OnMouseDown(TPoint(170, 189)));
    EXPECT_EQ(loaded->GetFilledCount(), 82);
    EXPECT_EQ(Eval("return fills"), "1");
}

TEST_F(MeshGridTest, APictureThatCannotBeReadOrIsClearGivesNoFillableNodes)
{
    AddImage("locked.png", 40, 40, std::vector<uint32_t>(1600, kWhite), false);
    TLogCapture log;
    auto* locked = Make<TFillableGrid>("{ name = 'lid', image = 'locked.png', rows = 2, columns = 2 }");
    EXPECT_EQ(log.Matching("TFillableGrid \"lid\": can't lock texture").size(), 1u);
    EXPECT_TRUE(locked->GetWeights().empty());
    // The mesh does not depend on reading the picture's pixels: 2 x 2 cells still give 2 x 6 + 2 =
    // 14 vertices, only without weights.
    EXPECT_EQ(locked->GetVertexCount(), 14u);

    // A clear picture completes at the first change (0 >= 0).
    AddFlatImage("clear.png", 40, 40, 0x00FFFFFFu);
    EXPECT_EQ(Eval("fills = 0"), "");
    auto* clear = Make<TFillableGrid>("{ name = 'clear', image = 'clear.png', rows = 2, columns = 2, "
                                      "onFillComplete = function() fills = fills + 1 end }");
    EXPECT_EQ(clear->GetFillableCount(), 0);
    // Having nothing to fill does not complete the grid at set-up; the callback waits for the
    // player's first press.
    EXPECT_EQ(Eval("return fills"), "0");
    EXPECT_TRUE(clear->OnMouseDown(TPoint(20, 20)));
    EXPECT_EQ(Eval("return fills"), "1");
    clear->CheckFillComplete();
    EXPECT_EQ(Eval("return fills"), "1");
}

class MeshGridPixelTest : public MeshGridTest {
protected:
    // Reads one pixel of the last drawn frame, stored row by row at 1024 pixels a row. Draw must
    // run first, as the vector is empty until then.
    uint32_t At(int x, int y) const { return mPixels.at(static_cast<size_t>(y) * 1024 + x); }
    void Draw(TWindow& window) { mPixels = Render(window); }

    std::vector<uint32_t> mPixels;
};

TEST_F(MeshGridPixelTest, ANodeAtAlphaZeroShowsTheBackgroundAroundIt)
{
    AddFlatImage("white.png", 200, 200, kWhite);
    auto* grid = Make<TNodeGrid>("{ name = 'g', image = 'white.png', x = 100, y = 100, rows = 2, columns = 2 }");
    grid->SetNodeAlpha(grid->NodeIndex(1, 1), 0.0f);
    Draw(*grid);
    // The pixel centre lies half a pixel off the node: a trace of the picture is left.
    EXPECT_LE(At(200, 200) & 0xFF, 4u);
    // This pixel and the next lie in triangles that do not touch the middle node, so they stay
    // pure white. They show that fading one node affects only the triangles it is a corner of.
    EXPECT_EQ(At(101, 101), kWhite);
    EXPECT_EQ(At(297, 297), kWhite);
    // (180.5, 180.5) takes 0.6 of its triangle's colour from the node.
    const uint32_t faded = At(180, 180) & 0xFF;
    // The pixel is 0.805 of the way across and down its cell, so the faded node weighs 0.805 +
    // 0.805 - 1 = 0.61. The remaining 0.39 of white over black is about 99, or 0x63, with some
    // room on both sides for rounding.
    EXPECT_GT(faded, 0x58u);
    EXPECT_LT(faded, 0x6Cu);
    EXPECT_EQ(At(99, 150), kBlack);
    EXPECT_EQ(At(300, 150), kBlack);
}

// Cells share no vertices, so a colour stops at the cell's border instead of blending into the
// next one as it does between nodes. Cell (0, 1) covers x from 100 to 199 and y from 0 to 99, and
// the probes sit on both sides of those limits.
TEST_F(MeshGridPixelTest, ARedCellHasHardEdgesOnItsNeighbours)
{
    AddFlatImage("panes.png", 300, 200, kWhite);
    auto* grid = Make<TCellGrid>("{ name = 'panes', image = 'panes.png', rows = 2, columns = 3 }");
    ApplyCellGridColorRGB(grid, 0, 1, 1, 0, 0);
    Draw(*grid);
    const struct {
        int x, y;
        uint32_t colour;
    } probes[] = {
        {99, 50, kWhite},   {100, 50, 0xFFFF0000u}, {199, 50, 0xFFFF0000u}, {200, 50, kWhite}, {150, 99, 0xFFFF0000u},
        {150, 100, kWhite}, {150, 150, kWhite},     {50, 150, kWhite},      {300, 50, kBlack},
    };
    for (const auto& p : probes)
        EXPECT_EQ(At(p.x, p.y), p.colour) << p.x << ", " << p.y;
}

TEST_F(MeshGridPixelTest, GridLinesAreDrawnWithoutAPicture)
{
    for (bool cells : {false, true}) {
        const std::string description = "{ name = 'lines', x = 100, y = 100, w = 200, h = 200, rows = 2, "
                                        "columns = 2, showGrid = true }";
        TWindow* window = cells ? static_cast<TWindow*>(Make<TCellGrid>(description))
                                : static_cast<TWindow*>(Make<TNodeGrid>(description));
        Draw(*window);
        // The strip's lines cross the row y = 150 at the three column lines and two diagonals.
        int crossings = 0;
        // Counts the steps from a pixel that is not white to a white one, so a line more than one
        // pixel wide still counts once. The lines lie near x = 100, 150, 200, 250 and 300.
        for (int x = 95; x < 306; ++x)
            crossings += At(x, 150) == kWhite && At(x - 1, 150) != kWhite ? 1 : 0;
        EXPECT_EQ(crossings, 5) << cells;
        EXPECT_EQ(At(125, 150), kBlack) << cells;
        EXPECT_EQ(At(275, 150), kBlack) << cells;
        mScreen->DeleteChildren();
    }
    // Edit mode adds the node grid's outline; without a picture or lines nothing else shows.
    auto* grid = Make<TNodeGrid>("{ name = 'plain', x = 100, y = 100, w = 200, h = 200 }");
    Draw(*grid);
    EXPECT_EQ(At(150, 100), kBlack);
    SetEditMode(true);
    Draw(*grid);
    SetEditMode(false);
    EXPECT_EQ(At(150, 100), 0xFF00FF33u);
    EXPECT_EQ(At(150, 150), kBlack);
}

} // namespace
