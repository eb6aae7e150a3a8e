// Helpers of the model tests: model files written by the tests into a temporary assets folder,
// with the asset manager, its loader thread and the model-file hooks of a running engine.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tassetmanager.h"
#include "core/proto/p3dfile.pb.h"
#include "tests/support/filesupport.h"
#include "tests/support/rendersupport.h"

namespace LF50 {
class TAnimation;
class TModelInstance;
class TSkeleton;
class TSkinMesh;
} // namespace LF50

namespace WispTest {

// One frame whose 3D part looks along +z from z = -5 through the orthographic box left..right by
// bottom..top; draw runs inside the 3D part. False when the frame could not begin.
bool DrawOrthoFrame(TRenderHarness& harness, float left, float right, float bottom, float top,
                    const std::function<void()>& draw);
// Draws the instances in one orthographic frame, 8 pixels per unit: model (x, y) lands on pixel
// (32 + 8x, 24 - 8y). False when the frame could not begin.
bool DrawModelInstances(TRenderHarness& harness, const std::vector<std::shared_ptr<LF50::TModelInstance>>& instances);

// A chest: animation "slide" moving node "lidnode" from x = 0 (at 0 s) to x = 2 (at 1 s);
// camera "eye" (name only); meshes "lid" (a unit square about the origin facing -z) and
// "shared"; model "chest" (skeleton with bone lidjoint/lidnode, identity transform) with the
// parts "lid" (a 3D pass, white, no culling) and "missing"; model "shared" (no transform) with
// "lid"; model "plain" without a skeleton.
LfProtoBuf::P3dFile ChestFile();

// Owns a temporary folder made current, with its assets folder indexed, an asset manager with
// its loader thread, and the engine's model-file hooks; takes them down again at the end.
class TModelFiles {
public:
    TModelFiles();
    ~TModelFiles();
    TModelFiles(const TModelFiles&) = delete;
    TModelFiles& operator=(const TModelFiles&) = delete;

    // Writes assets/name and indexes the folder again.
    void Write(const std::string& name, const std::string& bytes);
    void Write(const std::string& name, const LfProtoBuf::P3dFile& file) { Write(name, file.SerializeAsString()); }
    // A file of that size that holds no data (sparse where the file system allows).
    void WriteEmpty(const std::string& name, size_t size);
    LF50::TAssetManager& Manager() { return *mManager; }

private:
    void Index();

    TTempTree mTree;
    TCurrentFolder mHere{mTree.Root()};
    std::unique_ptr<LF50::TAssetManager> mManager;
};

// The bytes of assets/models/name, the sample content; empty when it cannot be read.
std::string ReadSampleModel(const std::string& name);

// The sample lantern's view: a 128 x 112 frame of 40 pixels per unit, x -1.6..1.6,
// y -2.4..0.4, looking along +z; draw runs inside the 3D frame.
constexpr int kLanternFrameWidth = 128;
constexpr int kLanternFrameHeight = 112;
std::vector<uint32_t> DrawLanternFrame(TRenderHarness& harness, const std::function<void()>& draw);
// Drawn pixels (not the black background) of the frame's lower half between columns x0 and x1;
// with only set, just the pixels of that colour.
int CountLanternPixels(const std::vector<uint32_t>& frame, int x0, int x1, uint32_t only = 0);
// Saves a lantern frame as name in the folder WISP_MODEL_PNG_DIR names, when it names one.
void SaveLanternFrame(const std::vector<uint32_t>& frame, const char* name);

// A skin with the skeleton and animation that move it, posed on demand.
struct TPosedSkin {
    std::shared_ptr<LF50::TSkinMesh> mSkin;
    std::shared_ptr<LF50::TSkeleton> mSkeleton;
    std::shared_ptr<LF50::TAnimation> mAnimation;

    // Poses the skeleton at that second of the animation and skins the mesh for it.
    void PoseAt(float seconds);
    // The lowest skinned vertex's x: where the bottom has swung to.
    float LowestX() const;
};

// The first skin of the file with the skeleton of its first model and its first animation,
// built under the base name models/lantern; the skin is null when it does not build.
TPosedSkin LanternFromP3d(const LfProtoBuf::P3dFile& file);

} // namespace WispTest
