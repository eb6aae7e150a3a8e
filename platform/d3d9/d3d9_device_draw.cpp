// The software device's drawing calls: state compilation, user-pointer draws and Clear.
#include <algorithm>
#include <new>
#include <optional>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_limits.h"
#include "platform/d3d9/d3d9_surface.h"
#include "platform/d3d9/d3d9_texture.h"
#include "platform/d3d9/raster_fastpath.h"
#include "platform/d3d9/raster_fill.h"

namespace D3D9Soft {

namespace {

// The subtraction maps D3DBLEND_ZERO to 0 and, say, D3DBLEND_SRCALPHA (5) to 4, so TBlendFactor
// has to list its values in Direct3D's order. Nothing here checks the range of the state.
TBlendFactor ToFactor(DWORD blend)
{
    return static_cast<TBlendFactor>(blend - D3DBLEND_ZERO);
}

// Same offset scheme as ToFactor: D3DBLENDOP_ADD becomes 0 and D3DBLENDOP_MAX (5) becomes 4, which
// ties the order of TBlendOp to Direct3D's.
TBlendOp ToBlendOp(DWORD op)
{
    return static_cast<TBlendOp>(op - D3DBLENDOP_ADD);
}

// D3DCMP_NEVER becomes 0 and D3DCMP_LESSEQUAL (4) becomes 3. Reordering TCompare would silently
// change the depth and alpha tests, since both go through here.
TCompare ToCompare(DWORD func)
{
    return static_cast<TCompare>(func - D3DCMP_NEVER);
}

TAddress ToAddress(DWORD mode)
{
    // Border and mirror-once have no mode of their own and fall through to clamping, as does a
    // value that is no address mode.
    switch (mode) {
    case D3DTADDRESS_WRAP: return TAddress::kWrap;
    case D3DTADDRESS_MIRROR: return TAddress::kMirror;
    default: break;
    }
    return TAddress::kClamp;
}

TFilter ToFilter(DWORD filter)
{
    // Anything but linear samples the nearest texel, including D3DTEXF_NONE and the anisotropic
    // filter.
    return filter == D3DTEXF_LINEAR ? TFilter::kLinear : TFilter::kPoint;
}

// What a stage operation yields from its two arguments; at stage 0 CURRENT is the diffuse colour.
TStageOp ToStageOp(DWORD op, DWORD arg1, DWORD arg2)
{
    const bool texture1 = arg1 == D3DTA_TEXTURE, texture2 = arg2 == D3DTA_TEXTURE;
    switch (op) {
    // An argument other than D3DTA_TEXTURE counts as the diffuse colour, so no separate case
    // exists for CURRENT and DIFFUSE.
    case D3DTOP_SELECTARG1: return texture1 ? TStageOp::kTexture : TStageOp::kDiffuse;
    case D3DTOP_SELECTARG2: return texture2 ? TStageOp::kTexture : TStageOp::kDiffuse;
    case D3DTOP_MODULATE:
        // Exactly one argument is the texture. The product is the same either way round, so the
        // order of the arguments is not kept.
        if (texture1 != texture2)
            return TStageOp::kModulate;
        // Both arguments name the same source, so the product is that source squared rather than
        // texture times diffuse.
        return texture1 ? TStageOp::kTextureSquared : TStageOp::kDiffuseSquared;
    default: break;
    }
    // A disabled stage 0 passes the diffuse colour on.
    return TStageOp::kDiffuse;
}

bool UsesTexture(TStageOp op)
{
    // BuildDrawSetupLocked fills the texture view only when this holds for the colour or the alpha
    // operation. A new TStageOp that samples the texture must be added here, or it would run
    // without a view.
    return op == TStageOp::kTexture || op == TStageOp::kModulate || op == TStageOp::kTextureSquared;
}

uint32_t WriteMask(DWORD channels)
{
    // Spreads the channel bits over a 32-bit ARGB pixel: red and alpha together give 0xFFFF0000,
    // and no channels give 0, which lets nothing through.
    uint32_t mask = 0;
    if (channels & D3DCOLORWRITEENABLE_RED) mask |= 0x00FF0000u;
    if (channels & D3DCOLORWRITEENABLE_GREEN) mask |= 0x0000FF00u;
    if (channels & D3DCOLORWRITEENABLE_BLUE) mask |= 0x000000FFu;
    if (channels & D3DCOLORWRITEENABLE_ALPHA) mask |= 0xFF000000u;
    return mask;
}

void Multiply(const double a[4][4], const D3DMATRIX& b, double out[4][4])
{
    // Rows of a times columns of b, for row vectors, so the left matrix applies first. out must
    // not be the same array as a, whose row is still being read while out is written.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = a[r][0] * b.m[0][c] + a[r][1] * b.m[1][c] + a[r][2] * b.m[2][c] + a[r][3] * b.m[3][c];
}

void MakeTransform(const D3DMATRIX& worldMatrix, const D3DMATRIX& view, const D3DMATRIX& projection,
                   const D3DVIEWPORT9& viewport, TTransformSetup& x)
{
    // The products are kept in double from the world matrix on, so that the two multiplications do
    // not each round to float.
    double worldView[4][4];
    double world[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            world[r][c] = worldMatrix.m[r][c];
    // World, then view, then projection: with row vectors this order takes a vertex from model
    // space to clip space.
    Multiply(world, view, worldView);
    Multiply(worldView, projection, x.matrix);
    x.viewX = viewport.X;
    x.viewY = viewport.Y;
    x.viewWidth = viewport.Width;
    x.viewHeight = viewport.Height;
    x.minZ = viewport.MinZ;
    x.maxZ = viewport.MaxZ;
}

RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    // Rectangles that do not meet collapse to zero size instead of turning inside out: 0-10
    // against 20-30 gives left 20 and right 10, which becomes 20. Callers can then test for
    // emptiness with left < right.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

} // namespace

// Takes a snapshot of the device state for one draw; the caller holds the lock. It leaves out the
// target's pixels and the worker pool, which the drawing methods set afterwards once they know how
// the draw will run.
void TSoftDevice::BuildDrawSetupLocked(bool pretransformed, TDrawSetup& setup)
{
    TPixelState& p = setup.pixel;
    const auto& rs = mRenderStates;
    const auto& ts = mStageStates;
    p.colourOp = ToStageOp(ts[D3DTSS_COLOROP], ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2]);
    // A disabled colour operation disables the whole stage, so the alpha operation is ignored
    // then, whatever it is set to.
    p.alphaOp = ts[D3DTSS_COLOROP] == D3DTOP_DISABLE
                    ? TStageOp::kDiffuse
                    : ToStageOp(ts[D3DTSS_ALPHAOP], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2]);
    // A bound texture that neither operation reads counts as untextured, and so does a sampling
    // operation with no texture bound. In both cases the view stays unfilled and must not be read.
    p.textured = mTexture && (UsesTexture(p.colourOp) || UsesTexture(p.alphaOp));
    if (p.textured) {
        TSoftSurface& level = mTexture->Level();
        p.texture = TTextureView{level.Pixels(), level.Width(), level.Height(), level.Pitch()};
        p.textureOpaque = level.Opaque();
    }
    p.addressU = ToAddress(mSamplerStates[D3DSAMP_ADDRESSU]);
    p.addressV = ToAddress(mSamplerStates[D3DSAMP_ADDRESSV]);
    p.magFilter = ToFilter(mSamplerStates[D3DSAMP_MAGFILTER]);
    p.minFilter = ToFilter(mSamplerStates[D3DSAMP_MINFILTER]);

