// Fuzz target: the first byte picks a node, fillable or cell grid, first set to a built 3 x 4
// mesh; the rest is read as its record (rows and columns may change). A failed read must leave a
// whole mesh; a good one is painted, written and read into a second grid of the class, which
// must take it whole and end with the same colours. Every vertex must stay listed by exactly one
// node or cell, in its colour. With WISP_FUZZ_FLAVOUR=saver the records are the screen saver's
// (no window part, float colours, counts that must match the grid).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "fuzz/fuzzflavour.h"
#include "fuzz/fuzzwindowtree.h"
#include "game/base/tbuffer.h"
#include "game/minigames/tcellgrid.h"
#include "game/minigames/tfillablegrid.h"
#include "game/minigames/tnodegrid.h"

using namespace LF50;

namespace {

TNodeGrid* gFuzzNodes[2] = {};
TFillableGrid* gFuzzFillable[2] = {};
TCellGrid* gFuzzCells[2] = {};

void MakeGridTree()
{
    TScreen* screen = MakeFuzzScreen();
    for (int i = 0; i < 2; ++i) {
        gFuzzNodes[i] = AddFuzzWindow<TNodeGrid>(screen, "nodes");
        gFuzzFillable[i] = AddFuzzWindow<TFillableGrid>(screen, "fillable");
        gFuzzCells[i] = AddFuzzWindow<TCellGrid>(screen, "cells");
    }
}

// The record that builds a 3 x 4 mesh, with the fill fields when asked: the game's without nodes
// or cells, the saver's with every one of them (its count must be the grid's), white.
void WriteBuiltRecord(TBuffer& buffer, bool fillable, bool cells)
{
    const bool saver = FuzzRunsSaver();
    if (!saver) {
        for (int i = 0; i < 4; ++i)
            buffer.WriteFloat(1.0f);
        buffer.WriteBool(false);
    }
    const int32_t count = !saver ? 0 : (cells ? 3 * 4 : 4 * 5);
    buffer.WriteInt(3);
    buffer.WriteInt(4);
    buffer.WriteInt(count);
    buffer.WriteFloat(1.0f);
    for (int32_t i = 0; i < count; ++i) {
        for (int f = 0; f < 8; ++f)
            buffer.WriteFloat(1.0f);
        if (!cells)
            for (int f = 0; f < 3; ++f)
                buffer.WriteFloat(0.0f);
    }
    if (fillable) {
        buffer.WriteFloat(0.1f);
        buffer.WriteFloat(0.0f);
        buffer.WriteInt(0);
        buffer.WriteInt(0);
        buffer.WriteFloat(1.0f);
        buffer.WriteBool(false);
    }
}

template <class TGrid>
void Reset(TGrid& grid, bool fillable)
{
    TBuffer record;
    WriteBuiltRecord(record, fillable, std::is_same_v<TGrid, TCellGrid>);
    TBuffer input;
    input.Assign(record.GetData(), record.GetSize());
    if (!grid.Deserialize(input) || grid.GetRows() != 3 || grid.GetColumns() != 4)
        std::abort();
}

template <class TOwner>
void CheckOwnership(const std::vector<TOwner>& owners, const TVertex2d* vertices, uint32_t count, uint32_t expected)
{
    if (count != expected)
        std::abort();
    std::vector<uint8_t> seen(count, 0);
    for (const TOwner& owner : owners)
        for (uint32_t vertex : owner.mVertices) {
            if (vertex >= count || seen[vertex]++ != 0 || !(vertices[vertex].color == owner.mColor))
                std::abort();
        }
    for (uint8_t once : seen)
        if (once != 1)
            std::abort();
}

void CheckMesh(TNodeGrid& grid)
{
    const uint32_t rows = grid.GetRows();
    const uint32_t columns = grid.GetColumns();
    if (grid.GetNodes().size() != size_t(rows + 1) * (columns + 1))
        std::abort();
    CheckOwnership(grid.GetNodes(), grid.GetVertices(), grid.GetVertexCount(), 2 * rows * (columns + 2) - 2);
}

void CheckMesh(TCellGrid& grid)
{
    const uint32_t rows = grid.GetRows();
    const uint32_t columns = grid.GetColumns();
    if (grid.GetCells().size() != size_t(rows) * columns)
        std::abort();
    CheckOwnership(grid.GetCells(), grid.GetVertices(), grid.GetVertexCount(), 2 * rows * (2 * columns + 1) - 2);
}

void Exercise(TNodeGrid& grid)
{
    grid.SetNodeAlpha(grid.GetNodes().size() / 2, 0.5f);
}

void Exercise(TFillableGrid& grid)
{
    grid.PaintAt(TPoint(0, 0));
    grid.PaintAt(TPoint(1 << 30, -(1 << 30)));
    grid.CheckFillComplete();
}

void Exercise(TCellGrid& grid)
{
    ApplyCellGridColorRGB(&grid, 0, 0, 1.0f, 0.0f, 0.0f);
    ApplyCellGridAlpha(&grid, grid.GetRows() - 1, grid.GetColumns() - 1, 0.25f);
    ApplyCellGridReset(&grid);
}

// owners: the member that answers the grid's nodes or cells.
template <class TGrid, class TOwners>
void Run(TGrid* grids[2], TOwners owners, bool fillable, const uint8_t* data, size_t size)
{
    TGrid& grid = *grids[0];
    Reset(grid, fillable);
    TBuffer input;
    input.Assign(data, static_cast<int32_t>(size));
    const bool loaded = grid.Deserialize(input);
    CheckMesh(grid);
    if (!loaded)
        return;
    Exercise(grid);
    CheckMesh(grid);
    TBuffer saved;
    grid.Serialize(saved);
    if (saved.HasError())
        std::abort();
    TGrid& copy = *grids[1];
    Reset(copy, fillable);
    TBuffer again;
    again.Assign(saved.GetData(), saved.GetSize());
    if (!copy.Deserialize(again) || again.GetBytesLeft() != 0)
        std::abort();
    CheckMesh(copy);
    const auto& a = (grid.*owners)();
    const auto& b = (copy.*owners)();
    if (a.size() != b.size())
        std::abort();
    for (size_t i = 0; i < a.size(); ++i) {
        if (!(a[i].mColor == b[i].mColor) || !(a[i].mBaseColor == b[i].mBaseColor))
            std::abort();
        // The saver keeps base colours as written, NaN bits and all; a loaded colour is what
        // its bytes show.
        if (FuzzRunsSaver() && (std::memcmp(&a[i].mFloatBaseColor, &b[i].mFloatBaseColor, sizeof(TColor)) != 0 ||
                                !(b[i].mFloatColor == b[i].mColor.ToColor())))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    InstallFuzzFlavour();
    MakeGridTree();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 16))
        return 0;
    switch (data[0] % 3) {
    case 0:
        Run(gFuzzNodes, &TNodeGrid::GetNodes, false, data + 1, size - 1);
        break;
    case 1:
        Run(gFuzzFillable, &TNodeGrid::GetNodes, true, data + 1, size - 1);
        break;
    default:
        Run(gFuzzCells, &TCellGrid::GetCells, false, data + 1, size - 1);
        break;
    }
    return 0;
}
