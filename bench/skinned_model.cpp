// A skinned model per frame at 1024 x 768: a tube of 5,000 vertices on a chain of 40 bones (four
// influences each), posed from two weighted animations and drawn with a toon pass and an inking
// pass. The frame is split into posing, skinning, the silhouette and the rest (rasterization),
// and the skinning is set against a plain loop doing the same matrix blend on the same data, with
// no more work than the blend needs (a division per influence, none per channel). The frame
// counts the CPU of every thread ("process_cpu_ms"): the device's draw workers take part.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/processcpu.h"
#include "core/model/t3danimationinstance.h"
#include "core/model/tmodel.h"
#include "core/model/tmodelinstance.h"
#include "core/model/tskeletalanimation.h"
#include "core/model/tskeleton.h"
#include "core/model/tskinmesh.h"
#include "core/render/tdx9view.h"
#include "core/render/tinkingeffect.h"
#include "core/render/tsilhouette.h"
#include "core/render/ttoonshadingeffect.h"
#include "tests/support/clocksupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Builds one animated tube and times the stages of drawing it, with a hand-written blend beside
// the skinning. The TScene behind Scene() is shared by the benchmarks, and the stages depend on
// each other: Pose sets the skeleton's matrices, Skin turns them into deformed vertices, and the
// silhouette is computed from those. A benchmark that starts at a later stage first runs the
// earlier ones outside its timed loop, because the scene keeps whatever the last one left. The
// clock isn't advanced here, so repeated poses work from the same time.
constexpr int kBones = 40;
constexpr int kRings = 40;
constexpr int kSegments = 125; // 5,000 vertices
constexpr float kBoneLength = 0.1f;
constexpr int kKeys = 16;

// Matrices are stored row by row with the translation in the last column, elements 3, 7 and 11,
// and BM_PlainBlend reads them the same way.
TMat4 Translation(float x, float y, float z)
{
    TMat4 m;
    m.m[3] = x;
    m.m[7] = y;
    m.m[11] = z;
    return m;
}

// Makes one channel per bone, tied to the skeleton by the node names n0 to n39. The 16 keys cover
// one sine period without repeating the first key at the end. The axis must have length 1, or the
// quaternions wouldn't.
std::shared_ptr<TSkeletalAnimation> Wave(const char* name, TVec3 axis, float amplitude)
{
    std::vector<TBoneChannel> channels;
    for (int b = 0; b < kBones; ++b) {
        TBoneChannel channel;
        channel.mNodeName = TString::Printf("n%d", b);
        for (int k = 0; k < kKeys; ++k) {
            const float angle = amplitude * std::sin(6.2831853f * k / kKeys + 0.2f * b);
            // Quaternions take half the angle. For bone 0 and amplitude 0.15, key 4 is at the
            // sine's peak: the angle is 0.15, s is 0.0749 and the last component 0.9972.
            const float s = std::sin(angle / 2);
            channel.mRotations.push_back({axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2)});
            channel.mTranslations.push_back({0, b == 0 ? 0.0f : kBoneLength, 0});
            channel.mScales.push_back({1, 1, 1});
        }
        channels.push_back(std::move(channel));
    }
    return std::make_shared<TSkeletalAnimation>(name, std::move(channels), 2.0f);
}

