// Which pixels each primitive covers: the top-left rule with pixel centres at integer
// coordinates, strips and fans, lines with and without their last pixel, points. Every case
// draws with additive blending, so a pixel covered twice shows up as double the value.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "tests/support/devicesupport.h"

using namespace WispTest;

namespace {

constexpr D3DCOLOR kUnit = 0x10101010;

struct TCoverageCase {
    std::string name;
    D3DPRIMITIVETYPE type;
    std::vector<std::pair<float, float>> points;
    UINT primitives;
    bool lastPixel;
    std::function<int(int x, int y)> times; // how often pixel (x, y) is covered
};

void PrintTo(const TCoverageCase& c, std::ostream* os)
{
    *os << c.name;
}

int InRect(int x, int y, int left, int top, int right, int bottom)
{
    return x >= left && x < right && y >= top && y < bottom ? 1 : 0;
}

std::vector<TCoverageCase> CoverageCases()
{
    return {
        {"QuadOnPixelCentres", D3DPT_TRIANGLEFAN, {{2, 3}, {10, 3}, {10, 7}, {2, 7}}, 2, true,
         [](int x, int y) { return InRect(x, y, 2, 3, 10, 7); }},
        {"QuadOnPixelEdges", D3DPT_TRIANGLEFAN, {{2.5f, 3.5f}, {10.5f, 3.5f}, {10.5f, 7.5f}, {2.5f, 7.5f}}, 2, true,
         [](int x, int y) { return InRect(x, y, 3, 4, 11, 8); }},
        {"QuadAsListOfTwoTriangles", D3DPT_TRIANGLELIST,
         {{2, 3}, {10, 3}, {10, 7}, {2, 3}, {10, 7}, {2, 7}}, 2, true,
         [](int x, int y) { return InRect(x, y, 2, 3, 10, 7); }},
        // The hypotenuse is a right edge, so the centres with x + y = 8 stay out.
        {"ClockwiseRightTriangle", D3DPT_TRIANGLELIST, {{0, 0}, {8, 0}, {0, 8}}, 1, true,
         [](int x, int y) { return x + y < 8 ? 1 : 0; }},
        {"CounterClockwiseRightTriangle", D3DPT_TRIANGLELIST, {{0, 0}, {0, 8}, {8, 0}}, 1, true,
         [](int x, int y) { return x + y < 8 ? 1 : 0; }},
        {"RotatedSquareSharesItsDiagonal", D3DPT_TRIANGLELIST,
         {{20, 10}, {30, 20}, {20, 30}, {20, 10}, {20, 30}, {10, 20}}, 2, true,
         [](int x, int y) {
             // |x - 20| + |y - 20| <= 10: the two left edges are inside, the two right ones not.
             const int dx = x - 20, dy = y - 20;
             if (dx >= 0 && dy <= 0) return dx - dy < 10 ? 1 : 0;
             if (dx >= 0 && dy > 0) return dx + dy < 10 ? 1 : 0;
             if (dx < 0 && dy > 0) return -dx + dy <= 10 ? 1 : 0;
             return -dx - dy <= 10 ? 1 : 0;
         }},
        {"StripOfTwoTriangles", D3DPT_TRIANGLESTRIP, {{2, 2}, {10, 2}, {2, 6}, {10, 6}}, 2, true,
         [](int x, int y) { return InRect(x, y, 2, 2, 10, 6); }},
        {"FanAroundAnInnerCentre", D3DPT_TRIANGLEFAN,
         {{6, 4}, {2, 2}, {10, 2}, {10, 6}, {2, 6}, {2, 2}}, 4, true,
         [](int x, int y) { return InRect(x, y, 2, 2, 10, 6); }},
        {"HorizontalLineWithLastPixel", D3DPT_LINELIST, {{1, 1}, {6, 1}}, 1, true,
         [](int x, int y) { return y == 1 && x >= 1 && x <= 6 ? 1 : 0; }},
        {"HorizontalLineWithoutLastPixel", D3DPT_LINELIST, {{1, 1}, {6, 1}}, 1, false,
         [](int x, int y) { return y == 1 && x >= 1 && x < 6 ? 1 : 0; }},
        {"LineDrawnBackwards", D3DPT_LINELIST, {{6, 1}, {1, 1}}, 1, false,
         [](int x, int y) { return y == 1 && x > 1 && x <= 6 ? 1 : 0; }},
        {"DiagonalLine", D3DPT_LINELIST, {{0, 0}, {4, 4}}, 1, false,
         [](int x, int y) { return x == y && x < 4 ? 1 : 0; }},
        {"SteepLine", D3DPT_LINELIST, {{3, 0}, {4, 8}}, 1, false,
         [](int x, int y) { return y < 8 && x == (y < 4 ? 3 : 4) ? 1 : 0; }},
        {"LineStripSharesNoPixel", D3DPT_LINESTRIP, {{1, 1}, {5, 1}, {5, 5}}, 2, false,
         [](int x, int y) { return (y == 1 && x >= 1 && x < 5) || (x == 5 && y >= 1 && y < 5) ? 1 : 0; }},
        {"Points", D3DPT_POINTLIST, {{3, 3}, {5.5f, 7}, {0.4f, 0.4f}, {63, 47}}, 4, true,
         [](int x, int y) {
             return (x == 3 && y == 3) || (x == 5 && y == 7) || (x == 0 && y == 0) || (x == 63 && y == 47) ? 1 : 0;
         }},
        {"PointOutsideTheTarget", D3DPT_POINTLIST, {{-3, 3}, {70, 5}}, 2, true, [](int, int) { return 0; }},
    };
}

// A frame in which every draw adds its untextured colour: a pixel covered twice reads twice.
void BeginAdditiveFrame(TDevice& device)
{
    device.BeginFrame(0);
    device.SetTextureModulate(nullptr);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
}

class CoverageTest : public ::testing::TestWithParam<TCoverageCase> {};

TEST_P(CoverageTest, CoversExactlyTheExpectedPixels)
{
    const TCoverageCase& c = GetParam();
    TDevice device;
    ASSERT_TRUE(device.Valid());
    BeginAdditiveFrame(device);
    device->SetRenderState(D3DRS_LASTPIXEL, c.lastPixel ? TRUE : FALSE);
    std::vector<TPreVertex> vertices;
    for (const auto& [x, y] : c.points)
        vertices.push_back({x, y, 0.5f, 1.0f, kUnit, 0.0f, 0.0f});
    device.DrawPre(c.type, vertices, c.primitives);
    device.EndFrame();
    ExpectFrameOf(device, [&](int x, int y) { return kUnit * static_cast<uint32_t>(c.times(x, y)); });
}

INSTANTIATE_TEST_SUITE_P(Primitives, CoverageTest, ::testing::ValuesIn(CoverageCases()),
                         [](const auto& info) { return info.param.name; });

TEST(CoverageTest, TwoQuadsSharingAnEdgeCoverEachPixelOnce)
{
    TDevice device;
    BeginAdditiveFrame(device);
    // Edges at fractional positions through no pixel centre and through centres.
    for (float split : {6.0f, 6.5f, 6.25f}) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        device.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(2.0f, 2.0f, split, 9.5f, kUnit), 2);
        device.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(split, 2.0f, 11.0f, 9.5f, kUnit), 2);
        ExpectFrameOf(device, [](int x, int y) { return kUnit * static_cast<uint32_t>(InRect(x, y, 2, 2, 11, 10)); });
    }
    device.EndFrame();
}

