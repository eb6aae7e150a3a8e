// Visual scenes: the meshes each scene's nodes instance, the skeleton built from the node
// subtree the skins name, and one model per "scene".
#include "core/model/dae/tdaereader.h"
#include "core/model/dae/tdaexml.h"
#include "core/model/tmodel.h"
#include "core/model/tskeleton.h"
#include "core/render/teffect.h"

namespace LF50 {

namespace {

// Depth first: whether the subtree of node holds a and b; answer gets the id of the first node,
// walking back up, that holds both.
void FindAncestor(const TiXmlElement* node, const TString& a, const TString& b, bool& foundA, bool& foundB,
                  TString& answer)
{
    const TString id = DaeAttribute(node, "id");
    // A node counts as holding itself, so when a is an ancestor of b the answer is a.
    bool hasA = id == a;
    bool hasB = id == b;
    for (const TiXmlElement* child = node->FirstChildElement("node"); child != nullptr && !(hasA && hasB);
         child = child->NextSiblingElement("node")) {
        FindAncestor(child, a, b, hasA, hasB, answer);
        // An answer found deeper down ends the walk at once, so no outer node can replace the
        // nearest one.
        if (answer.IsSet())
            return;
    }
    // A node without an id leaves the answer empty, and the nearest node above it that has an id
    // takes its place.
    if (hasA && hasB && answer.IsEmpty())
        answer = id;
    // The flags are only ever raised, since the caller passes the same pair to each sibling: a
    // under one child and b under the next make the parent the answer.
    foundA = foundA || hasA;
    foundB = foundB || hasB;
}

// Searches depth first in document order and returns the first match, or null. The id of parent
// itself is not tested.
const TiXmlElement* FindNode(const TiXmlElement* parent, const TString& id)
{
    for (const TiXmlElement* node = parent->FirstChildElement("node"); node != nullptr;
         node = node->NextSiblingElement("node")) {
        if (DaeAttribute(node, "id") == id)
            return node;
        if (const TiXmlElement* found = FindNode(node, id))
            return found;
    }
    return nullptr;
}

} // namespace

bool TDaeReader::ReadVisualScenes()
{
    bool ok = true;
    DaeForEachChild(mRoot, "library_visual_scenes", [&](const TiXmlElement* library) {
        DaeForEachChild(library, "visual_scene",
                        [&](const TiXmlElement* visualScene) { ok &= ReadVisualScene(visualScene); });
    });
    return ok;
}

// Walks the nodes twice. The skeleton root depends on every skin in the scene, so it must be final
// before the second walk stamps it on the controller entries.
bool TDaeReader::ReadVisualScene(const TiXmlElement* visualScene)
{
    TString skeletonRoot;
    DaeForEachChild(visualScene, "node",
                    [&](const TiXmlElement* node) { CollectSkeletonRoot(node, skeletonRoot, visualScene); });
    const TString sceneId = DaeAttribute(visualScene, "id");
    // Creates the list up front, so a scene without meshes still has an entry.
    mSceneEntries[sceneId];
    bool ok = true;
    DaeForEachChild(visualScene, "node",
                    [&](const TiXmlElement* node) { ok &= InstanceNode(node, sceneId, skeletonRoot); });
    return NoteFailure(ok, "visual scene", sceneId);
}

// Narrows all "skeleton" references below the node to one root id, carried along in skeletonRoot.
// The first reference sets it, and each later one moves it up to the nearest node holding both.
void TDaeReader::CollectSkeletonRoot(const TiXmlElement* node, TString& skeletonRoot,
                                     const TiXmlElement* visualScene) const
{
    DaeForEachChild(node, "instance_controller", [&](const TiXmlElement* instance) {
        DaeForEachChild(instance, "skeleton", [&](const TiXmlElement* skeleton) {
            const char* text = DaeText(skeleton);
            // Drops the leading "#" of the reference: "#hips" becomes "hips". The test keeps the
            // pointer from passing the end of an empty text.
            const TString root(text[0] != 0 ? text + 1 : text);
            if (skeletonRoot.IsEmpty()) {
                skeletonRoot = root;
            } else {
                // With leg_l and leg_r both below hips, the root goes from leg_l to hips on the
                // second reference. If no common node is found, the earlier root stays.
                const TString ancestor = CommonAncestor(visualScene, skeletonRoot, root);
                if (ancestor.IsSet())
                    skeletonRoot = ancestor;
            }
        });
    });
    DaeForEachChild(node, "node",
                    [&](const TiXmlElement* child) { CollectSkeletonRoot(child, skeletonRoot, visualScene); });
}

TString TDaeReader::CommonAncestor(const TiXmlElement* visualScene, const TString& a, const TString& b) const
{
    if (a == b)
        return a;
    bool foundA = false;
    bool foundB = false;
    TString answer;
    // Both ids may turn up under different top-level nodes. The loop then ends with an empty
    // answer, as it does when an id is missing from the scene.
    for (const TiXmlElement* node = visualScene->FirstChildElement("node");
         node != nullptr && answer.IsEmpty() && !(foundA && foundB); node = node->NextSiblingElement("node"))
        FindAncestor(node, a, b, foundA, foundB, answer);
    return answer;
}

// Appends a node's controllers, then its geometries, then its children, which fixes the order of
// the scene's entries and so of the model's parts.
bool TDaeReader::InstanceNode(const TiXmlElement* node, const TString& sceneId, const TString& skeletonRoot)
{
    const TString nodeId = DaeAttribute(node, "id");
    bool ok = true;
    DaeForEachChild(node, "instance_controller", [&](const TiXmlElement* instance) {
        ok &= InstanceBinding(skeletonRoot, nodeId, instance, mSceneEntries[sceneId]);
    });
    DaeForEachChild(node, "instance_geometry", [&](const TiXmlElement* instance) {
        // The empty root makes InstanceBinding look the url up among the geometries and leaves
        // these entries without a skeleton.
        ok &= InstanceBinding(TString(), nodeId, instance, mSceneEntries[sceneId]);
    });
    DaeForEachChild(node, "node", [&](const TiXmlElement* child) { ok &= InstanceNode(child, sceneId, skeletonRoot); });
    return ok;
}

bool TDaeReader::InstanceBinding(const TString& skeletonRoot, const TString& nodeId, const TiXmlElement* instance,
                                 std::vector<TDaeMeshEntry>& destination)
{
    // The list already holds the entries of earlier instances; only those added from this index on
    // get this node and these material bindings.
    const size_t first = destination.size();
    const TString url = DaeReference(instance, "url");
    // An instance of an unknown geometry or controller adds nothing and fails nothing; a skin
    // that reads with faults fails the file.
    bool ok = true;
    if (skeletonRoot.IsSet()) {
        // FindController is asked first because InstanceController answers false for an unknown
        // id, which would fail the file.
        if (mControllerEntries.count(url) != 0 || FindController(url) != nullptr)
            ok = InstanceController(url, skeletonRoot, destination);
    } else if (auto geometry = mGeometryEntries.find(url); geometry != mGeometryEntries.end()) {
        destination.insert(destination.end(), geometry->second.begin(), geometry->second.end());
    }

    const TiXmlElement* technique = DaeChild(DaeChild(instance, "bind_material"), "technique_common");
    for (size_t i = first; i < destination.size(); ++i) {
        TDaeMeshEntry& entry = destination[i];
        entry.mNode = nodeId;
        if (technique == nullptr)
            continue;
        for (const TiXmlElement* binding = technique->FirstChildElement("instance_material"); binding != nullptr;
             binding = binding->NextSiblingElement("instance_material")) {
            // Replaces the symbol with the bound target. The break matters because mMaterial has
            // just changed: with bindings a to b and b to c, going on would turn a into c. An
            // entry without a matching binding keeps its symbol as the lookup key.
            if (DaeAttribute(binding, "symbol") == entry.mMaterial) {
                entry.mMaterial = DaeReference(binding, "target");
                break;
            }
        }
    }
    return ok;
}

// Turns each "scene" into at most one model; a scene id without entries yields none.
bool TDaeReader::BuildSceneModels()
{
    bool ok = true;
    DaeForEachChild(mRoot, "scene", [&](const TiXmlElement* scene) {
        const TiXmlElement* instance = DaeChild(scene, "instance_visual_scene");
        if (instance == nullptr)
            return;
        const TString sceneId = DaeReference(instance, "url");
        const std::vector<TDaeMeshEntry>& entries = mSceneEntries[sceneId];
        if (entries.empty())
            return;
        // One skeleton per model: entries of another skeleton root are left out.
        TString modelRoot;
        TModel::TMeshDataList parts;
        for (const TDaeMeshEntry& entry : entries) {
            // The first entry with a skeleton root decides the model's root. Entries without a
            // root, the plain geometries, are kept in either case.
            if (entry.mMesh == nullptr ||
                (entry.mSkeletonRoot.IsSet() && modelRoot.IsSet() && entry.mSkeletonRoot != modelRoot))
                continue;
            if (entry.mSkeletonRoot.IsSet())
                modelRoot = entry.mSkeletonRoot;
            TModel::TModelMeshData& part = parts.emplace_back();
            part.mMesh = entry.mMesh;
            part.mBoneName = entry.mNode;
            part.mFlag = true;
            // The first lookup of the import reads the material libraries.
            ok &= LookUpMaterial(entry.mMaterial, part.mEffect);
        }
        std::shared_ptr<TSkeleton> skeleton;
        if (modelRoot.IsSet())
            ok &= NoteFailure(GetSkeleton(modelRoot, skeleton), "skeleton", modelRoot);
        mModels.push_back(std::make_shared<TSkinnedModel>(sceneId, TMat4(), parts, skeleton));
    });
    return ok;
}

// Builds each skeleton once and shares it through mSkeletons. An unknown root gives a null
// skeleton, counts as success and is not cached.
bool TDaeReader::GetSkeleton(const TString& rootId, std::shared_ptr<TSkeleton>& skeleton)
{
    if (auto it = mSkeletons.find(rootId); it != mSkeletons.end()) {
        skeleton = it->second;
        return skeleton != nullptr;
    }
    const TiXmlElement* rootNode = nullptr;
    DaeForEachChild(mRoot, "library_visual_scenes", [&](const TiXmlElement* library) {
        DaeForEachChild(library, "visual_scene", [&](const TiXmlElement* visualScene) {
            if (rootNode == nullptr)
                rootNode = FindNode(visualScene, rootId);
        });
    });
    if (rootNode == nullptr) {
        skeleton = nullptr;
        return true;
    }
    std::vector<TBone> bones;
    ReadBone(rootNode, -1, bones);
    // The list cannot be empty here: the node was found by a root id that the caller has checked
    // is set, so ReadBone has added at least that node. The skeleton is named after its first
    // bone.
    skeleton = std::make_shared<TSkeleton>(bones.front().GetJointName(), bones);
    mSkeletons[rootId] = skeleton;
    return true;
}

// Adds the node and then its subtree, so a parent always stands before its children in the list. A
// node without an id is left out together with everything below it.
void TDaeReader::ReadBone(const TiXmlElement* node, int parentIndex, std::vector<TBone>& bones) const
{
    const TString nodeId = DaeAttribute(node, "id");
    if (nodeId.IsEmpty())
        return;
    TMat4 local;
    if (const TiXmlElement* matrix = DaeChild(node, "matrix"))
        local = ReadTextMatrix(DaeText(matrix), mUnitScale);
    TString jointName = DaeAttribute(node, "sid");
    // The node still has to be a bone, since its children refer to it by index; the fixed name
    // marks it as having no joint name.
    if (jointName.IsEmpty())
        jointName = "NOT_A_BONE";
    // Taken before the bone is added, it is that bone's own index: the root gets 0 with parent -1,
    // and its children get parent 0. An index stays valid when the vector grows during the
    // recursion, unlike a reference.
    const int ownIndex = static_cast<int>(bones.size());
    bones.emplace_back(local, jointName, nodeId, parentIndex);
    DaeForEachChild(node, "node", [&](const TiXmlElement* child) { ReadBone(child, ownIndex, bones); });
}

} // namespace LF50