    p.alphaTest = rs[D3DRS_ALPHATESTENABLE] != 0;
    p.alphaFunc = ToCompare(rs[D3DRS_ALPHAFUNC]);
    // Only the low byte of the state counts: 0x180 compares as 0x80.
    p.alphaRef = static_cast<uint8_t>(rs[D3DRS_ALPHAREF] & 0xFF);

    p.blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    p.srcColour = ToFactor(rs[D3DRS_SRCBLEND]);
    p.destColour = ToFactor(rs[D3DRS_DESTBLEND]);
    p.colourBlendOp = ToBlendOp(rs[D3DRS_BLENDOP]);
    const bool separate = rs[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
    // Without separate alpha blending the alpha channel follows the colour factors and operation,
    // so the three alpha fields are valid in both cases.
    p.srcAlpha = separate ? ToFactor(rs[D3DRS_SRCBLENDALPHA]) : p.srcColour;
    p.destAlpha = separate ? ToFactor(rs[D3DRS_DESTBLENDALPHA]) : p.destColour;
    p.alphaBlendOp = separate ? ToBlendOp(rs[D3DRS_BLENDOPALPHA]) : p.colourBlendOp;
    p.writeMask = WriteMask(rs[D3DRS_COLORWRITEENABLE]);

    // The pixels come from the caller's TargetWriteLocked.
    TRasterTarget& t = setup.target;
    t.pitch = mRenderTarget->Pitch();
    t.width = mRenderTarget->Width();
    t.height = mRenderTarget->Height();
    const RECT clip = ClipRectLocked(mViewport, mScissor);
    t.clipLeft = clip.left;
    t.clipTop = clip.top;
    t.clipRight = clip.right;
    t.clipBottom = clip.bottom;
    // Depth works only with a depth buffer that covers the whole render target.
    const bool depth = rs[D3DRS_ZENABLE] == D3DZB_TRUE && mDepthBuffer && mDepthBuffer->Width() >= t.width &&
                       mDepthBuffer->Height() >= t.height;
    // A null depth pointer marks a draw without depth; KeepFrameForCheckLocked looks for it in the
    // recorded commands. Only as many rows as the target has are asked for.
    t.depth = depth ? mDepthBuffer->Depth(t.height) : nullptr;
    // Rows are stepped by the depth buffer's own width, which may be larger than the target's.
    t.depthPitch = depth ? mDepthBuffer->Width() : 0;
    p.depthTest = depth;
    // Turning the depth test off also turns depth writes off, whatever D3DRS_ZWRITEENABLE says.
    p.depthWrite = depth && rs[D3DRS_ZWRITEENABLE] != 0;
    p.depthFunc = ToCompare(rs[D3DRS_ZFUNC]);
    // Classified last, from the finished pixel state: a field that matters to the choice has to be
    // set above this line.
    p.fast = ClassifyFastPath(p);
    p.reference = mReferencePath;
    setup.shareAnyWork = mShareAnyWork;

    switch (rs[D3DRS_CULLMODE]) {
    case D3DCULL_CW: setup.cull = TCull::kClockwise; break;
    case D3DCULL_CCW: setup.cull = TCull::kCounterClockwise; break;
    default: setup.cull = TCull::kNone; break;
    }
    setup.lastPixel = rs[D3DRS_LASTPIXEL] != 0;
    setup.pretransformed = pretransformed;

    // Uses the device's own matrices and viewport. WispDrawRunsUP makes another transform for each
    // run and uses that for its vertices.
    MakeTransform(mWorld, mView, mProjection, mViewport, setup.transform);
}

RECT TSoftDevice::ClipRectLocked(const D3DVIEWPORT9& viewport, const RECT& scissor) const
{
    // The viewport and scissor are parameters so that a run can bring its own, but whether the
    // scissor counts still comes from the device's render state. The result may be empty: a
    // viewport of 800x600 on a 640x480 target gives 0,0-640,480, and one beyond the edge gives
    // zero size.
    RECT clip{static_cast<LONG>(viewport.X), static_cast<LONG>(viewport.Y),
              static_cast<LONG>(viewport.X + viewport.Width), static_cast<LONG>(viewport.Y + viewport.Height)};
    clip = Intersect(clip, TargetRect());
    if (mRenderStates[D3DRS_SCISSORTESTENABLE])
        clip = Intersect(clip, scissor);
    return clip;
}

HRESULT TSoftDevice::DrawLocked(uint32_t type, uint32_t primitiveCount, const void* vertices, UINT stride,
                                uint32_t first, uint32_t vertexCount, const uint16_t* indices16,
                                const uint32_t* indices32)
{
    // The callers have already checked the vertex format, stride, counts and scene under the lock,
    // so the result of DecodeFvf is not tested again.
    TVertexLayout layout;
    DecodeFvf(mFvf, layout);
    try {
        // Memory is taken before the target is touched, so a failed draw leaves the picture and
        // any pending clear as they were.
        mBatch.Resize(vertexCount);
    } catch (const std::bad_alloc&) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    TDrawSetup setup;
    BuildDrawSetupLocked(layout.pretransformed, setup);
    const bool recording = RecordingLocked();
    TSurfaceWrite target = TargetWriteLocked(recording, setup.pixel.depthTest);
    // A pending clear stays pending: the draw decides whether it covers it.
    setup.target.pixels = target.PixelsBeforeFill();
    // The depth test reads the buffer, so a waiting depth clear has to be in the rows this draw
    // can reach. A draw without depth leaves it waiting.
    if (setup.pixel.depthTest)
        FlushDepthClearLocked(setup.target.height);
    // Vertex number first goes into slot 0 of the batch. With a first of 100, index 102 is found
    // in slot 2, which is why first is passed on to the drawing calls below.
    ProcessVertices(layout, static_cast<const uint8_t*>(vertices), stride, first, vertexCount, setup.transform,
                    mBatch.clip.data(), mBatch.screen.data(), mBatch.outCodes.data());
    if (recording) {
        // A recorded draw ends here: nothing is rasterised and the pending clear is not settled by
        // this call.
        RecordDrawLocked(setup, type, primitiveCount, first, vertexCount, indices16, indices32);
        return D3D_OK;
    }
    // With no pool set, the draw runs on the calling thread, which is the choice for small draws.
    if (mPool && IsLargeDraw(setup, mBatch, vertexCount))
        setup.pool = mPool.get();
    // The pending clear ends in one of three ways: dropped because the draw hides it, handed to
    // the bands, or written now. It must be settled before DrawPrimitives, or the draw would blend
    // with old pixels or leave them showing.
    if (mRenderTarget->HasPendingFill()) {
        bool opaqueDiffuse = false;
        const bool covers = FirstStepCoversTarget(setup, type, primitiveCount, mBatch, indices16, indices32, first,
                                                  opaqueDiffuse);
        const TRasterTarget& t = setup.target;
        const bool wholeTarget =
            t.clipLeft == 0 && t.clipTop == 0 && t.clipRight == t.width && t.clipBottom == t.height;
        // Covering is not enough: a blended or masked draw still needs the colour beneath.
        // opaqueDiffuse is filled in by FirstStepCoversTarget, so that call has to come first.
        if (covers && ReplacesDestination(setup.pixel, opaqueDiffuse)) {
            target.DropPendingFill();
        } else if (setup.pool && wholeTarget && t.pitch == t.width) {
            // The bands write the fill over their own rows before drawing them.
            setup.fillFirst = true;
            // The colour is read before the pending fill is dropped, as the fill is what holds it.
            setup.fillColour = mRenderTarget->PendingFillColour();
            target.DropPendingFill();
        } else {
            // Asking for the pixels in this way puts the clear into them. This is the way out for
            // a small draw, or one clipped to part of the target, whose bands would not reach all
            // the rows to fill.
            target.Pixels();
        }
    }
    DrawPrimitives(setup, type, primitiveCount, mBatch, indices16, indices32, first);
    return D3D_OK;
}

HRESULT TSoftDevice::WispDrawRunsUP(const void* vertices, UINT vertexCount, UINT stride, const WispD3D9DrawRun* runs,
                                    UINT runCount)
{
    // Draws several triangle lists from one vertex array, each with its own matrices, viewport and
    // scissor, while the pixel state is shared. All runs are checked before the first is drawn, so
    // a bad one fails the call with nothing changed.
    std::lock_guard<std::mutex> hold(mCore->mLock);
    TVertexLayout layout;
    // The order of the tests matters: layout is read only after DecodeFvf has filled it.
    // Pretransformed vertices are refused because the runs' matrices would have no effect on them.
    if (!vertices || !runs || runCount == 0 || !DecodeFvf(mFvf, layout) || layout.pretransformed ||
        stride < static_cast<UINT>(layout.size) || vertexCount > kMaxVertexIndex + 1ull || !mInScene)
        return D3DERR_INVALIDCALL;
    for (UINT r = 0; r < runCount; ++r) {
        // Summed in 64 bits: a firstVertex of 0xFFFFFFFF with one triangle would wrap to 2 in 32
        // bits and pass the check.
        const uint64_t end = runs[r].firstVertex + 3ull * runs[r].primitiveCount;
        if (runs[r].primitiveCount > kMaxPrimitiveCount || end > vertexCount)
            return D3DERR_INVALIDCALL;
    }
    // A lost device accepts the call and draws nothing, but only after the arguments were checked,
    // so invalid ones still fail.
    if (mLost)
        return D3D_OK;
    try {
        mBatch.Resize(vertexCount);
        mRuns.resize(runCount);
    } catch (const std::bad_alloc&) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    TDrawSetup setup;
    BuildDrawSetupLocked(false, setup);
    const bool recording = RecordingLocked();
    TSurfaceWrite target = TargetWriteLocked(recording, setup.pixel.depthTest);
    setup.target.pixels = target.PixelsBeforeFill();
    if (setup.pixel.depthTest)
        FlushDepthClearLocked(setup.target.height);
    // The shared draw's rectangle holds every run's, so that bands cover them all.
    RECT all{setup.target.width, setup.target.height, 0, 0};
    for (UINT r = 0; r < runCount; ++r) {
        const WispD3D9DrawRun& in = runs[r];
        TDrawRun& run = mRuns[r];
        run.first = in.firstVertex;
        run.primitiveCount = in.primitiveCount;
        MakeTransform(in.world, in.view, in.projection, in.viewport, run.transform);
        // The run's scissor applies only while the device's scissor test is on.
        const RECT clip = ClipRectLocked(in.viewport, in.scissor);
        run.clipLeft = clip.left;
        run.clipTop = clip.top;
        run.clipRight = clip.right;
        run.clipBottom = clip.bottom;
        // The union starts inside out, so the first visible run sets it, and empty ones must be
        // skipped or their corners would widen it. Clips of 0,0-100,100 and 200,50-300,80 give
        // 0,0-300,100; if no run is visible, left stays at or beyond right.
        if (clip.left < clip.right && clip.top < clip.bottom) {
            all = RECT{std::min(all.left, clip.left), std::min(all.top, clip.top), std::max(all.right, clip.right),
                       std::max(all.bottom, clip.bottom)};
        }
        // This cannot overflow, since the check above kept the run's end within vertexCount.
        const uint32_t count = 3 * in.primitiveCount;
        // The outputs are offset by firstVertex, so a vertex keeps its array index in the batch,
        // and the drawing code can find a run's vertices from run.first alone.
        ProcessVertices(layout, static_cast<const uint8_t*>(vertices), stride, in.firstVertex, count, run.transform,
                        mBatch.clip.data() + in.firstVertex, mBatch.screen.data() + in.firstVertex,
                        mBatch.outCodes.data() + in.firstVertex);
    }
    if (recording) {
        // Runs that are all clipped away leave no command in the record, and the call still
        // succeeds.
        if (all.left < all.right)
            RecordRunsLocked(setup, runCount, vertexCount);
        return D3D_OK;
    }
    if (mRenderTarget->HasPendingFill()) {
        // The first run may be the frame's background over the pending clear.
        if (FirstRunReplacesTargetLocked(setup))
            target.DropPendingFill();
        else
            target.Pixels();
    }
    // Tested only after the pending clear is settled.
    if (all.left >= all.right)
        return D3D_OK;
    DrawRunsInGroupsLocked(setup, mRuns.data(), runCount, mBatch);
    return D3D_OK;
}

bool TSoftDevice::FirstRunReplacesTargetLocked(const TDrawSetup& setup) const
{
    // A copy takes the first run's clip, so the shared setup keeps its own.
    TDrawSetup first = setup;
    first.target = ClippedToRun(setup.target, mRuns[0]);
    bool opaqueDiffuse = false;
    // The batch is examined from slot 0 with no indices, so the answer holds only for a run that
    // starts at vertex 0. The last test reads opaqueDiffuse, which the one before it sets.
    return mRuns[0].first == 0 &&
           FirstStepCoversTarget(first, kTriangleList, mRuns[0].primitiveCount, mBatch, nullptr, nullptr, 0,
                                 opaqueDiffuse) &&
           ReplacesDestination(setup.pixel, opaqueDiffuse);
}

void TSoftDevice::DrawRunsInGroupsLocked(const TDrawSetup& setup, TDrawRun* runs, UINT runCount,
                                         const TVertexBatch& batch)
{
    // A run shares its rows among the workers only where a draw of its own would: many small
    // windows stay on the calling thread, as their draws did one by one. Consecutive runs alike
    // go together, in order.
    for (UINT r = 0; r < runCount; ++r) {
        // First pass: each run is judged with its own clip, not the shared one, which would make
        // small windows look large.
        TDrawRun& run = runs[r];
        TDrawSetup own = setup;
        own.target = ClippedToRun(setup.target, run);
        run.large = mPool && IsLargeDraw(own, batch, run.first, 3 * run.primitiveCount);
    }
    for (UINT begin = 0; begin < runCount;) {
        UINT end = begin + 1;
        // Runs are never reordered, since later ones may blend over earlier ones. Large, large,
        // small, small, large makes three groups.
        while (end < runCount && runs[end].large == runs[begin].large)
            ++end;
        // A small group keeps the setup as passed in; only a large one gets new rows and the pool.
        TDrawSetup group = setup;
        if (runs[begin].large) {
            // The group's rows hold every one of its runs' rectangles.
            RECT rows{setup.target.width, setup.target.height, 0, 0};
            for (UINT r = begin; r < end; ++r) {
                const TDrawRun& run = runs[r];
                if (run.clipLeft < run.clipRight && run.clipTop < run.clipBottom)
                    rows = RECT{std::min<LONG>(rows.left, run.clipLeft), std::min<LONG>(rows.top, run.clipTop),
                                std::max<LONG>(rows.right, run.clipRight), std::max<LONG>(rows.bottom, run.clipBottom)};
            }
            group.target.clipLeft = rows.left;
            group.target.clipTop = rows.top;
            group.target.clipRight = rows.right;
            group.target.clipBottom = rows.bottom;
            group.pool = mPool.get();
        }
        // The whole batch is passed, not a slice, because each run's first counts from the batch's
        // start.
        DrawRuns(group, runs + begin, end - begin, batch);
        begin = end;
    }
}

HRESULT TSoftDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride)
{
    std::lock_guard<std::mutex> hold(mCore->mLock);
    TVertexLayout layout;
    // Counted in 64 bits; the cast to 32 bits below happens only after primitiveCount has met its
    // limit. A count of zero fails the call.
    const uint64_t vertexCount = VerticesForPrimitives(type, primitiveCount);
    if (!vertices || vertexCount == 0 || !DecodeFvf(mFvf, layout) || stride < static_cast<UINT>(layout.size) ||
        primitiveCount > kMaxPrimitiveCount || !mInScene)
        return D3DERR_INVALIDCALL;
    if (mLost)
        return D3D_OK;
    return DrawLocked(type, primitiveCount, vertices, stride, 0, static_cast<uint32_t>(vertexCount), nullptr, nullptr);
}

