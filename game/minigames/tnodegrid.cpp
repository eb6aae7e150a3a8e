// The node grid: its strip mesh and node lists, node colours and offsets, drawing and record.
#include "game/minigames/tnodegrid.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <cmath>
#include <new>

#include "core/foundation/tflavour.h"
#include "core/foundation/tlog.h"
#include "core/gui/twindowstyle.h"
#include "game/base/tbuffer.h"
#include "game/base/toolservices.h"
#include "game/base/draw2d.h"

using namespace LF50;

namespace {

// Colour, base colour and the offset's three floats.
constexpr int32_t kNodeRecordBytes = 20;
// The same with both colours as four floats.
constexpr int32_t kFloatNodeRecordBytes = 44;

struct TSavedNode {
    TColor32 mColor;
    TColor32 mBaseColor;
    TVec3 mOffset;
};

// The float record's node as floats, and how many nodes go through the stack at a time.
constexpr size_t kFloatNodeFloats = kFloatNodeRecordBytes / 4;
constexpr size_t kNodeBatch = 64;

// Floats to and from the record's little-endian bytes.
void PutNodeFloatBytes(uint8_t* out, const float* values, size_t count)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, values, count * 4);
    } else {
        for (size_t i = 0; i < count; ++i) {
            const uint32_t bits = std::bit_cast<uint32_t>(values[i]);
            for (size_t k = 0; k < 4; ++k)
                out[4 * i + k] = static_cast<uint8_t>(bits >> (8 * k));
        }
    }
}

float GetNodeFloat(const uint8_t* in)
{
    uint32_t bits = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&bits, in, 4);
    } else {
        for (size_t k = 0; k < 4; ++k)
            bits |= static_cast<uint32_t>(in[k]) << (8 * k);
    }
    return std::bit_cast<float>(bits);
}

// A clamped channel's byte as PackColor takes it, and a byte's float as ToColor gives it, looked
// up: four divisions per colour were most of a load.
uint32_t UnitByte(float clamped)
{
    return static_cast<uint32_t>(static_cast<int32_t>(clamped * 255.0f));
}

const std::array<float, 256> kByteUnits = [] {
    std::array<float, 256> units{};
    for (uint32_t i = 0; i < 256; ++i)
        units[i] = static_cast<float>(i) / 255.0f;
    return units;
}();

// ClampUnit without branches (NaN is 0 here too): the record's colours vary node by node.
float ClampChannel(float value)
{
    return std::min(std::max(0.0f, value), 1.0f);
}

bool IsFiniteOffset(const TVec3& offset)
{
    return std::isfinite(offset.x) && std::isfinite(offset.y) && std::isfinite(offset.z);
}

} // namespace

TNodeGrid::TNodeGrid() = default;

TNodeGrid::~TNodeGrid() = default;

TWindow* TNodeGrid::Create()
{
    return new (std::nothrow) TNodeGrid();
}

LF50_DEFINE_WINDOW_CLASS(TNodeGrid, TWindowRGBA)

void TNodeGrid::PostChildrenInit(TWindowStyle& style)
{
    TWindowRGBA::PostChildrenInit(style);
    // The saver's base leaves this key to the classes that offer the choice.
    ReadSerializableKey(style);
    if (ReadGridLayout(*this, style, mLayout, TGridStrip::kNodes, "TNodeGrid::PostChildrenInit"))
        BuildMesh();
}

void TNodeGrid::FreeMesh()
{
    mVertexCount = 0;
    mVertices.reset();
    for (Node& node : mNodes)
        node.mVertices.Clear();
}

void TNodeGrid::Rebuild()
{
    FreeMesh();
    BuildMesh();
}