class TScene {
public:
    TScene() : mHarness(1024, 768)
    {
        std::vector<TBone> bones;
        std::vector<TString> boneNames;
        std::vector<TMat4> inverseBinds;
        for (int b = 0; b < kBones; ++b) {
            // Each bone has the one below as its parent, with -1 for the root. Its two names serve
            // different tables: the j names match the skin's bone list, the n names the animation
            // channels.
            bones.emplace_back(Translation(0, b == 0 ? 0.0f : kBoneLength, 0), TString::Printf("j%d", b),
                               TString::Printf("n%d", b), b - 1);
            boneNames.push_back(TString::Printf("j%d", b));
            // Bone b rests at height 0.1 * b, so its inverse takes that off again: bone 10 sits at
            // 1.0 and gets -1.0. At rest the two cancel and the tube keeps its shape.
            inverseBinds.push_back(Translation(0, -kBoneLength * b, 0));
        }
        std::vector<TVertex3d> vertices;
        std::vector<TSkinVertex> influences;
        for (int r = 0; r < kRings; ++r) {
            const float y = kBoneLength * kBones * r / (kRings - 1);
            for (int s = 0; s < kSegments; ++s) {
                const float a = 6.2831853f * s / kSegments;
                vertices.push_back({0.3f * std::cos(a), y, 0.3f * std::sin(a), std::cos(a), 0, std::sin(a), 0, 0});
                TSkinVertex v;
                // Ring 20 lies at 2.05, so near is 20 and its vertices follow bones 19 to 22. The
                // cap matters for the top ring, where 4.0 / 0.1 would give bone 40, one past the
                // end.
                const int near = std::min(static_cast<int>(y / kBoneLength), kBones - 1);
                const float weights[4] = {0.1f, 0.4f, 0.4f, 0.1f};
                for (int j = 0; j < 4; ++j) {
                    // At the ends of the chain the clamp repeats a bone and doesn't drop an
                    // influence, so the weights still add up to 1: near 0 gives bones 0, 0, 1, 2.
                    v.mBones[j] = static_cast<uint16_t>(std::clamp(near - 1 + j, 0, kBones - 1));
                    v.mWeights[j] = weights[j];
                }
                influences.push_back(v);
            }
        }
        std::vector<uint16_t> indices;
        for (int r = 0; r + 1 < kRings; ++r) {
            for (int s = 0; s < kSegments; ++s) {
                const auto a = static_cast<uint16_t>(r * kSegments + s);
                // The modulo joins the last column to the first, which closes the tube without a
                // second set of vertices. Indices reach 4,999, well inside 16 bits.
                const auto b = static_cast<uint16_t>(r * kSegments + (s + 1) % kSegments);
                const auto c = static_cast<uint16_t>(a + kSegments);
                const auto d = static_cast<uint16_t>(b + kSegments);
                indices.insert(indices.end(), {a, c, b, b, c, d});
            }
        }
        auto mesh = std::make_shared<TMeshImpl>("tube", std::move(vertices), std::move(indices), 4);
        mSkin = std::make_shared<TSkinMesh>("tube", mesh, std::move(influences), std::move(boneNames), inverseBinds);
        auto toon = TToonShadingEffect::Create();
        toon->SetTexture(std::make_shared<TTestTexture>(2, 2, std::vector<uint32_t>(4, 0xFF3060C0u)));
        toon->SetNextPass(TInkingEffect::Create());
        TModel::TMeshDataList parts{{mSkin, "", toon, true}};
        mModel = std::make_shared<TSkinnedModel>("tube", TMat4(), parts, std::make_shared<TSkeleton>("rig", bones));
        mInstance = TModelInstance::Create(mModel);
        mInstance->GetAnimations() = {
            std::make_shared<T3dAnimationInstance>(Wave("bend", {0, 0, 1}, 0.15f), 0.3f, 0.6f, mTime.Clock()),
            std::make_shared<T3dAnimationInstance>(Wave("twist", {0, 1, 0}, 0.2f), 0.7f, 0.4f, mTime.Clock())};
    }

    // Opens the frame and the 3D pass, then sets a camera that looks at the middle of the tube,
    // height 2 of 4. Each call needs its EndFrame, which closes the two in reverse order.
    void BeginFrame()
    {
        TRenderer& renderer = mHarness.Renderer();
        TDx9View::Instance()->BeginFrame();
        renderer.BeginDraw();
        renderer.Begin3d();
        renderer.LookAt(TVec3(0, 2, -6), TVec3(0, 2, 0), TVec3(0, 1, 0));
        renderer.SetPerspective(0.1f, 20.0f, 0.8f, 0.0f);
    }

    void EndFrame()
    {
        mHarness.Renderer().End3d();
        mHarness.Renderer().EndDraw();
    }

    // The animations must be applied before the world matrices are updated, since Skin works from
    // the skeleton as it stands.
    void Pose()
    {
        TSkeleton& skeleton = *mModel->GetSkeleton();
        skeleton.Pose(mInstance->GetAnimations());
        skeleton.UpdateWorldMatrices();
    }

    TRenderHarness mHarness;
    TManualClock mTime{1000};
    std::shared_ptr<TSkinMesh> mSkin;
    std::shared_ptr<TSkinnedModel> mModel;
    std::shared_ptr<TModelInstance> mInstance;
};

TScene& Scene()
{
    // Built on first use, before the caller's timed loop, and never deleted, so no renderer
    // teardown runs at exit.
    static TScene* scene = new TScene;
    return *scene;
}

void BM_Frame(benchmark::State& state)
{
    TScene& scene = Scene();
    const double cpuBefore = WispBench::ProcessCpuSeconds();
    for (auto _ : state) {
        scene.BeginFrame();
        scene.mInstance->Draw();
        scene.EndFrame();
    }
    state.counters["process_cpu_ms"] =
        (WispBench::ProcessCpuSeconds() - cpuBefore) * 1000.0 / static_cast<double>(state.iterations());
}
// Wall time is used because the CPU time of the calling thread would leave out the draw workers.
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Pose(benchmark::State& state)
{
    TScene& scene = Scene();
    for (auto _ : state)
        scene.Pose();
}
BENCHMARK(BM_Pose)->Unit(benchmark::kMicrosecond);