HRESULT TSoftDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                            UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                            const void* vertices, UINT stride)
{
    std::lock_guard<std::mutex> hold(mCore->mLock);
    TVertexLayout layout;
    const uint64_t indexCount = VerticesForPrimitives(type, primitiveCount);
    if (!vertices || !indices || indexCount == 0 || numVertices == 0 || !DecodeFvf(mFvf, layout) ||
        stride < static_cast<UINT>(layout.size) || primitiveCount > kMaxPrimitiveCount ||
        static_cast<uint64_t>(minVertexIndex) + numVertices > kMaxVertexIndex + 1ull ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) || !mInScene)
        return D3DERR_INVALIDCALL;
    // The vertex range bounds what may be read: an index outside it fails the draw.
    const uint16_t* indices16 = indexFormat == D3DFMT_INDEX16 ? static_cast<const uint16_t*>(indices) : nullptr;
    // Exactly one of the two index pointers is set, and that is how the code further on knows the
    // index size.
    const uint32_t* indices32 = indexFormat == D3DFMT_INDEX32 ? static_cast<const uint32_t*>(indices) : nullptr;
    for (uint64_t i = 0; i < indexCount; ++i) {
        const uint32_t index = indices16 ? indices16[i] : indices32[i];
        // The first comparison keeps the subtraction from wrapping. With a minimum of 10 and 4
        // vertices, 10 to 13 pass, 14 gives 4 and fails, and 9 fails before it is subtracted.
        if (index < minVertexIndex || index - minVertexIndex >= numVertices)
            return D3DERR_INVALIDCALL;
    }
    if (mLost)
        return D3D_OK;
    return DrawLocked(type, primitiveCount, vertices, stride, minVertexIndex, numVertices, indices16, indices32);
}

