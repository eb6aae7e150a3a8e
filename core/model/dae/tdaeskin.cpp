// Skin controllers, read when a visual scene first instances them: every mesh of the skinned
// geometry is wrapped in a skin mesh with up to four normalised influences per vertex.
#include <algorithm>
#include <cmath>

#include "core/model/dae/tdaereader.h"
#include "core/model/dae/tdaexml.h"
#include "core/model/tmesh.h"
#include "core/model/tskinmesh.h"

namespace LF50 {

namespace {

// One joint's pull on a vertex; mJoint is an index into the skin's bone names.
struct TInfluence {
    float mWeight;
    uint16_t mJoint;
};

} // namespace

// Reads the controller at its first use and answers later instances from mControllerEntries. Only
// the reading call reports its faults.
bool TDaeReader::InstanceController(const TString& controllerId, const TString& skeletonRoot,
                                    std::vector<TDaeMeshEntry>& destination)
{
    bool ok = true;
    auto entries = mControllerEntries.find(controllerId);
    if (entries == mControllerEntries.end()) {
        const TiXmlElement* found = FindController(controllerId);
        if (found == nullptr)
            return false;
        ok = NoteFailure(ReadSkinController(found), "controller", controllerId);
        entries = mControllerEntries.find(controllerId);
        // A controller can be read without producing a skin mesh, for instance when it has no
        // "vcount". There is then nothing to add, and that alone is no failure.
        if (entries == mControllerEntries.end())
            return ok;
    }
    // Each entry is copied, so the stored one stays without a root and another scene can instance
    // the same controller under a different skeleton.
    for (TDaeMeshEntry entry : entries->second) {
        entry.mSkeletonRoot = skeletonRoot;
        destination.push_back(std::move(entry));
    }
    // A skin read with faults fails the file even though its meshes are used.
    return ok;
}

const TiXmlElement* TDaeReader::FindController(const TString& controllerId) const
{
    const TiXmlElement* found = nullptr;
    DaeForEachChild(mRoot, "library_controllers", [&](const TiXmlElement* library) {
        DaeForEachChild(library, "controller", [&](const TiXmlElement* controller) {
            if (found == nullptr && DaeAttribute(controller, "id") == controllerId)
                found = controller;
        });
    });
    return found;
}

// Makes one skin per mesh of the source geometry, so the geometries must have been read before. A
// controller without a "skin" or with an unknown source fails.
bool TDaeReader::ReadSkinController(const TiXmlElement* controller)
{
    const TiXmlElement* skin = DaeChild(controller, "skin");
    if (skin == nullptr)
        return false;
    auto geometry = mGeometryEntries.find(DaeReference(skin, "source"));
    if (geometry == mGeometryEntries.end())
        return false;
    // A copy: building skins adds no geometry entries, but the list must not change under the walk.
    const std::vector<TDaeMeshEntry> entries = geometry->second;
    const TString controllerId = DaeAttribute(controller, "id");
    bool ok = true;
    for (const TDaeMeshEntry& entry : entries)
        ok &= ReadSkin(controllerId, skin, entry);
    return ok;
}

bool TDaeReader::ReadSkin(const TString& controllerId, const TiXmlElement* skin, const TDaeMeshEntry& entry)
{
    bool ok = true;
    // The sources must be in the store before the accessor lookups below can find them.
    DaeForEachChild(skin, "source", [&](const TiXmlElement* source) { ok &= mSources.ReadSource(source); });

    TSkinWeights weights;
    if (const TiXmlElement* bindShape = DaeChild(skin, "bind_shape_matrix"))
        weights.mBindShape = ReadTextMatrix(DaeText(bindShape), mUnitScale);

    // The inputs of "vertex_weights" are placed by their order; their offsets are not read.
    const TiXmlElement* vertexWeights = DaeChild(skin, "vertex_weights");
    // The order JOINT, WEIGHT gives positions 0 and 1 and an influence size of 2. Inputs of other
    // semantics are counted too, as they also take up a value in "v".
    DaeForEachChild(vertexWeights, "input", [&](const TiXmlElement* input) {
        const TString semantic = DaeAttribute(input, "semantic");
        if (semantic == "JOINT") {
            weights.mJointPosition = weights.mInfluenceSize;
        } else if (semantic == "WEIGHT") {
            weights.mWeights = mSources.FindFloatAccessor(input);
            weights.mWeightPosition = weights.mInfluenceSize;
        }
        ++weights.mInfluenceSize;
    });
    const TiXmlElement* vcount = DaeChild(vertexWeights, "vcount");
    const TiXmlElement* v = DaeChild(vertexWeights, "v");
    if (vcount == nullptr || v == nullptr)
        return ok;
    // Counts past the declared number of vertices are dropped; missing ones are zero influences.
    const int vertexCount = DaeIntAttribute(vertexWeights, "count", 0);
    weights.mValues = DaeReadInts(DaeText(v));
    weights.mCounts = DaeReadInts(DaeText(vcount));
    if (weights.mCounts.size() > static_cast<size_t>(std::max(vertexCount, 0)))
        weights.mCounts.resize(static_cast<size_t>(std::max(vertexCount, 0)));

    DaeForEachChild(DaeChild(skin, "joints"), "input", [&](const TiXmlElement* input) {
        const TString semantic = DaeAttribute(input, "semantic");
        if (semantic == "JOINT")
            weights.mJointNames = mSources.FindNameAccessor(input);
        else if (semantic == "INV_BIND_MATRIX")
            weights.mInverseBinds = mSources.FindFloatAccessor(input);
    });
    // A found weight accessor implies a weight position, so only the joint position needs its own
    // test. Past this point the influence size is at least 2, which BuildSkin relies on when it
    // divides by it.
    if (weights.mInverseBinds == nullptr || weights.mWeights == nullptr || weights.mJointNames == nullptr ||
        weights.mJointPosition < 0)
        return ok;
    // BuildSkin stands first so that it runs even when a source had faults.
    return BuildSkin(controllerId, weights, entry) && ok;
}

bool TDaeReader::BuildSkin(const TString& controllerId, const TSkinWeights& weights, const TDaeMeshEntry& entry)
{
    const std::shared_ptr<TMeshImpl> mesh = std::dynamic_pointer_cast<TMeshImpl>(entry.mMesh);
    if (mesh == nullptr)
        return true;

    // Skins check the number of inverse binds (below), not the elements of each.
    std::vector<TMat4> inverseBinds;
    // Read at scale 1, because the unit scale is applied to the bind pose in the loop below.
    ReadAccessorMatrices(*weights.mInverseBinds, 1.0f, inverseBinds);
    std::vector<TString> boneNames;
    for (int i = 0; i < weights.mJointNames->mCount; ++i)
        boneNames.push_back(weights.mJointNames->Value(i, 0));
    // Every bone needs its inverse bind matrix.
    if (boneNames.size() != inverseBinds.size())
        return true;
    for (TMat4& inverseBind : inverseBinds) {
        if (mUnitScale != 1.0f) {
            // Scales the translation of the joint's bind pose.
            TMat4 bindPose;
            // With a scale of 0.01, a bind pose translation of 100 becomes 1, and inverting back
            // gives an inverse bind that fits the scaled mesh.
            inverseBind.Inverse(bindPose);
            bindPose.m[3] *= mUnitScale;
            bindPose.m[7] *= mUnitScale;
            bindPose.m[11] *= mUnitScale;
            bindPose.Inverse(inverseBind);
        }
        // Puts the bind shape, already scaled when it was read, into each inverse bind, so the
        // skin mesh gets a single matrix per bone.
        TMat4::Multiply(inverseBind, weights.mBindShape, inverseBind);
    }

    // Holds one element per engine vertex; those that get no weights below keep the defaults.
    std::vector<TSkinVertex> skinVertices(static_cast<size_t>(mesh->GetVertexCount()));
    // Leads from a vertex index of the document to the engine vertices made from it, which can be
    // several.
    const std::map<int, std::vector<int>>& positionMap = mVertexMaps[mesh.get()];
    const std::vector<int>& values = weights.mValues;
    const size_t influenceSize = static_cast<size_t>(weights.mInfluenceSize);
    bool ok = true;
    size_t base = 0;
    std::vector<TInfluence> influences;
    for (size_t i = 0; i < weights.mCounts.size(); ++i) {
        const size_t count = static_cast<size_t>(std::max(weights.mCounts[i], 0));
        // Dividing what is left avoids an overflow in count * influenceSize. With 10 values, base
        // 4 and size 2, three influences remain, so a count of 4 fails. The check also keeps base
        // from passing the end of the values.
        if (count > (values.size() - base) / influenceSize) {
            // The counts run past the influences: the rest of the skin is unknown.
            ok = false;
            // The vertices done so far keep their weights, and the skin is still built and
            // registered, but the result is false.
            break;
        }
        auto engineVertices = positionMap.find(static_cast<int>(i));
        if (engineVertices != positionMap.end()) {
            influences.clear();
            for (size_t t = 0; t < count; ++t) {
                const size_t at = base + t * influenceSize;
                const int joint = values[at + static_cast<size_t>(weights.mJointPosition)];
                // An influence naming no known joint is dropped, and the normalising below shares
                // its weight among the others.
                if (joint < 0 || static_cast<size_t>(joint) >= boneNames.size())
                    continue;
                const float weight =
                    weights.mWeights->Value(values[at + static_cast<size_t>(weights.mWeightPosition)], 0);
                // A weight that is no number would break the ordering below.
                influences.push_back({std::isfinite(weight) ? weight : 0.0f, static_cast<uint16_t>(joint)});
            }
            // The heaviest come first, so the cut to four drops the lightest. Equal weights are
            // ordered by the higher joint, which makes the result independent of the document's
            // order.
            std::sort(influences.begin(), influences.end(), [](const TInfluence& a, const TInfluence& b) {
                return a.mWeight != b.mWeight ? a.mWeight > b.mWeight : a.mJoint > b.mJoint;
            });
            TSkinVertex skinVertex;
            const size_t kept = std::min<size_t>(influences.size(), 4);
            float sum = 0.0f;
            for (size_t slot = 0; slot < kept; ++slot)
                sum += influences[slot].mWeight;
            for (size_t slot = 0; slot < kept; ++slot) {
                skinVertex.mBones[slot] = influences[slot].mJoint;
                // Dividing by the kept sum makes up for dropped influences: of 0.4, 0.2, 0.1, 0.1
                // and 0.1 the last goes, the sum is 0.8 and the first becomes 0.5. A zero sum
                // gives zero weights instead of a division by zero.
                skinVertex.mWeights[slot] = sum != 0.0f ? influences[slot].mWeight / sum : 0.0f;
            }
            for (int e : engineVertices->second)
                skinVertices[static_cast<size_t>(e)] = skinVertex;
        }
        // Advances for unused vertices as well, or every later vertex would read the wrong
        // influences.
        base += count * influenceSize;
    }

    auto skinMesh =
        std::make_shared<TSkinMesh>(controllerId, mesh, std::move(skinVertices), std::move(boneNames), inverseBinds);
    RegisterUnique(controllerId, skinMesh);
    // The skeleton root and node stay empty here; InstanceController and InstanceBinding fill them
    // in on the copies.
    mControllerEntries[controllerId].push_back({skinMesh, entry.mMaterial, {}, {}});
    mMeshes.push_back(skinMesh);
    return ok;
}

} // namespace LF50
