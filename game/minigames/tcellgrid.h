// TCellGrid ("CellGrid"): a picture divided into rows x columns cells over one triangle strip in
// which every cell owns its four corners, so that each cell carries its own flat tint and alpha.
// Scripts colour single cells through the game's CellGrid_ functions. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/render/tvertexarray.h"
#include "game/base/meshgrid.h"
#include "game/base/twindowrgba.h"

class TCellGrid : public TWindowRGBA {
public:
    struct Cell {
        // The colour of all the cell's vertices (alpha in the top byte).
        LF50::TColor32 mColor;
        // What a reset returns the cell to: white with the default alpha.
        LF50::TColor32 mBaseColor;
        // The two colours as floats, at the precision they were set with: the records that keep
        // float colours (TFlavour::GridRecordsKeepFloatColours) write these.
        LF50::TColor mFloatColor;
        LF50::TColor mFloatBaseColor;
        // Indices of the cell's own corner vertices (and joining vertices at row ends).
        TVertexList mVertices;

        // The cell and every vertex of it back to the base colour.
        void ResetToBase(LF50::TVertex2d* vertices);
    };

    TCellGrid();
    ~TCellGrid() override;

    // The creator of "CellGrid"; its address is the class id.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TCellGrid"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // The node grid's description (image, placement, counts, defaults), then the cell mesh.
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    void Draw() override;
    // Builds the mesh again for the current rows and columns.
    virtual void Rebuild();

    // The window record, rows, columns, cell count, default alpha, then per cell colour and
    // base colour; as the node grid's where records keep float colours.
    void Serialize(TBuffer& buffer) override;
    // As the node grid's: a short or damaged record fails with one log line, a changed size
    // rebuilds, of a differing cell count the cells that fit are applied; a float record must
    // hold exactly the cells of its size and its colours are quantised to bytes.
    bool Deserialize(TBuffer& buffer) override;

    // Cell operations by cell index (row x columns + column); out of range does nothing.
    // The alpha byte becomes 255 x alpha (clamped to 0 .. 1), the colour bytes stay.
    void SetCellAlpha(size_t cell, float alpha);
    // The red, green and blue bytes of rgb replace the cell's; its alpha stays.
    void SetCellRGB(size_t cell, LF50::TColor32 rgb);
    // Every cell back to its base colour, whose alpha becomes the default alpha (clamped).
    void ResetCells();

    uint32_t GetRows() const { return mLayout.mRows; }
    uint32_t GetColumns() const { return mLayout.mColumns; }
    size_t CellIndex(uint32_t row, uint32_t column) const { return size_t(row) * mLayout.mColumns + column; }
    float GetDefaultAlpha() const { return mLayout.mDefaultAlpha; }
    uint32_t GetVertexCount() const { return mVertexCount; }
    LF50::TVertex2d* GetVertices() const { return mVertices.get(); }
    const std::vector<Cell>& GetCells() const { return mCells; }

private:
    void BuildMesh();
    void PaintCell(Cell& cell, LF50::TColor32 color);
    void SerializeFloatColours(TBuffer& buffer) const;
    bool DeserializeFloatColours(TBuffer& buffer);

    TGridLayout mLayout;
    uint32_t mVertexCount = 0;
    std::unique_ptr<LF50::TVertex2d[]> mVertices;
    float mCellWidth = 0.0f;
    float mCellHeight = 0.0f;
    std::vector<Cell> mCells;
};

// The game's CellGrid_ functions on a window: nothing unless it is a cell grid and row <
// rows, column < columns.
void ApplyCellGridAlpha(LF50::TWindow* window, uint32_t row, uint32_t column, float alpha);
void ApplyCellGridColorRGB(LF50::TWindow* window, uint32_t row, uint32_t column, float r, float g, float b);
void ApplyCellGridReset(LF50::TWindow* window);