void TSoftDevice::FlushDepthClearLocked(int rows)
{
    // Turns a pending clear of the whole depth buffer into real values for the first rows only.
    // Calling it with nothing pending does nothing.
    if (!mDepthClearPending || !mDepthBuffer)
        return;
    mDepthClearPending = false;
    // The rows below the ones the caller uses get the clear's depth when a draw first uses them.
    mDepthBuffer->SetDepthLater(mPendingDepth);
    // Called for its effect on those rows; the pointer is not needed here.
    mDepthBuffer->Depth(rows);
}

HRESULT TSoftDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD)
{
    std::lock_guard<std::mutex> hold(mCore->mLock);
    // A stencil clear is accepted if a depth buffer exists, but no stencil values are written.
    if ((count > 0 && !rects) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0)
        return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !mDepthBuffer)
        return D3DERR_INVALIDCALL;
    // Written so that NaN fails the comparison and becomes 0. Otherwise -1 gives 0 and 2 gives 1.
    z = z >= 0.0f ? std::min(z, 1.0f) : 0.0f;
    if (mLost)
        return D3D_OK;
    // Clearing covers the viewport, and the scissor rectangle when the scissor test is on.
    RECT area{static_cast<LONG>(mViewport.X), static_cast<LONG>(mViewport.Y),
              static_cast<LONG>(mViewport.X + mViewport.Width), static_cast<LONG>(mViewport.Y + mViewport.Height)};
    area = Intersect(area, TargetRect());
    if (mRenderStates[D3DRS_SCISSORTESTENABLE])
        area = Intersect(area, mScissor);
    // The depth that the last frame's kept rows wait for is drawn first, unless all of it goes.
    if (flags & D3DCLEAR_ZBUFFER) {
        // Clears by rectangles never count as whole here, even if one of them spans the buffer.
        const bool wholeDepth = count == 0 && area.left <= 0 && area.top <= 0 && area.right >= mDepthBuffer->Width() &&
                                area.bottom >= mDepthBuffer->Height();
        DrawKeptDepthLocked(!wholeDepth);
    }
    const bool recording = RecordingLocked();
    std::optional<TSurfaceWrite> target;
    // While recording, target stays empty, so it may be used only in the branches that follow the
    // recording test.
    if (!recording)
        target.emplace(TargetWriteLocked(false, (flags & D3DCLEAR_ZBUFFER) != 0));
    const DWORD pieces = count > 0 ? count : 1;
    for (DWORD i = 0; i < pieces; ++i) {
        RECT r = area;
        // A rectangle reaching outside the viewport or scissor is cut to it, and one wholly
        // outside becomes empty.
        if (count > 0)
            r = Intersect(area, RECT{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2});
        // A clear of the whole target waits: a first draw that covers every pixel drops it.
        // Clears by rectangles are written at once.
        const RECT whole = TargetRect();
        // The pitch must equal the width, so that the pixels to fill form one block without gaps
        // between rows.
        const bool everyPixel = count == 0 && r.left == whole.left && r.top == whole.top && r.right == whole.right &&
                                r.bottom == whole.bottom && mRenderTarget->Pitch() == mRenderTarget->Width();
        if ((flags & D3DCLEAR_TARGET) && recording)
            RecordClearLocked(r, color, everyPixel);
        else if ((flags & D3DCLEAR_TARGET) && everyPixel)
            target->SetPendingFill(color);
        else if (flags & D3DCLEAR_TARGET)
            FillRect(target->Pixels(), static_cast<size_t>(mRenderTarget->Pitch()), r.left, r.top, r.right, r.bottom,
                     color);
        // The depth buffer may be smaller than a render-target texture; clear what it has. Depth
        // is cleared at once, recorded frame or not.
        if (flags & D3DCLEAR_ZBUFFER) {
            if (recording) {
                // Has to come before the depth changes below, because recorded draws have not yet
                // been rasterised.
                BeforeDepthChangeLocked();
                RecordDepthClearLocked(r, z);
            }
            const LONG right = std::min<LONG>(r.right, mDepthBuffer->Width());
            const LONG bottom = std::min<LONG>(r.bottom, mDepthBuffer->Height());
            if (r.left <= 0 && r.top <= 0 && right >= mDepthBuffer->Width() && bottom >= mDepthBuffer->Height()) {
                // A later clear of the whole buffer simply replaces the waiting value: clearing to
                // 1 and then to 0.5 with no depth draw between writes only 0.5.
                mDepthClearPending = true;
                mPendingDepth = z;
                if (recording)
                    mDepthClearedThisFrame = true;
            } else if (mDepthClearPending && mPendingDepth == z) {
                // The whole buffer's pending clear writes the same value here: a render target's
                // clear of its corner would otherwise write the whole buffer at once.
            } else {
                // A partial clear to another depth needs the pending one written first. If 1 is
                // pending and a corner is cleared to 0.5, flushing afterwards would put 1 back
                // over the corner. Rows below bottom can keep waiting.
                FlushDepthClearLocked(static_cast<int>(bottom));
                FillDepthRect(mDepthBuffer->Depth(static_cast<int>(bottom)), static_cast<size_t>(mDepthBuffer->Width()), r.left, r.top,
                              right, bottom, z);
            }
        }
    }
    return D3D_OK;
}

} // namespace D3D9Soft
