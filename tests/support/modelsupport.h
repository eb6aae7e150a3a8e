// Helpers of the model tests: model files written by the tests into a temporary assets folder,
// with the asset manager, its loader thread and the model-file hooks of a running engine.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tassetmanager.h"
#include "core/proto/p3dfile.pb.h"
#include "tests/support/filesupport.h"
#include "tests/support/rendersupport.h"

namespace LF50 {
class TModelInstance;
}

namespace WispTest {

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

} // namespace WispTest