void BM_Skin(benchmark::State& state)
{
    TScene& scene = Scene();
    scene.Pose();
    for (auto _ : state)
        scene.mSkin->Skin(*scene.mModel->GetSkeleton());
    state.SetItemsProcessed(state.iterations() * scene.mSkin->GetVertexCount());
}
BENCHMARK(BM_Skin)->Unit(benchmark::kMicrosecond);

// The same blend written out: four weighted skin matrices on the position, four normal
// matrices on the normal (each result and the sum normalised, as the skin does), from the
// skin's own matrices and vertices.
void BM_PlainBlend(benchmark::State& state)
{
    TScene& scene = Scene();
    scene.Pose();
    // Fills the skin's bone matrices for this pose; the loop below reads them.
    scene.mSkin->Skin(*scene.mModel->GetSkeleton());
    const std::vector<TSkinBone>& bones = scene.mSkin->GetBones();
    const TVertex3d* source = scene.mSkin->GetMesh()->GetVertices3d();
    const int count = scene.mSkin->GetVertexCount();
    std::vector<TSkinVertex> influences(static_cast<size_t>(count));
    for (int v = 0; v < count; ++v) {
        // The influences are worked out again from the undeformed height, by the rule of the
        // TScene constructor; the two have to stay alike or the blends would differ.
        const int near = std::min(static_cast<int>(source[v].y / kBoneLength), kBones - 1);
        for (int j = 0; j < 4; ++j) {
            influences[v].mBones[j] = static_cast<uint16_t>(std::clamp(near - 1 + j, 0, kBones - 1));
            influences[v].mWeights[j] = j == 0 || j == 3 ? 0.1f : 0.4f;
        }
    }
    std::vector<TVertex3d> out(source, source + count);
    for (auto _ : state) {
        for (int v = 0; v < count; ++v) {
            const TVertex3d& in = source[v];
            TVertex3d& o = out[v];
            float p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
            for (int j = 0; j < 4; ++j) {
                const float w = influences[v].mWeights[j];
                if (w == 0.0f)
                    break;
                const TSkinBone& bone = bones[influences[v].mBones[j]];
                const float* s = bone.mSkin.m;
                const float* q = bone.mNormal.m;
                float m[3];
                for (int r = 0; r < 3; ++r) {
                    p[r] += w * (s[4 * r] * in.x + s[4 * r + 1] * in.y + s[4 * r + 2] * in.z + s[4 * r + 3]);
                    m[r] = q[4 * r] * in.nx + q[4 * r + 1] * in.ny + q[4 * r + 2] * in.nz;
                }
                // One division both normalises this bone's normal and weights it: length 2 and
                // weight 0.4 give a factor of 0.2.
                const float scale = w / std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
                for (int r = 0; r < 3; ++r)
                    n[r] += scale * m[r];
            }
            // A weighted sum of unit normals that differ is shorter than 1: two at right angles,
            // weighted 0.5 each, give 0.71. This brings it back to length 1.
            const float inverse = 1.0f / std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            n[0] *= inverse;
            n[1] *= inverse;
            n[2] *= inverse;
            o.x = p[0];
            o.y = p[1];
            o.z = p[2];
            o.nx = n[0];
            o.ny = n[1];
            o.nz = n[2];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PlainBlend)->Unit(benchmark::kMicrosecond);

void BM_Silhouette(benchmark::State& state)
{
    TScene& scene = Scene();
    scene.Pose();
    scene.mSkin->Skin(*scene.mModel->GetSkeleton());
    // Compute gets no camera as an argument, so the loop runs inside a frame whose camera is set.
    // Opening and closing that frame stay outside the timing.
    scene.BeginFrame();
    for (auto _ : state) {
        TSilhouette silhouette(TColor(0, 0, 0, 1), 3.0f);
        int32_t outCount = 0;
        benchmark::DoNotOptimize(silhouette.Compute(scene.mSkin->GetVertices3d(), scene.mSkin->GetIndices(),
                                                    scene.mSkin->GetVertexCount(), scene.mSkin->GetIndexCount(),
                                                    outCount));
    }
    scene.EndFrame();
}
BENCHMARK(BM_Silhouette)->Unit(benchmark::kMicrosecond);

} // namespace
