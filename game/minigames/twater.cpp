// The water window: its vertex grid, ripple and ring waves, drawing and WaterAddWave.
#include "game/minigames/twater.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <lua.hpp>

#include "core/foundation/tdesignsize.h"
#include "core/foundation/tlog.h"
#include "core/gui/twindowscript.h"
#include "core/gui/twindowstyle.h"
#include "core/gui/windowas.h"
#include "core/render/teffect.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "core/script/luaconvert.h"
#include "game/base/gamecontext.h"
#include "game/base/windowlookup.h"
#include "game/base/meshgrid.h"

using namespace LF50;

namespace {

constexpr int32_t kWaterLineList = 2;
constexpr int32_t kWaterTriangleList = 4;
constexpr int32_t kWaterPeriodMs = 20;

// WaterAddWave(window name, x, y): a source on the named water window, wherever it lies.
int WaterAddWave(lua_State* L)
{
    const TString name = LuaToString(L, 1);
    const int x = LuaToInt(L, 2);
    const int y = LuaToInt(L, 3);
    // When the name finds no water window the script call does nothing, and AddSource's result is
    // dropped, so a full source list passes silently too.
    if (TWater* water = WindowAs<TWater>(FindOnScreen(name)))
        water->AddSource(x, y);
    return 0;
}

void RegisterWaterAddWave()
{
    TWindowScript* script = WindowScript();
    lua_State* L = script != nullptr ? script->GetLuaState() : nullptr;
    if (L == nullptr)
        return;
    lua_pushcfunction(L, &WaterAddWave);
    lua_setfield(L, LUA_GLOBALSINDEX, "WaterAddWave");
}

// A vertex count of the description within kMinLines .. kMaxLines; above is cut with a line.
int32_t WaterLines(int32_t count, const char* tag)
{
    // At 256 by 256 the grid has 65536 vertices and its last index is 65535, the highest a
    // uint16_t holds; a count of 300 comes back as 256.
    if (count > TWater::kMaxLines) {
        LogLine(TString::Format("[TWater::PostChildrenInit] \"%s\" %d cut to %d: indices are 16-bit.", tag, count,
                                TWater::kMaxLines));
        return TWater::kMaxLines;
    }
    // The lower limit also keeps h - 1 and v - 1 above 0; BuildGrid and Animate divide by both.
    return std::max(count, TWater::kMinLines);
}

// A length the waves divide by; at or below 0 (or NaN) it keeps its default.
float WaterPositive(double value, float fallback)
{
    return value > 0.0 ? static_cast<float>(value) : fallback;
}

} // namespace

TWater::TWater() = default;

TWater::~TWater() = default;

TWindow* TWater::Create()
{
    return new (std::nothrow) TWater();
}

LF50_DEFINE_WINDOW_CLASS(TWater, TWindowRGBA)

void TWater::PostChildrenInit(TWindowStyle& style)
{
    TWindowRGBA::PostChildrenInit(style);
    // Done before the picture is loaded, so the Lua function is set even when the return below
    // leaves this window without a grid.
    RegisterWaterAddWave();
    mImage = LoadMeshImage(style.GetString("image", TString()));
    if (mImage == nullptr)
        return;
    const int32_t x = style.GetInt("x", 0);
    const int32_t y = style.GetInt("y", 0);
    mImageRect = TRect(x, y, SaturatedSum(x, mImage->GetWidth()), SaturatedSum(y, mImage->GetHeight()));
    mRippleActive = style.GetBool("rippleActive", true);
    mHorizontal = WaterLines(style.GetInt("horzVCount", kMinLines), "horzVCount");
    mVertical = WaterLines(style.GetInt("vertVCount", kMinLines), "vertVCount");
    const auto number = [&style](const char* tag, float fallback) {
        return static_cast<float>(style.GetNumber(tag, fallback));
    };
    mAnimSpeed = number("animSpeed", 1.0f);
    mAmplitudeX = number("amplitudeX", 1.0f);
    mAmplitudeY = number("amplitudeY", 0.0f);
    mShowGrid = style.GetBool("showGrid", false);
    mPhaseShiftX = number("phaseShiftX", 0.01f);
    mPhaseShiftY = number("phaseShiftY", 0.01f);
    mAmpFactorYMin = number("ampFactorYMin", 1.0f);
    mAmpFactorYMax = number("ampFactorYMax", 1.0f);
    mAmpFactorXMin = number("ampFactorXMin", 1.0f);
    mAmpFactorXMax = number("ampFactorXMax", 1.0f);
    mFrequency = number("frequency", 1.0f);
    if (!style.GetBool("enabled", false))
        ModifyFlags(kFlagEnabled, false);
    mWaves = style.GetBool("waves", false);
    const int32_t waveX = style.GetInt("waveX", 0);
    const int32_t waveY = style.GetInt("waveY", 0);
    mWaveArea = TRect(waveX, waveY, SaturatedSum(waveX, style.GetInt("waveW", kDesignWidth)),
                      SaturatedSum(waveY, style.GetInt("waveH", kDesignHeight)));
    mWaveAmplitude = number("waveAmplitude", 10.0f);
    // A description must use the spelling waveLenght or the length stays 15. WaveOffset divides by
    // this value and the next, so both have to be positive.
    mWaveLength = WaterPositive(style.GetNumber("waveLenght", 15.0), 15.0f);
    mWaveDecayRadius = WaterPositive(style.GetNumber("waveDecayRadius", 60.0), 60.0f);
    SetPosition(0, 0);
    SetSize(kDesignWidth, kDesignHeight);
    BuildGrid();
    mFirstDraw = true;
    StartAnimation(kWaterPeriodMs);
}