void TNodeGrid::BuildMesh()
{
    const uint32_t rows = mLayout.mRows;
    const uint32_t columns = mLayout.mColumns;
    if (rows == 0 || columns == 0)
        return;
    const auto count = static_cast<uint32_t>(GridStripVertices(TGridStrip::kNodes, rows, columns));
    mVertices.reset(new (std::nothrow) TVertex2d[count]());
    if (mVertices == nullptr) {
        LogLine(TString::Format("[TNodeGrid::Rebuild] No memory for %u vertices.", count));
        return;
    }
    mVertexCount = count;
    const TRect& rect = mLayout.mRect;
    mCellWidth = static_cast<float>(rect.right - rect.left) / static_cast<float>(columns);
    mCellHeight = static_cast<float>(rect.bottom - rect.top) / static_cast<float>(rows);
    const TColor whiteFloat(1.0f, 1.0f, 1.0f, mLayout.mDefaultAlpha);
    const TColor32 white = PackColor(whiteFloat);
    mNodes.resize(size_t(rows + 1) * (columns + 1));

    uint32_t next = 0;
    const auto put = [&](float x, float y, float u, float v, size_t node) {
        mVertices[next] = TVertex2d{x, y, 0.0f, white, u, v};
        Node& target = mNodes[node];
        target.mColor = white;
        target.mBaseColor = white;
        target.mFloatColor = whiteFloat;
        target.mFloatBaseColor = whiteFloat;
        target.mPosition = TVec3(x, y, 0.0f);
        target.mVertices.Add(next);
        ++next;
    };
    const float left = static_cast<float>(rect.left);
    float top = static_cast<float>(rect.top);
    for (uint32_t r = 0; r < rows; ++r) {
        const float bottom = top + mCellHeight;
        const float v0 = static_cast<float>(r) / static_cast<float>(rows);
        const float v1 = static_cast<float>(r + 1) / static_cast<float>(rows);
        float x = left;
        float lastX = left;
        for (uint32_t k = 0; k <= columns; ++k) {
            const float u = static_cast<float>(k) / static_cast<float>(columns);
            put(x, top, u, v0, NodeIndex(r, k));
            put(x, bottom, u, v1, NodeIndex(r + 1, k));
            lastX = x;
            x += mCellWidth;
        }
        // Two zero-area joins carry the strip to the next row's left edge.
        if (r + 1 < rows) {
            put(lastX, bottom, 1.0f, v1, NodeIndex(r + 1, columns));
            put(left, bottom, 0.0f, v1, NodeIndex(r + 1, 0));
        }
        top = bottom;
    }
}

void TNodeGrid::Node::ResetToBase(TVertex2d* vertices)
{
    mColor = mBaseColor;
    mFloatColor = mFloatBaseColor;
    for (uint32_t vertex : mVertices) {
        vertices[vertex].color = mBaseColor;
        vertices[vertex].x = mPosition.x;
        vertices[vertex].y = mPosition.y;
        vertices[vertex].z = mPosition.z;
    }
}

void TNodeGrid::SetNodeAlpha(size_t node, float alpha)
{
    if (node >= mNodes.size())
        return;
    const float clamped = ClampUnit(alpha);
    SetNodeAlphaByte(node, static_cast<uint8_t>(255.0f * clamped));
    if (mNodes[node].mVertices.empty())
        mNodes[node].mFloatColor.a = clamped;
}

void TNodeGrid::SetNodeColor(size_t node, TColor32 color)
{
    if (node >= mNodes.size())
        return;
    Node& target = mNodes[node];
    target.mColor = color;
    target.mFloatColor = color.ToColor();
    for (uint32_t vertex : target.mVertices)
        mVertices[vertex].color = color;
}

void TNodeGrid::SetNodeOffset(size_t node, const TVec3& offset)
{
    if (node >= mNodes.size() || mNodes[node].mVertices.empty())
        return;
    Node& target = mNodes[node];
    target.mOffset = offset;
    for (uint32_t vertex : target.mVertices) {
        mVertices[vertex].x = target.mPosition.x + offset.x;
        mVertices[vertex].y = target.mPosition.y + offset.y;
        mVertices[vertex].z = target.mPosition.z + offset.z;
    }
}

void TNodeGrid::Draw()
{
    DrawGridStrip(mLayout.mImage, mLayout.mShowGrid, mVertices.get(), mVertexCount);
    if (IsEditMode())
        DrawImageOutline2D(TColor(0.0f, 1.0f, 0.2f, 1.0f), mLayout.mRect);
}

