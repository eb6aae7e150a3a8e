// Hashing and row bounds of the back buffer's recorded clears and draws.
#include "platform/d3d9/d3d9_framerecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace D3D9Soft {

namespace {

// Feeds values into one running hash; records are fed field by field, so that no padding byte
// reaches it.
class THasher {
public:
    explicit THasher(uint64_t seed) : mHash(seed) {}

    template <typename T>
    void Add(const T& value)
    {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
        Bytes(&value, sizeof(value));
    }
    // Word by word with a multiply and a shift each: a frame hashes thousands of vertices.
    void Bytes(const void* data, size_t size)
    {
        const auto* at = static_cast<const unsigned char*>(data);
        // The size goes into the hash because a short tail is filled up with zeros: on a
        // little-endian machine a one-byte 5 and a four-byte 5 would otherwise feed the same word.
        uint64_t h = mHash ^ (size * 0x9E3779B97F4A7C15ull);
        for (; size >= 8; at += 8, size -= 8) {
            uint64_t word = 0;
            std::memcpy(&word, at, 8);
            h = (h ^ word) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 29;
        }
        // Zero to seven bytes are left here: 20 bytes make two words and a tail of four. With none
        // left the tail is zero and the closing mix still runs.
        uint64_t tail = 0;
        std::memcpy(&tail, at, size);
        h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
        mHash = h ^ (h >> 32);
    }
    uint64_t Value() const { return mHash; }

private:
    uint64_t mHash;
};

void AddSetup(THasher& h, const TDrawSetup& setup, uint64_t textureStamp)
{
    const TPixelState& p = setup.pixel;
    h.Add(p.textured);
    // Sampler and texture fields count only for a textured draw, so values left over in an
    // untextured one cannot make its bands look changed.
    if (p.textured) {
        h.Add(textureStamp);
        h.Add(p.texture.width);
        h.Add(p.texture.height);
        h.Add(p.textureOpaque);
        h.Add(p.addressU);
        h.Add(p.addressV);
        h.Add(p.magFilter);
        h.Add(p.minFilter);
    }
    h.Add(p.colourOp);
    h.Add(p.alphaOp);
    h.Add(p.alphaTest);
    h.Add(p.alphaFunc);
    h.Add(p.alphaRef);
    h.Add(p.depthTest);
    h.Add(p.depthWrite);
    h.Add(p.depthFunc);
    h.Add(p.blend);
    h.Add(p.srcColour);
    h.Add(p.destColour);
    h.Add(p.colourBlendOp);
    h.Add(p.srcAlpha);
    h.Add(p.destAlpha);
    h.Add(p.alphaBlendOp);
    h.Add(p.writeMask);
    h.Add(p.fast);
    h.Add(p.reference);
    const TRasterTarget& t = setup.target;
    h.Add(t.width);
    h.Add(t.height);
    // Only the presence of a depth buffer is hashed, as an address says nothing about the pixels.
    h.Add(t.depth != nullptr);
    h.Add(t.clipLeft);
    h.Add(t.clipTop);
    h.Add(t.clipRight);
    h.Add(t.clipBottom);
    h.Add(setup.cull);
    h.Add(setup.pretransformed);
    h.Add(setup.lastPixel);
}

void AddTransform(THasher& h, const TTransformSetup& x)
{
    // Compared bit by bit: a matrix that differs only in the sign of a zero hashes differently,
    // which costs at most a needless redraw.
    h.Bytes(x.matrix, sizeof(x.matrix));
    for (double value : {x.viewX, x.viewY, x.viewWidth, x.viewHeight, x.minZ, x.maxZ})
        h.Add(value);
}

} // namespace

// The two arguments are not treated alike, so a band's value depends on the order of its commands
// as well as on which they are.
uint64_t MixHash(uint64_t band, uint64_t command)
{
    // The 64-bit finaliser of MurmurHash3 over the pair.
    uint64_t x = band ^ (command + 0x9E3779B97F4A7C15ull + (band << 6) + (band >> 2));
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    return x;
}

uint64_t HashState(const TDrawSetup& setup, uint64_t textureStamp, uint32_t type)
{
    // Each kind of record has its own seed: 1 for state, 2 for a run, 3 for a colour clear, 4 for
    // a primitive and 5 for a depth clear. Without them a colour clear and a depth clear with
    // equal rectangles and equal value bits would hash alike.
    THasher h(1);
    AddSetup(h, setup, textureStamp);
    AddTransform(h, setup.transform);
    h.Add(type);
    return h.Value();
}

uint64_t HashRun(const TDrawRun& run)
{
    THasher h(2);
    h.Add(run.clipLeft);
    h.Add(run.clipTop);
    h.Add(run.clipRight);
    h.Add(run.clipBottom);
    AddTransform(h, run.transform);
    return h.Value();
}

uint64_t HashClear(const RECT& rect, uint32_t colour)
{
    THasher h(3);
    for (LONG side : {rect.left, rect.top, rect.right, rect.bottom})
        h.Add(side);
    h.Add(colour);
    return h.Value();
}

uint64_t HashDepthClear(const RECT& rect, float z)
{
    THasher h(5);
    for (LONG side : {rect.left, rect.top, rect.right, rect.bottom})
        h.Add(side);
    h.Add(z);
    return h.Value();
}

