// TDaeReader: one import of a COLLADA 1.4 document. It walks the document's libraries and builds
// engine objects directly: plain and skin meshes, skeletons and skeletal animations. It lives
// only while its container loads; the caller takes the lists and the combined result.
//
// Numbers and names are split on any white space and reading stops at the end of a text, so
// the reader never depends on how the XML parser condensed white space.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <vector>

#include <tinyxml.h>

#include "core/foundation/tmatrix.h"
#include "core/foundation/tstring.h"
#include "core/model/dae/tdaesourcestore.h"

namespace LF50 {

class TAnimation;
class TBone;
class TEffect;
class TTexture;
struct TBoneChannel;
class TMesh;
class TMeshImpl;
class TModel;
class TSkeleton;

// One mesh of a geometry, controller or visual scene.
struct TDaeMeshEntry {
    std::shared_ptr<TMesh> mMesh;
    TString mMaterial;     // the primitive's material symbol, later the bound material id
    TString mSkeletonRoot; // empty for meshes of geometries
    TString mNode;         // the instancing node, empty until instanced
};

class TDaeReader {
public:
    // Reads the whole document under root (a "COLLADA" element). An empty texture folder means
    // the "textures" folder beside the container's base name.
    TDaeReader(const TString& baseName, const TiXmlElement* root, const TString& textureFolder);

    bool IsOk() const { return mOk; }
    // Where the first fault was found, as kind and id ("geometry \"body\""); empty when none.
    const TString& GetFirstFailure() const { return mFirstFailure; }
    const std::vector<std::shared_ptr<TMesh>>& GetMeshes() const { return mMeshes; }
    const std::vector<std::shared_ptr<TModel>>& GetModels() const { return mModels; }
    const std::vector<std::shared_ptr<TAnimation>>& GetAnimations() const { return mAnimations; }
    const TString& GetTextureFolder() const { return mTextureFolder; }
    // The scene's mesh entries by visual scene id, and the skeletons built by root node id.
    const std::map<TString, std::vector<TDaeMeshEntry>>& GetSceneEntries() const { return mSceneEntries; }
    const std::map<TString, std::shared_ptr<TSkeleton>>& GetSkeletons() const { return mSkeletons; }
    // Effects by effect and material id, and textures by image id and surface sid, once a model
    // looked a material up.
    const std::map<TString, std::shared_ptr<TEffect>>& GetEffects() const { return mEffects; }
    const std::map<TString, std::shared_ptr<TTexture>>& GetImages() const { return mImages; }

private:
    // Where the meshes of one primitive element read their values.
    struct TInput {
        const TDaeAccessor<float>* mAccessor = nullptr;
        int mOffset = 0;
    };
    struct TPrimitiveInputs {
        int mStride = 0; // k: the indices per COLLADA vertex, the highest offset + 1
        int mPositionOffset = -1;
        TInput mNormal;
        TInput mColor;
        std::vector<TInput> mTexCoords; // by set
    };
    // The "vertex_weights" of a skin, read once per skin element.
    struct TSkinWeights {
        TMat4 mBindShape;
        const TDaeAccessor<float>* mWeights = nullptr;
        const TDaeAccessor<TString>* mJointNames = nullptr;
        const TDaeAccessor<float>* mInverseBinds = nullptr;
        int mJointPosition = -1;
        int mWeightPosition = -1;
        int mInfluenceSize = 0;
        std::vector<int> mCounts; // vcount
        std::vector<int> mValues; // v
    };

    void ReadUnit();
    // Keeps the first element whose reading failed, for the container's one log line; answers
    // ok unchanged.
    bool NoteFailure(bool ok, const char* kind, const TString& id);