void TWater::BuildGrid()
{
    const int32_t h = mHorizontal;
    const int32_t v = mVertical;
    const int32_t count = h * v;
    const int32_t indexCount = (h - 1) * (v - 1) * 6;
    // The three arrays are kept together or not at all, so Draw and Animate need to test only
    // mVertices. A 10 by 10 grid has 100 vertices, 9 * 9 * 6 = 486 indices and 162 triangles.
    mVertices.reset(new (std::nothrow) TVertex2d[static_cast<size_t>(count)]());
    mBase.reset(new (std::nothrow) TVec3[static_cast<size_t>(count)]());
    mIndices.reset(new (std::nothrow) uint16_t[static_cast<size_t>(indexCount)]());
    if (mVertices == nullptr || mBase == nullptr || mIndices == nullptr) {
        LogLine(TString::Format("[TWater::PostChildrenInit] No memory for %d vertices.", count));
        mVertices.reset();
        mBase.reset();
        mIndices.reset();
        return;
    }
    mVertexCount = count;
    mIndexCount = indexCount;
    mTriangleCount = (h - 1) * (v - 1) * 2;
    const float width = static_cast<float>(mImageRect.right - mImageRect.left);
    const float height = static_cast<float>(mImageRect.bottom - mImageRect.top);
    const float stepX = width / static_cast<float>(h - 1);
    const float stepY = height / static_cast<float>(v - 1);
    const float left = static_cast<float>(mImageRect.left);
    const float top = static_cast<float>(mImageRect.top);
    float py = top;
    for (int32_t r = 0; r < v; ++r) {
        float px = left;
        for (int32_t k = 0; k < h; ++k) {
            const int32_t i = r * h + k;
            // A picture 90 wide on 10 columns has a step of 10, so column 3 gets u = 30 / 90.
            // Animate moves positions and leaves these coordinates alone, which is what bends the
            // picture.
            mVertices[i] = TVertex2d{px, py, 0.0f, TColor32(0xFFFFFFFFu), (px - left) / width, (py - top) / height};
            mBase[i] = TVec3(px, py, 0.0f);
            px += stepX;
        }
        py += stepY;
    }
    uint16_t* index = mIndices.get();
    for (int32_t r = 0; r + 1 < v; ++r) {
        for (int32_t k = 0; k + 1 < h; ++k) {
            // Each cell gives two triangles sharing a diagonal: with h = 10 the first cell has 0,
            // 1, 10 and 10, 1, 11. The line pass in Draw depends on this order.
            const auto i = static_cast<uint16_t>(r * h + k);
            const auto below = static_cast<uint16_t>(i + h);
            *index++ = i;
            *index++ = static_cast<uint16_t>(i + 1);
            *index++ = below;
            *index++ = below;
            *index++ = static_cast<uint16_t>(i + 1);
            *index++ = static_cast<uint16_t>(below + 1);
        }
    }
}

bool TWater::AddSource(int32_t x, int32_t y, float value)
{
    if (mSourceCount >= kMaxSources)
        return false;
    mSources[static_cast<size_t>(mSourceCount++)] = Source{x, y, value};
    return true;
}

bool TWater::OnMouseDown(const TPoint& point)
{
    const TRect& area = mWaveArea;
    if (mWaves && point.x >= area.left && point.x < area.right && point.y >= area.top && point.y < area.bottom)
        AddSource(point.x, point.y);
    return false;
}

bool TWater::OnMouseMove(const TPoint& /*point*/)
{
    return false;
}

