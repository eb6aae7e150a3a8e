// Vertex fetch, transform, out codes, polygon clipping and projection.
#include "platform/d3d9/raster_vertex.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/d3d9_types.h"

namespace D3D9Soft {

namespace {

// Smallest w kept by clipping; also keeps 1 / w finite.
constexpr double kMinW = 1e-6;

// Goes through memcpy because a stride and offset from the caller need not leave the field aligned
// for a float, and reading it through a cast pointer would be undefined.
float ReadFloat(const uint8_t* p)
{
    float value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

uint32_t ReadWord(const uint8_t* p)
{
    uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Byte c of the word becomes colour[c], so the array runs blue, green, red, alpha: 0x80FF0000
// gives 0, 0, 255, 128.
void SetColour(uint32_t argb, float colour[4])
{
    for (int c = 0; c < 4; ++c)
        colour[c] = static_cast<float>((argb >> (c * 8)) & 0xFFu);
}

// Written so that a coordinate that is not a number lies outside every side.
uint8_t GuardCodes(double hx, double hy, double w)
{
    uint8_t code = 0;
    if (!(hx >= -kGuardBand * w)) code |= kOutLeft;
    if (!(hx <= kGuardBand * w)) code |= kOutRight;
    if (!(hy >= -kGuardBand * w)) code |= kOutTop;
    if (!(hy <= kGuardBand * w)) code |= kOutBottom;
    return code;
}

// Signed distance that is zero or positive inside. It is linear in the vertex fields, which lets
// the clippers find a crossing as da / (da - db). kOutBottom takes the default path to the last
// line.
double PlaneDistance(const TClipVertex& v, uint8_t plane)
{
    switch (plane) {
    case kOutW: return v.w - kMinW;
    case kOutNear: return v.z;
    case kOutFar: return static_cast<double>(v.w) - v.z;
    case kOutLeft: return v.hx + kGuardBand * v.w;
    case kOutRight: return kGuardBand * v.w - v.hx;
    case kOutTop: return v.hy + kGuardBand * v.w;
    default: break;
    }
    return kGuardBand * v.w - v.hy;
}

TClipVertex Lerp(const TClipVertex& a, const TClipVertex& b, float t)
{
    TClipVertex r;
    r.hx = a.hx + (b.hx - a.hx) * t;
    r.hy = a.hy + (b.hy - a.hy) * t;
    r.z = a.z + (b.z - a.z) * t;
    r.w = a.w + (b.w - a.w) * t;
    for (int c = 0; c < 4; ++c)
        r.colour[c] = a.colour[c] + (b.colour[c] - a.colour[c]) * t;
    r.u = a.u + (b.u - a.u) * t;
    r.v = a.v + (b.v - a.v) * t;
    return r;
}

} // namespace

// Each recognised part is struck from rest while offset advances in the order position, normal,
// diffuse, texture coordinates. Position, diffuse and one texture set give diffuse 12, texcoord 16
// and size 24. After a false return the layout may be half filled.
bool DecodeFvf(uint32_t fvf, TVertexLayout& layout)
{
    layout = TVertexLayout();
    uint32_t rest = fvf;
    int offset = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: offset = 12; break;
    case D3DFVF_XYZRHW: offset = 16; layout.pretransformed = true; break;
    default: return false;
    }
    rest &= ~D3DFVF_POSITION_MASK;
    if (rest & D3DFVF_NORMAL) {
        if (layout.pretransformed)
            return false;
        // A normal is only stepped over: its 12 bytes move the later offsets but nothing reads
        // them.
        offset += 12;
        rest &= ~D3DFVF_NORMAL;
    }
    if (rest & D3DFVF_DIFFUSE) {
        layout.diffuse = offset;
        offset += 4;
        rest &= ~D3DFVF_DIFFUSE;
    }
    const uint32_t texCount = (rest & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    rest &= ~D3DFVF_TEXCOUNT_MASK;
    // A part left in rest, such as a specular colour, would shift the fields after it, so the
    // whole format is refused.
    if (texCount > 1 || rest != 0)
        return false;
    if (texCount == 1) {
        layout.texcoord = offset;
        offset += 8;
    }
    layout.size = offset;
    return true;
}

// Fills three arrays in step. For a transformed vertex the screen position is written only when
// its out code is 0; otherwise it has to come from clipping the clip record and then Project.
void ProcessVertices(const TVertexLayout& layout, const uint8_t* data, size_t stride, uint32_t first,
                     uint32_t count, const TTransformSetup& t, TClipVertex* clip, TScreenVertex* screen,
                     uint8_t* outCodes)
{
    const double halfW = t.viewWidth * 0.5, halfH = t.viewHeight * 0.5;
    const auto used = static_cast<size_t>(layout.size);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = data + (static_cast<size_t>(first) + i) * stride;
        TClipVertex& c = clip[i];
        TScreenVertex& s = screen[i];
        // A quad sent as a triangle list repeats two corners (0 1 2, 0 2 3): the same bytes
        // through the same transform give the same vertex.
        uint32_t same = 0;
        // In 0 1 2, 0 2 3 the fourth vertex matches three back and the fifth two back. The tests
        // on i keep the comparison within this call's vertices, and only the bytes the layout
        // covers are compared.
        if (i >= 3 && std::memcmp(p, p - 3 * stride, used) == 0)
            same = 3;
        else if (i >= 2 && std::memcmp(p, p - 2 * stride, used) == 0)
            same = 2;
        if (same != 0) {
            c = clip[i - same];
            s = screen[i - same];
            outCodes[i] = outCodes[i - same];
            continue;
        }
        // Without a diffuse part the colour is opaque white (lighting is off).
        SetColour(layout.diffuse >= 0 ? ReadWord(p + layout.diffuse) : 0xFFFFFFFFu, c.colour);
        c.u = layout.texcoord >= 0 ? ReadFloat(p + layout.texcoord) : 0.0f;
        c.v = layout.texcoord >= 0 ? ReadFloat(p + layout.texcoord + 4) : 0.0f;
        std::memcpy(s.colour, c.colour, sizeof s.colour);
        s.u = c.u;
        s.v = c.v;

        const double x = ReadFloat(p), y = ReadFloat(p + 4), z = ReadFloat(p + 8);
        uint8_t code = 0;
        if (layout.pretransformed) {
            // A vertex without a usable rhw is drawn as if its rhw were 1.
            float rhw = ReadFloat(p + 12);
            if (!(rhw > 0.0f) || !std::isfinite(rhw))
                rhw = 1.0f;
            const double w = 1.0 / rhw;
            // Multiplying by w gives the homogeneous form that Project divides out again: x 100
            // with rhw 0.5 is stored as hx 200, w 2.
            c.hx = static_cast<float>(x * w);
            c.hy = static_cast<float>(y * w);
            c.z = static_cast<float>(z * w);
            c.w = static_cast<float>(w);
            // Only the guard band is tested here, so pretransformed vertices get no w, near or far
            // code.
            code = GuardCodes(x, y, 1.0);
            s.x = static_cast<float>(x);
            s.y = static_cast<float>(y);
            s.z = static_cast<float>(z);
            s.rhw = rhw;
        } else {
            const auto& m = t.matrix;
            const double cx = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
            const double cy = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
            const double cz = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
            const double cw = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
            // The viewport mapping scaled by cw, which needs no division and so holds for any w.
            // With viewX 0, width 640, cx 1 and cw 2, hx is 960, which is column 480 after the
            // divide. Rows grow downwards, hence cw - cy.
            const double hx = t.viewX * cw + (cw + cx) * halfW;
            const double hy = t.viewY * cw + (cw - cy) * halfH;
            c.hx = static_cast<float>(hx);
            c.hy = static_cast<float>(hy);
            c.z = static_cast<float>(cz);
            c.w = static_cast<float>(cw);
            if (!(cw >= kMinW) || !std::isfinite(cw))
                code |= kOutW;
            if (!(cz >= 0.0)) code |= kOutNear;
            if (!(cz <= cw)) code |= kOutFar;
            code |= GuardCodes(hx, hy, cw);
            // Code 0 implies cw is at least kMinW, so the reciprocal is finite.
            if (code == 0) {
                const double rhw = 1.0 / cw;
                s.x = static_cast<float>(t.viewX + (1.0 + cx * rhw) * halfW);
                s.y = static_cast<float>(t.viewY + (1.0 - cy * rhw) * halfH);
                s.z = static_cast<float>(t.minZ + cz * rhw * (t.maxZ - t.minZ));
                s.rhw = static_cast<float>(rhw);
            }
        }
        outCodes[i] = code;
    }
}

// Clips against one requested plane after another, each pass taking the previous pass's polygon.
// Returns 0 once fewer than three vertices remain; with no planes set the input is copied
// unchanged.
int ClipPolygon(const TClipVertex* in, int count, uint8_t planes, TClipVertex* out)
{
    TClipVertex buffers[2][kMaxClipVertices];
    const TClipVertex* src = in;
    int n = count;
    int which = 0;
    // Starting with kOutW means later planes see only vertices with positive w. The test for 0
    // ends the loop should the shift push the bit out of the byte.
    for (uint8_t plane = kOutW; plane != 0 && plane <= kOutBottom; plane = static_cast<uint8_t>(plane << 1)) {
        if (!(planes & plane))
            continue;
        // The two buffers alternate, so a pass does not overwrite the polygon it is reading, and
        // the caller's input stays untouched.
        TClipVertex* dst = buffers[which];
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const TClipVertex& a = src[i];
            const TClipVertex& b = src[(i + 1) % n];
            const double da = PlaneDistance(a, plane), db = PlaneDistance(b, plane);
            if (da >= 0.0 && m < kMaxClipVertices)
                dst[m++] = a;
            // The ends lie on different sides, so da - db cannot be zero. Distances 3 and -1 put
            // the new vertex at t 0.75. A triangle with one corner outside leaves with four
            // vertices.
            if ((da >= 0.0) != (db >= 0.0) && m < kMaxClipVertices)
                dst[m++] = Lerp(a, b, static_cast<float>(da / (da - db)));
        }
        n = m;
        src = dst;
        which ^= 1;
        if (n < 3)
            return 0;
    }
    std::memcpy(out, src, sizeof(TClipVertex) * n);
    return n;
}

// Narrows the range t0 to t1 of the original segment plane by plane and moves the ends only at the
// finish, so a false return leaves a and b as they were.
bool ClipSegment(TClipVertex& a, TClipVertex& b, uint8_t planes)
{
    double t0 = 0.0, t1 = 1.0;
    for (uint8_t plane = kOutW; plane != 0 && plane <= kOutBottom; plane = static_cast<uint8_t>(plane << 1)) {
        if (!(planes & plane))
            continue;
        const double da = PlaneDistance(a, plane), db = PlaneDistance(b, plane);
        if (da < 0.0 && db < 0.0)
            return false;
        // The start is outside, so the segment enters here: distances -1 and 3 raise t0 to at
        // least 0.25.
        if (da < 0.0)
            t0 = std::max(t0, da / (da - db));
        else if (db < 0.0)
            t1 = std::min(t1, da / (da - db));
    }
    // The segment leaves one plane before it enters another, so no part is inside them all.
    if (t0 > t1)
        return false;
    // Both new ends are measured from the old start, which the next line overwrites.
    const TClipVertex start = a;
    a = Lerp(start, b, static_cast<float>(t0));
    b = Lerp(start, b, static_cast<float>(t1));
    return true;
}

// Needs a nonzero w, which clipping against kOutW provides. hx and hy already contain the
// viewport, so only depth still needs its range.
TScreenVertex Project(const TClipVertex& c, const TTransformSetup& t, bool pretransformed)
{
    TScreenVertex s;
    const double rhw = 1.0 / c.w;
    s.x = static_cast<float>(c.hx * rhw);
    s.y = static_cast<float>(c.hy * rhw);
    // Pretransformed depth was merely multiplied by w, so dividing restores it. Otherwise the
    // range applies as in ProcessVertices: z / w of 0.5 in 0.5 to 1 gives 0.75.
    s.z = static_cast<float>(pretransformed ? c.z * rhw : t.minZ + c.z * rhw * (t.maxZ - t.minZ));
    s.rhw = static_cast<float>(rhw);
    std::memcpy(s.colour, c.colour, sizeof s.colour);
    s.u = c.u;
    s.v = c.v;
    return s;
}

} // namespace D3D9Soft