void RowsOfVertices(const TRasterTarget& target, const TVertexBatch& batch, uint32_t first, uint32_t count, int& top,
                    int& bottom)
{
    top = bottom = 0;
    if (count == 0)
        return;
    double low = target.clipBottom, high = target.clipTop;
    for (uint32_t i = first; i < first + count; ++i) {
        const float y = batch.screen[i].y;
        // Such a vertex gives no usable bound, so the whole clip height is taken. This also keeps
        // a NaN from the conversion to int below, where it would be undefined.
        if (batch.outCodes[i] != 0 || !std::isfinite(y)) {
            top = target.clipTop;
            bottom = target.clipBottom;
            return;
        }
        low = std::min<double>(low, y);
        high = std::max<double>(high, y);
    }
    // A row beyond either end for the snapping of edges and the width of lines and points.
    low = std::clamp(std::floor(low) - 1.0, static_cast<double>(target.clipTop), static_cast<double>(target.clipBottom));
    high = std::clamp(std::ceil(high) + 2.0, static_cast<double>(target.clipTop), static_cast<double>(target.clipBottom));
    // Clamping came first, as doubles, because a finite y can lie far outside the range of int.
    // With a clip of 0 to 100, y from 10.3 to 20.5 gives top 9 and bottom 23, so rows 9 to 22.
    top = static_cast<int>(low);
    bottom = static_cast<int>(high);
}

void TBandHashes::Add(uint64_t hash, int top, int bottom)
{
    // Rounds bottom up to a whole band and stops at the last band there is. Rows 20 to 32 (bottom
    // 33) give last = 48 / 16 = 3 and touch bands 1 and 2.
    const int last = std::min<int>(static_cast<int>(bands.size()), (bottom + kRecordBandRows - 1) / kRecordBandRows);
    for (int band = std::max(top, 0) / kRecordBandRows; band < last; ++band)
        bands[static_cast<size_t>(band)] = MixHash(bands[static_cast<size_t>(band)], hash);
}

void TBandHashes::AddPrimitives(const TRasterTarget& target, uint32_t type, uint32_t primitiveCount,
                                const TVertexBatch& batch, const uint16_t* indices16, const uint32_t* indices32,
                                uint32_t baseIndex, uint32_t firstVertex)
{
    // Turns the n-th corner of the draw into a position in the batch. Indexed batches start at
    // baseIndex, so index 105 with base 100 reads entry 5; an index below the base would wrap
    // around.
    const auto vertex = [&](uint64_t n) -> uint32_t {
        if (indices16)
            return indices16[n] - baseIndex;
        if (indices32)
            return indices32[n] - baseIndex;
        return firstVertex + static_cast<uint32_t>(n);
    };
    uint32_t corners = 0;
    switch (type) {
    case kPointList: corners = 1; break;
    case kLineList: case kLineStrip: corners = 2; break;
    default: corners = 3; break;
    }
    // Counted in 64 bits so that 3 * k + 2 cannot wrap for a large primitiveCount.
    for (uint64_t k = 0; k < primitiveCount; ++k) {
        uint32_t at[3] = {};
        switch (type) {
        case kPointList: at[0] = vertex(k); break;
        case kLineList: at[0] = vertex(2 * k), at[1] = vertex(2 * k + 1); break;
        case kLineStrip: at[0] = vertex(k), at[1] = vertex(k + 1); break;
        case kTriangleStrip: at[0] = vertex(k), at[1] = vertex(k + 1), at[2] = vertex(k + 2); break;
        case kTriangleFan: at[0] = vertex(0), at[1] = vertex(k + 1), at[2] = vertex(k + 2); break;
        default: at[0] = vertex(3 * k), at[1] = vertex(3 * k + 1), at[2] = vertex(3 * k + 2); break;
        }
        THasher h(4);
        h.Add(k & 1); // a strip's odd triangles wind the other way
        bool clipped = false;
        double low = 0, high = 0;
        for (uint32_t c = 0; c < corners; ++c) {
            const TScreenVertex& v = batch.screen[at[c]];
            const uint8_t code = batch.outCodes[at[c]];
            h.Bytes(&v, sizeof(v));
            h.Add(code);
            if (code != 0 || !std::isfinite(v.y)) {
                clipped = true;
                // What clipping makes of the primitive depends on its clip-space position, so that
                // is hashed too.
                h.Bytes(&batch.clip[at[c]], sizeof(TClipVertex));
            }
            // The first corner sets both bounds. A non-finite y may spoil them, but then clipped
            // is set and they are not used.
            low = c == 0 ? v.y : std::min<double>(low, v.y);
            high = c == 0 ? v.y : std::max<double>(high, v.y);
        }
        // A clipped primitive keeps this full clip height, since its corners do not bound its
        // rows.
        int top = target.clipTop, bottom = target.clipBottom;
        if (!clipped) {
            // A row beyond either end for the snapping of edges and the width of lines and points.
            top = static_cast<int>(std::clamp(std::floor(low) - 1.0, static_cast<double>(target.clipTop),
                                              static_cast<double>(target.clipBottom)));
            bottom = static_cast<int>(std::clamp(std::ceil(high) + 2.0, static_cast<double>(target.clipTop),
                                                 static_cast<double>(target.clipBottom)));
        }
        // Add rounds outwards to whole bands, so an empty range such as 20 to 20 would still
        // change band 1.
        if (top < bottom)
            Add(h.Value(), top, bottom);
    }
}

} // namespace D3D9Soft
