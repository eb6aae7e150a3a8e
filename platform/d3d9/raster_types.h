// Plain records shared by the software device's vertex stage, rasterizer and pixel stage.
#pragma once

#include <cstdint>

namespace D3D9Soft {

// Channel order of colour arrays: the byte order of a 0xAARRGGBB word in memory.
enum : int { kBlue = 0, kGreen = 1, kRed = 2, kAlpha = 3 };

// A vertex after the transform stage, in homogeneous screen space: the screen column is
// hx / w and the row hy / w, so clipping on these values stays perspective-correct. z is
// the clip-space depth (0 .. w inside the frustum); colours are 0..255 floats.
struct TClipVertex {
    float hx, hy, z, w;
    float colour[4];
    float u, v;
};

// A vertex ready for rasterization: pixel centres lie at integer x and y.
struct TScreenVertex {
    float x, y, z, rhw;
    float colour[4];
    float u, v;
};

// The surface being drawn into, with its optional depth buffer, and the pixel rectangle
// (viewport, scissor and surface bounds intersected) that drawing may touch.
struct TRasterTarget {
    uint32_t* pixels = nullptr;
    int pitch = 0; // in pixels
    int width = 0;
    int height = 0;
    float* depth = nullptr; // null when there is no usable depth buffer
    int depthPitch = 0;     // in floats
    int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0; // right and bottom exclusive
};

// A texture as the pixel stage reads it.
struct TTextureView {
    const uint32_t* texels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0; // in pixels
};

enum class TAddress : uint8_t { kWrap, kMirror, kClamp };
enum class TFilter : uint8_t { kPoint, kLinear };
// What a texture stage makes of the texture colour T and the diffuse colour D.
enum class TStageOp : uint8_t { kDiffuse, kTexture, kModulate, kDiffuseSquared, kTextureSquared };
enum class TCompare : uint8_t { kNever, kLess, kEqual, kLessEqual, kGreater, kNotEqual, kGreaterEqual, kAlways };
enum class TBlendFactor : uint8_t {
    kZero, kOne, kSrcColour, kInvSrcColour, kSrcAlpha, kInvSrcAlpha,
    kDestAlpha, kInvDestAlpha, kDestColour, kInvDestColour
};
enum class TBlendOp : uint8_t { kAdd, kSubtract, kRevSubtract, kMin, kMax };

// The fused fast path a draw's state allows (see raster_fastpath.h).
enum class TFastPath : uint8_t { kNone, kFill, kCopy, kOver, kOverKeepAlpha, kAdd };

// The pixel pipeline state of one draw, compiled from the device's render states.
struct TPixelState {
    bool textured = false; // a texture is bound to stage 0
    TTextureView texture;
    bool textureOpaque = false; // every texel of the texture has alpha 255
    TAddress addressU = TAddress::kWrap;
    TAddress addressV = TAddress::kWrap;
    TFilter magFilter = TFilter::kPoint;
    TFilter minFilter = TFilter::kPoint;
    TStageOp colourOp = TStageOp::kModulate;
    TStageOp alphaOp = TStageOp::kTexture;

    bool alphaTest = false;
    TCompare alphaFunc = TCompare::kAlways;
    uint8_t alphaRef = 0;

    bool depthTest = false;
    bool depthWrite = false;
    TCompare depthFunc = TCompare::kLessEqual;

    bool blend = false;
    TBlendFactor srcColour = TBlendFactor::kOne, destColour = TBlendFactor::kZero;
    TBlendOp colourBlendOp = TBlendOp::kAdd;
    TBlendFactor srcAlpha = TBlendFactor::kOne, destAlpha = TBlendFactor::kZero;
    TBlendOp alphaBlendOp = TBlendOp::kAdd;

    uint32_t writeMask = 0xFFFFFFFFu; // bits of each pixel word that drawing may change

    TFastPath fast = TFastPath::kNone; // set from the fields above by ClassifyFastPath
    bool reference = false;            // every pixel through the one-pixel-at-a-time path
};

// Interpolated attributes of a primitive: value(px, py) = base + dx (px - ox) + dy (py - oy).
// With perspective, colour and texture attributes are stored multiplied by q (= 1 / w) and
// divided by the interpolated q per pixel. Left uninitialised (`{}` clears it): BuildGradients
// sets every field, and clearing it first was a tenth of a small triangle's set-up.
enum : int { kAttrZ = 0, kAttrQ, kAttrB, kAttrG, kAttrR, kAttrA, kAttrU, kAttrV, kAttrCount };

struct TGradients {
    double ox, oy;
    double base[kAttrCount];
    double dx[kAttrCount];
    double dy[kAttrCount];
    bool perspective;
    bool linear;          // the filter chosen for this primitive is linear
    bool constantColour;  // every vertex has the same diffuse colour
    uint32_t colour;      // that colour, packed, when constantColour
    // The fixed-point steps along a row that every affine run of the primitive takes (texels and
    // colour channels, 16.16), worked out once by BuildGradients: a mesh's small triangles set up
    // a run per row. False (`{}`) leaves them to each run.
    bool stepsKnown;
    int64_t du, dv;
    int64_t dcolour[4];
    // With stepsKnown: bit c set where colour channel c does not change over the primitive (a
    // fade's colour channels), whose fixed-point value is then colourStart[c] at every pixel.
    uint8_t flatColours;
    int64_t colourStart[4];
};

} // namespace D3D9Soft