void TNodeGrid::Serialize(TBuffer& buffer)
{
    if (!IsColourOnlyBase())
        TWindowRGBA::Serialize(buffer);
    if (TFlavour::Current().GridRecordsKeepFloatColours()) {
        SerializeFloatColours(buffer);
        return;
    }
    WriteGridRecordHead(buffer, mLayout, mNodes.size());
    for (const Node& node : mNodes) {
        buffer.WriteInt(static_cast<int32_t>(node.mColor.GetValue()));
        buffer.WriteInt(static_cast<int32_t>(node.mBaseColor.GetValue()));
        buffer.WriteFloat(node.mOffset.x);
        buffer.WriteFloat(node.mOffset.y);
        buffer.WriteFloat(node.mOffset.z);
    }
}

bool TNodeGrid::Deserialize(TBuffer& buffer)
{
    if (!IsColourOnlyBase() && !TWindowRGBA::Deserialize(buffer))
        return false;
    if (TFlavour::Current().GridRecordsKeepFloatColours())
        return DeserializeFloatColours(buffer);
    TGridRecordHead head;
    if (!ReadGridRecordHead(buffer, mLayout, kNodeRecordBytes, TGridStrip::kNodes, "TNodeGrid::Deserialize", GetName(),
                            "node", head))
        return false;
    const int32_t count = head.mCount;
    std::vector<TSavedNode> saved(static_cast<size_t>(count));
    for (TSavedNode& node : saved) {
        node.mColor = TColor32(static_cast<uint32_t>(buffer.ReadInt()));
        node.mBaseColor = TColor32(static_cast<uint32_t>(buffer.ReadInt()));
        node.mOffset.x = buffer.ReadFloat();
        node.mOffset.y = buffer.ReadFloat();
        node.mOffset.z = buffer.ReadFloat();
        // A vertex at infinity or NaN would reach the rasterizer.
        if (!IsFiniteOffset(node.mOffset)) {
            LogLine(TString::Format("[TNodeGrid::Deserialize] \"%s\": a node offset is not a number.", GetName()));
            buffer.MarkError();
            return false;
        }
    }
    if (ApplyGridRecordHead(mLayout, head))
        Rebuild();
    const size_t applied = std::min(saved.size(), mNodes.size());
    for (size_t i = 0; i < applied; ++i) {
        SetNodeColor(i, saved[i].mColor);
        mNodes[i].mBaseColor = saved[i].mBaseColor;
        SetNodeOffset(i, saved[i].mOffset);
    }
    return true;
}

void TNodeGrid::SerializeFloatColours(TBuffer& buffer) const
{
    WriteGridRecordHead(buffer, mLayout, mNodes.size());
    // The room for every node at once, then the nodes in batches of whole floats: a call and a
    // bounds check per float cost several times the copying.
    const size_t total = mNodes.size() * kFloatNodeRecordBytes;
    if (total > static_cast<size_t>(INT32_MAX)) {
        buffer.MarkError();
        return;
    }
    if (!buffer.Reserve(static_cast<int32_t>(total)))
        return;
    uint8_t batch[kNodeBatch * kFloatNodeRecordBytes];
    for (size_t first = 0; first < mNodes.size(); first += kNodeBatch) {
        const size_t count = std::min(kNodeBatch, mNodes.size() - first);
        uint8_t* out = batch;
        for (size_t i = first; i < first + count; ++i, out += kFloatNodeRecordBytes) {
            const Node& node = mNodes[i];
            const TColor& color = node.mFloatColor;
            const TColor& base = node.mFloatBaseColor;
            const float values[kFloatNodeFloats] = {color.r, color.g, color.b, color.a, base.r, base.g,
                                                    base.b,  base.a,  node.mOffset.x, node.mOffset.y,
                                                    node.mOffset.z};
            PutNodeFloatBytes(out, values, kFloatNodeFloats);
        }
        buffer.WriteBytes(batch, static_cast<int32_t>(count * kFloatNodeRecordBytes));
    }
}