// Animate calls this for each vertex, so expired sources go during the first call of a pass and
// the later vertices sum the same set. Removal changes the order of the sources, which does not
// matter to a sum.
float TWater::WaveOffset(float x, float y)
{
    float sum = 0.0f;
    for (int32_t s = 0; s < mSourceCount;) {
        Source& source = mSources[static_cast<size_t>(s)];
        if (source.mValue >= 1.0f) {
            // The last source takes its place, and that place is looked at again.
            source = mSources[static_cast<size_t>(--mSourceCount)];
            continue;
        }
        const float dx = x - static_cast<float>(source.mX);
        const float dy = y - static_cast<float>(source.mY);
        // Horizontal distances count half: the rings are twice as wide as high.
        const float d = std::sqrt(0.25f * dx * dx + dy * dy);
        const float v = source.mValue;
        // The ring front lies at about 314 * v, so at age 0.1 nothing beyond about 31 moves yet.
        // Behind it the crests run outwards, as the phase grows with age and falls with distance.
        // The factors 1 - v and 1 - d / mWaveDecayRadius bring the height to 0 at the end of the
        // source's life and at the decay radius, so neither limit shows as a jump.
        if (d <= 100.0f * v * 3.1415f && d <= mWaveDecayRadius)
            sum += (1.0f - v) * mWaveAmplitude * std::sin(100.0f * v - d * 6.283f / mWaveLength) *
                (1.0f - d / mWaveDecayRadius);
        ++s;
    }
    // The amplitude may be negative in the description; without fabs the lower bound would then
    // exceed the upper one, which std::clamp does not allow.
    return std::clamp(sum, -std::fabs(mWaveAmplitude), std::fabs(mWaveAmplitude));
}

bool TWater::Animate()
{
    TWindowRGBA::Animate();
    // A hidden parent freezes the water: neither the phase nor the ages advance, so it goes on
    // from the same state once the parent shows again.
    if (GetParent() != nullptr && !GetParent()->HasFlags(kFlagVisible))
        return true;
    const TGameContext* context = GetGameContext();
    const float dt = context != nullptr ? context->GetFrameDelta() : 0.0f;
    for (int32_t s = 0; s < mSourceCount; ++s)
        mSources[static_cast<size_t>(s)].mValue += 0.1f * dt;
    mPhase += dt * mAnimSpeed * 5.0f;
    const auto alpha = static_cast<uint8_t>(255.0f * ClampUnit(GetFinalAlpha()));
    // With the ripple off, the pass in which WaveOffset drops the last source has already put the
    // vertices back on their base, so stopping here leaves a flat grid.
    if ((!mRippleActive && mSourceCount == 0) || mVertices == nullptr)
        return true;
    const int32_t h = mHorizontal;
    const int32_t v = mVertical;
    // The sway is scaled by row and column: factors 0 to 1 over 11 rows give a step of 0.1, so row
    // 5 sways at half the amplitude.
    const float stepFy = (mAmpFactorYMax - mAmpFactorYMin) / static_cast<float>(v - 1);
    const float stepFx = (mAmpFactorXMax - mAmpFactorXMin) / static_cast<float>(h - 1);
    for (int32_t r = 0; r < v; ++r) {
        const float fy = mAmpFactorYMin + static_cast<float>(r) * stepFy;
        for (int32_t k = 0; k < h; ++k) {
            const int32_t i = r * h + k;
            TVertex2d& vertex = mVertices[i];
            const TVec3& base = mBase[i];
            // Each step starts again from the resting position in mBase; adding to the last step's
            // position would let the grid drift.
            vertex.x = base.x;
            vertex.y = base.y;
            vertex.z = base.z;
            vertex.color.SetAlpha(alpha);
            if (mRippleActive) {
                const float fx = mAmpFactorXMin + static_cast<float>(k) * stepFx;
                // The shifts put each row and column a little ahead of the one before, and this
                // makes the sway travel across the grid. mFrequency scales the shifts as well as
                // the phase.
                const float s =
                    std::sin(mFrequency *
                             (mPhase + static_cast<float>(r) * mPhaseShiftY + static_cast<float>(k) * mPhaseShiftX));
                vertex.x += mAmplitudeX * fx * fy * s;
                vertex.y += mAmplitudeY * fx * fy * s;
            }
            if (mSourceCount > 0)
                vertex.y += WaveOffset(base.x, base.y);
        }
    }
    return true;
}

void TWater::Draw()
{
    if (mImage == nullptr || mVertices == nullptr)
        return;
    if (mFirstDraw) {
        // The grid is built with opaque vertices and a draw may come before the first Animate, so
        // a faded window would otherwise show at full opacity.
        const auto alpha = static_cast<uint8_t>(255.0f * ClampUnit(GetFinalAlpha()));
        for (int32_t i = 0; i < mVertexCount; ++i)
            mVertices[i].color.SetAlpha(alpha);
        mFirstDraw = false;
    }
    TRenderer::Begin2dScope scope;
    TRenderer* renderer = TRenderer::Instance();
    auto* effect = dynamic_cast<TBasicEffect*>(renderer->GetDefault2dEffect().get());
    const TVertexArray array(TVertexArray::kFormatColor2d, mVertices.get(), mVertexCount);
    if (effect != nullptr)
        effect->SetTexture(mImage);
    renderer->DrawIndexedVertices(kWaterTriangleList, array, mIndices.get(), mIndexCount);
    if (mShowGrid) {
        if (effect != nullptr)
            effect->SetTexture(nullptr);
        // The triangle indices are read here as pairs: the first cell of a 10-wide grid gives 0-1,
        // 10-10 and 1-11, that is its top edge, a line of no length and its right edge.
        renderer->DrawIndexedVertices(kWaterLineList, array, mIndices.get(), mIndexCount);
    }
}
