// TNodeGrid: a picture stretched over one triangle strip of rows x columns quads whose corner
// points, the nodes, carry their own colour and alpha, so that a node's alpha fades the picture
// around it. No window type names it: it is the fillable grid's base. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/tvector.h"
#include "core/render/tvertexarray.h"
#include "game/base/meshgrid.h"
#include "game/base/twindowrgba.h"

class TNodeGrid : public TWindowRGBA {
public:
    struct Node {
        // The colour of the node's vertices (alpha in the top byte).
        LF50::TColor32 mColor;
        // White with the default alpha; saved with the node.
        LF50::TColor32 mBaseColor;
        // The two colours as floats, at the precision they were set with: the records that keep
        // float colours (TFlavour::GridRecordsKeepFloatColours) write these.
        LF50::TColor mFloatColor;
        LF50::TColor mFloatBaseColor;
        LF50::TVec3 mPosition;
        // The node's vertices stand at position + offset once an offset is set.
        LF50::TVec3 mOffset;
        // Indices of every vertex standing at this node (one to three).
        TVertexList mVertices;

        // Every vertex of the node back to the base colour and to the node's position, and the
        // node's colour with them.
        void ResetToBase(LF50::TVertex2d* vertices);
    };

    TNodeGrid();
    ~TNodeGrid() override;

    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TNodeGrid"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // Reads the description and builds the mesh.
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    void Draw() override;
    // Builds the mesh again for the current rows and columns: colours back to white with the
    // default alpha; offsets stay in the nodes but are not applied.
    virtual void Rebuild();

    // The window record, rows, columns, node count, default alpha, then per node colour, base
    // colour and offset. Where records keep float colours there is no window record (the base
    // holds a colour only) and both colours are four floats.
    void Serialize(TBuffer& buffer) override;
    // False (one log line) for a short or damaged record; the mesh then stays as it was. A
    // changed size rebuilds before the nodes; of a node count that differs from the mesh's the
    // nodes that fit are applied. A float record must hold exactly the nodes of its size, and its
    // colours are quantised to bytes as the vertices carry them.
    bool Deserialize(TBuffer& buffer) override;

    // Node operations by node index (row x (columns + 1) + column); an index out of range does
    // nothing.
    // Inline: painting sets many nodes per stroke.
    void SetNodeAlphaByte(size_t node, uint8_t alpha)
    {
        if (node >= mNodes.size())
            return;
        Node& target = mNodes[node];
        target.mColor.SetAlpha(alpha);
        target.mFloatColor.a = static_cast<float>(alpha) / 255.0f;
        for (uint32_t vertex : target.mVertices)
            mVertices[vertex].color.SetAlpha(alpha);
    }
    // The alpha clamped to 0 .. 1 (NaN is 0) as a byte; a node without vertices keeps the
    // clamped value itself as its float alpha.
    void SetNodeAlpha(size_t node, float alpha);
    void SetNodeColor(size_t node, LF50::TColor32 color);
    void SetNodeOffset(size_t node, const LF50::TVec3& offset);

    uint32_t GetRows() const { return mLayout.mRows; }
    uint32_t GetColumns() const { return mLayout.mColumns; }
    size_t NodeIndex(uint32_t row, uint32_t column) const { return size_t(row) * (mLayout.mColumns + 1) + column; }
    const LF50::TRect& GetGridRect() const { return mLayout.mRect; }
    float GetCellWidth() const { return mCellWidth; }
    float GetCellHeight() const { return mCellHeight; }
    float GetDefaultAlpha() const { return mLayout.mDefaultAlpha; }
    const std::shared_ptr<LF50::TTexture>& GetImage() const { return mLayout.mImage; }
    uint32_t GetVertexCount() const { return mVertexCount; }
    LF50::TVertex2d* GetVertices() const { return mVertices.get(); }
    const std::vector<Node>& GetNodes() const { return mNodes; }

protected:
    TGridLayout mLayout;

private:
    void BuildMesh();
    void FreeMesh();
    void SerializeFloatColours(TBuffer& buffer) const;
    bool DeserializeFloatColours(TBuffer& buffer);
    // One node of a checked float record (its 44 bytes): colours quantised, offset applied.
    void ApplyFloatNode(Node& node, const uint8_t* in);

    uint32_t mVertexCount = 0;
    std::unique_ptr<LF50::TVertex2d[]> mVertices;
    float mCellWidth = 0.0f;
    float mCellHeight = 0.0f;
    std::vector<Node> mNodes;
};