bool TNodeGrid::DeserializeFloatColours(TBuffer& buffer)
{
    TGridRecordHead head;
    if (!ReadGridRecordHead(buffer, mLayout, kFloatNodeRecordBytes, TGridStrip::kNodes, "TNodeGrid::Deserialize",
                            GetName(), "node", head))
        return false;
    const int32_t count = head.mCount;
    // Nodes beyond the mesh would land past it, and missing ones would leave it half loaded.
    const size_t nodes = head.mResized ? size_t(head.mRows + 1) * size_t(head.mColumns + 1) : mNodes.size();
    if (static_cast<size_t>(count) != nodes) {
        LogLine(TString::Format("[TNodeGrid::Deserialize] \"%s\": %d nodes saved for a grid of %zu.", GetName(), count,
                                nodes));
        buffer.MarkError();
        return false;
    }
    // Two passes over the node block in stack-sized batches: the first checks every offset, so
    // that a bad node leaves the mesh as it was; the second applies. A copy of the whole block
    // would cost a heap block of the record's size, zeroed, per load.
    const int32_t block = buffer.GetPosition();
    uint8_t batch[kNodeBatch * kFloatNodeRecordBytes];
    for (size_t first = 0; first < nodes; first += kNodeBatch) {
        const size_t batchNodes = std::min(kNodeBatch, nodes - first);
        if (!buffer.ReadBytes(batch, static_cast<int32_t>(batchNodes * kFloatNodeRecordBytes)))
            return false;
        for (size_t i = 0; i < batchNodes; ++i) {
            const uint8_t* offset = batch + i * kFloatNodeRecordBytes + 32;
            if (!IsFiniteOffset(TVec3(GetNodeFloat(offset), GetNodeFloat(offset + 4), GetNodeFloat(offset + 8)))) {
                LogLine(TString::Format("[TNodeGrid::Deserialize] \"%s\": a node offset is not a number.", GetName()));
                buffer.MarkError();
                return false;
            }
        }
    }
    const int32_t end = buffer.GetPosition();
    if (ApplyGridRecordHead(mLayout, head))
        Rebuild();
    const size_t applied = std::min(nodes, mNodes.size());
    buffer.SetPosition(block);
    for (size_t first = 0; first < applied; first += kNodeBatch) {
        const size_t batchNodes = std::min(kNodeBatch, applied - first);
        buffer.ReadBytes(batch, static_cast<int32_t>(batchNodes * kFloatNodeRecordBytes));
        const uint8_t* in = batch;
        for (size_t i = first; i < first + batchNodes; ++i, in += kFloatNodeRecordBytes)
            ApplyFloatNode(mNodes[i], in);
    }
    buffer.SetPosition(end);
    return true;
}

void TNodeGrid::ApplyFloatNode(Node& node, const uint8_t* in)
{
    // The vertices carry bytes: the colour comes back as they show it.
    // Both colours' channels clamped as ReadGridColor does, and their bytes, in plain loops the
    // compiler runs four at a time.
    float channels[8];
    uint32_t bytes[8];
    for (size_t k = 0; k < 8; ++k)
        channels[k] = ClampChannel(GetNodeFloat(in + 4 * k));
    for (size_t k = 0; k < 8; ++k)
        bytes[k] = UnitByte(channels[k]);
    const TColor32 color(bytes[3] << 24 | bytes[0] << 16 | bytes[1] << 8 | bytes[2]);
    node.mColor = color;
    node.mFloatColor = TColor(kByteUnits[bytes[0]], kByteUnits[bytes[1]], kByteUnits[bytes[2]], kByteUnits[bytes[3]]);
    node.mFloatBaseColor = TColor(channels[4], channels[5], channels[6], channels[7]);
    node.mBaseColor = TColor32(bytes[7] << 24 | bytes[4] << 16 | bytes[5] << 8 | bytes[6]);
    // As SetNodeOffset: a node without vertices keeps its offset.
    if (node.mVertices.empty())
        return;
    node.mOffset = TVec3(GetNodeFloat(in + 32), GetNodeFloat(in + 36), GetNodeFloat(in + 40));
    const TVec3 at(node.mPosition.x + node.mOffset.x, node.mPosition.y + node.mOffset.y,
                   node.mPosition.z + node.mOffset.z);
    for (uint32_t vertex : node.mVertices) {
        TVertex2d& out = mVertices[vertex];
        out.color = color;
        out.x = at.x;
        out.y = at.y;
        out.z = at.z;
    }
}
