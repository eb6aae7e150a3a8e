// Particle renderers: what every particle record starts with (position, up, scale, colour,
// frame), their defaults, and the live particles drawn as textured, coloured, rotated quads in
// as few indexed draws as possible through the renderer's default 2D effect.
//
// Depends on: the renderer and its default 2D effect, textures and animated textures.
// Main thread only, between BeginDraw and EndDraw in the 2D state. The vertex buffer and the
// index list are shared by every renderer; they only grow and go with the last renderer.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "core/foundation/tstring.h"
#include "core/foundation/tvector.h"
#include "core/render/tvertexarray.h"

namespace LF50 {

class TTexture;

class TParticleRenderer {
public:
    // Particle records, newest first; each points at its record's first float.
    using TRecordList = std::list<float*>;

    virtual ~TParticleRenderer() = default;

    // Draws the live particles of a pool of capacity records at offset (design pixels) with
    // the system's alpha (0..1); nothing for a pool of no capacity.
    virtual void Draw(const TVec3& offset, float alpha, const TRecordList& live, int32_t capacity) = 0;
    virtual void SetTexture(const std::shared_ptr<TTexture>& texture) = 0;
    // An option with count (1..4) values; unknown keys are ignored.
    virtual void SetOption(const TString& key, const float* values, int32_t count) = 0;
    // The first floats of every new record, MemberFloatCount of them.
    virtual const float* GetMemberLayout() const = 0;
    virtual int32_t MemberFloatCount() const = 0;
    // Lua text that allocates the renderer's members, run before every spec.
    virtual TString GetInitScript() const = 0;
};

class T2dParticleRenderer : public TParticleRenderer {
public:
    // Floats of the record the renderer reads: position (2), up (2), scale, colour (4), frame.
    static constexpr int32_t kMemberFloats = 10;
    static constexpr int32_t kPosition = 0;
    static constexpr int32_t kUp = 2;
    static constexpr int32_t kScale = 4;
    static constexpr int32_t kColor = 5;
    static constexpr int32_t kFrame = 9;
    // Quads per draw: the 16-bit indices reach 65536 vertices.
    static constexpr int32_t kMaxQuadsPerDraw = 16384;

    // Reads the setting "brokenindexedverts": non-zero draws six vertices per particle
    // without indices.
    T2dParticleRenderer();
    ~T2dParticleRenderer() override;
    T2dParticleRenderer(const T2dParticleRenderer&) = delete;
    T2dParticleRenderer& operator=(const T2dParticleRenderer&) = delete;

    void Draw(const TVec3& offset, float alpha, const TRecordList& live, int32_t capacity) override;
    // The quad size at scale 1 becomes the texture's size.
    void SetTexture(const std::shared_ptr<TTexture>& texture) override;
    // "blendmode": the engine blend mode, the value truncated toward zero.
    void SetOption(const TString& key, const float* values, int32_t count) override;
    const float* GetMemberLayout() const override { return kDefaults; }
    int32_t MemberFloatCount() const override { return kMemberFloats; }
    TString GetInitScript() const override;

    // The four corners of a record's quad (top left, top right, bottom left, bottom right at the
    // default up vector) about base + position, the colour's alpha scaled by alpha.
    void BuildQuad(TVertex2d* vertices, const float* record, const TVec3& base, float alpha) const;

    int32_t GetBlendMode() const { return mBlendMode; }
    bool IsBrokenIndexedVerts() const { return mBrokenIndexedVerts; }
    const std::shared_ptr<TTexture>& GetTexture() const { return mTexture; }
    // Draw calls the last Draw made (one per run of equal frames, or per full batch).
    int32_t GetLastDrawCalls() const { return mLastDrawCalls; }

private:
    static const float kDefaults[kMemberFloats];

    // Quads built so far in the shared buffer (drawn and started over by Flush) and the size
    // of a quad at scale 1.
    struct TBatch {
        int32_t quads = 0;
        float width = 1.0f;
        float height = 1.0f;
    };
    static void BuildCorners(TVertex2d* vertices, const float* record, const TVec3& base, float alpha, float width,
                             float height);
    static void EnsureBuffers(int32_t capacity, int32_t perQuad);
    // Builds the record's quad at the batch's end, drawing the batch first when it is full.
    void AddQuad(TBatch& batch, const float* record, const TVec3& base, float alpha) const;
    void Flush(TBatch& batch) const;
    void DrawPlain(const TVec3& offset, float alpha, const TRecordList& live) const;
    void DrawAnimated(const TVec3& offset, float alpha, const TRecordList& live) const;

    int32_t mBlendMode = 0;
    float mQuadWidth = 1.0f;
    float mQuadHeight = 1.0f;
    std::shared_ptr<TTexture> mTexture;
    bool mBrokenIndexedVerts = false;
    mutable int32_t mLastDrawCalls = 0;
};

} // namespace LF50
