/*
 * Runs a whole import inside the constructor. The texture folder and the unit scale are settled
 * first because later steps use them; then geometries, visual scenes, scene models and animations
 * are read in that order. Scenes look up the geometry entries, and models are built from the scene
 * entries. A failing step clears mOk but does not stop the steps after it.
 */
#include "core/model/dae/tdaereader.h"

#include <cmath>
#include <cstdlib>

#include "core/foundation/tassetmanager.h"
#include "core/model/dae/tdaexml.h"
#include "core/model/tmesh.h"
#include "core/model/tskeletalanimation.h"
#include "core/model/tskeleton.h"

namespace LF50 {

TDaeReader::TDaeReader(const TString& baseName, const TiXmlElement* root, const TString& textureFolder)
    : mBaseName(baseName), mTextureFolder(textureFolder), mRoot(root)
{
    // A base name of "models/hero" gives "models/textures"; one without a slash gives plain
    // "textures".
    if (mTextureFolder.IsEmpty()) {
        const std::string_view base = mBaseName.View();
        const size_t slash = base.rfind('/');
        const std::string folder =
            slash == std::string_view::npos ? std::string() : std::string(base.substr(0, slash + 1));
        mTextureFolder = TString((folder + "textures").c_str());
    }
    // ReadImage puts its own "/" before the file name, so one trailing slash is dropped here.
    const std::string_view folder = mTextureFolder.View();
    if (!folder.empty() && folder.back() == '/')
        mTextureFolder = TString(folder.data(), folder.size() - 1);

    // The up axis is not read: coordinates are used as the document stores them.
    ReadUnit();
    mOk &= ReadGeometries();
    mOk &= ReadVisualScenes();
    mOk &= BuildSceneModels();
    mOk &= ReadAnimationLibraries();
}

void TDaeReader::ReadUnit()
{
    const TiXmlElement* unit = DaeChild(DaeChild(mRoot, "asset"), "unit");
    const char* meter = unit != nullptr ? unit->Attribute("meter") : nullptr;
    if (meter == nullptr)
        return;
    char* end = nullptr;
    const double value = std::strtod(meter, &end);
    // A scale that is not a positive finite number would collapse or poison every position.
    if (end != meter && std::isfinite(static_cast<float>(value)) && static_cast<float>(value) > 0.0f)
        mUnitScale = static_cast<float>(value);
}

bool TDaeReader::NoteFailure(bool ok, const char* kind, const TString& id)
{
    // The innermost element reports first, so a faulty controller is kept rather than the visual
    // scene instancing it.
    if (!ok && mFirstFailure.IsEmpty())
        mFirstFailure = TString::Format("%s \"%s\"", TString(kind), id);
    return ok;
}

void TDaeReader::RegisterUnique(const TString& name, const std::shared_ptr<TMesh>& mesh)
{
    if (TAssetManager* assets = GetAssetManager())
        assets->AddUniqueAsset(name, mesh);
}

} // namespace LF50