// Whether the centre of pixel (x, y) lies inside triangle (a, b, c) under the top-left rule, from
// the vertices snapped to 1/256 pixel: the edge functions evaluated exactly at the centre.
bool CentreInside(int x, int y, std::array<std::pair<float, float>, 3> corners)
{
    int64_t sx[3], sy[3];
    for (int i = 0; i < 3; ++i) {
        sx[i] = std::llround(corners[i].first * 256.0);
        sy[i] = std::llround(corners[i].second * 256.0);
    }
    if ((sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]) < 0) {
        std::swap(sx[1], sx[2]);
        std::swap(sy[1], sy[2]);
    }
    const int64_t px = int64_t(x) * 256, py = int64_t(y) * 256;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const int64_t e = (sx[j] - sx[i]) * (py - sy[i]) - (sy[j] - sy[i]) * (px - sx[i]);
        const bool topLeft = (sy[i] == sy[j] && sx[j] > sx[i]) || sy[j] < sy[i];
        if (e < (topLeft ? 0 : 1))
            return false;
    }
    return true;
}

// Long slanted edges, through pixel centres and between them, over most of the target's rows:
// each row's extent comes from the rows before it, so a slip shows up rows down the edge.
TEST(CoverageTest, SlantedTrianglesCoverTheCentresInsideTheirEdges)
{
    const std::array<std::pair<float, float>, 3> triangles[] = {
        {{{0, 0}, {63, 47}, {0, 47}}},                  // the diagonal through centres every few rows
        {{{1, 0}, {4, 45}, {-2, 40}}},                  // steep sliver
        {{{-5, 3}, {70, 10}, {30, 20}}},                // shallow, beyond both sides
        {{{2.5f, 1.25f}, {61.75f, 30.5f}, {10.125f, 46.875f}}},
        {{{60.3f, 2.7f}, {3.1f, 44.9f}, {50.6f, 41.2f}}},
        {{{7, 2}, {52, 47}, {7, 47}}},                  // slope 1: a centre on every row's edge
        {{{32, 0}, {8, 48}, {56, 48}}},                 // slope 2 both ways
        {{{0.5f, 0.5f}, {33.5f, 44.5f}, {0.5f, 44.5f}}},
        {{{63.9f, 0.1f}, {0.1f, 47.9f}, {63.9f, 47.9f}}},
        {{{20, 5}, {21, 45}, {22, 5}}},                 // a thin spike, under a pixel wide
    };
    for (const auto& corners : triangles) {
        for (const bool clockwise : {true, false}) {
            TDevice device;
            ASSERT_TRUE(device.Valid());
            BeginAdditiveFrame(device);
            std::vector<TPreVertex> vertices;
            for (int i = 0; i < 3; ++i) {
                const auto& [x, y] = corners[clockwise ? i : (3 - i) % 3];
                vertices.push_back({x, y, 0.5f, 1.0f, kUnit, 0.0f, 0.0f});
            }
            device.DrawPre(D3DPT_TRIANGLELIST, vertices, 1);
            device.EndFrame();
            SCOPED_TRACE(testing::Message() << "(" << corners[0].first << ", " << corners[0].second << ") ("
                                            << corners[1].first << ", " << corners[1].second << ") ("
                                            << corners[2].first << ", " << corners[2].second << ")"
                                            << (clockwise ? "" : " reversed"));
            ExpectFrameOf(device, [&](int x, int y) { return CentreInside(x, y, corners) ? kUnit : 0u; });
        }
    }
}

} // namespace