    // Geometry.
    bool ReadGeometries();
    bool ReadGeometry(const TiXmlElement* geometry);
    bool ReadMesh(const TString& geometryId, const TiXmlElement* mesh);
    const TDaeAccessor<float>* ReadVertices(const TiXmlElement* mesh) const;
    bool ReadPrimitives(const TString& geometryId, const TDaeAccessor<float>* positions, const TiXmlElement* primitives,
                        int primitiveType);
    bool ReadPrimitiveInputs(const TiXmlElement* primitives, TPrimitiveInputs& inputs) const;
    bool BuildMesh(const TString& geometryId, const TString& material, const TDaeAccessor<float>& positions,
                   const TPrimitiveInputs& inputs, const std::vector<int>& indices, int primitiveType);

    // Skin controllers.
    bool InstanceController(const TString& controllerId, const TString& skeletonRoot,
                            std::vector<TDaeMeshEntry>& destination);
    const TiXmlElement* FindController(const TString& controllerId) const;
    bool ReadSkinController(const TiXmlElement* controller);
    bool ReadSkin(const TString& controllerId, const TiXmlElement* skin, const TDaeMeshEntry& entry);
    bool BuildSkin(const TString& controllerId, const TSkinWeights& weights, const TDaeMeshEntry& entry);

    // Visual scenes, skeletons and models.
    bool ReadVisualScenes();
    bool ReadVisualScene(const TiXmlElement* visualScene);
    void CollectSkeletonRoot(const TiXmlElement* node, TString& skeletonRoot, const TiXmlElement* visualScene) const;
    TString CommonAncestor(const TiXmlElement* visualScene, const TString& a, const TString& b) const;
    bool InstanceNode(const TiXmlElement* node, const TString& sceneId, const TString& skeletonRoot);
    bool InstanceBinding(const TString& skeletonRoot, const TString& nodeId, const TiXmlElement* instance,
                         std::vector<TDaeMeshEntry>& destination);
    bool BuildSceneModels();
    bool GetSkeleton(const TString& rootId, std::shared_ptr<TSkeleton>& skeleton);
    void ReadBone(const TiXmlElement* node, int parentIndex, std::vector<TBone>& bones) const;

    // Materials, effects and images, read at the first lookup.
    struct TSampler {
        std::shared_ptr<TTexture> mTexture;
        int mFilter = -1;
        int mWrapS = -1;
        int mWrapT = -1;
    };
    bool LookUpMaterial(const TString& key, std::shared_ptr<TEffect>& effect);
    bool ReadImage(const TiXmlElement* image);
    bool ReadEffect(const TiXmlElement* effect);
    bool ReadMaterial(const TiXmlElement* material);

    // Animations.
    bool ReadAnimationLibraries();
    bool ReadAnimationLibrary(const TiXmlElement* library);
    bool ReadAnimation(const TiXmlElement* animation, std::vector<TBoneChannel>& channels, float& duration);

    // Registers the mesh under the name, with "_" appended while a live asset holds it.
    static void RegisterUnique(const TString& name, const std::shared_ptr<TMesh>& mesh);

    std::vector<std::shared_ptr<TMesh>> mMeshes;
    std::vector<std::shared_ptr<TModel>> mModels;
    std::vector<std::shared_ptr<TAnimation>> mAnimations;
    bool mOk = true;
    TString mFirstFailure;
    TDaeSourceStore mSources;
    TString mBaseName;
    TString mTextureFolder;
    float mUnitScale = 1.0f;
    const TiXmlElement* mRoot;
    std::map<TString, std::shared_ptr<TTexture>> mImages;
    std::map<TString, std::shared_ptr<TEffect>> mEffects;
    std::map<TString, std::shared_ptr<TSkeleton>> mSkeletons;
    std::map<const TMesh*, std::map<int, std::vector<int>>> mVertexMaps;
    std::map<TString, std::vector<TDaeMeshEntry>> mSceneEntries;
    std::map<TString, std::vector<TDaeMeshEntry>> mGeometryEntries;
    std::map<TString, std::vector<TDaeMeshEntry>> mControllerEntries;
    std::map<TString, TSampler> mSamplers;
    bool mMaterialsLoaded = false;
};

} // namespace LF50
