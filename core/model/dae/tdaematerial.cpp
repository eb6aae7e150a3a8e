// Materials, effects and images, read all at once at the first material lookup: every
// profile_COMMON effect becomes a lit 3D effect, every material an alias of its effect, and
// every image a texture that fills in when the loader has read its file.
#include <string_view>

#include "core/foundation/tassetmanager.h"
#include "core/model/dae/tdaereader.h"
#include "core/model/dae/tdaexml.h"
#include "core/render/teffect.h"
#include "core/render/tsurfacetexture.h"
#include "core/render/ttexture.h"

namespace LF50 {

namespace {

// Texture address modes: 0 clamp, 1 wrap, 2 mirror.
int AddressModeFromName(std::string_view name)
{
    if (name == "MIRROR")
        return 2;
    if (name == "CLAMP" || name == "BORDER" || name == "NONE")
        return 0;
    return 1;
}

// Texture filters: 0 point, 1 linear.
int FilterFromName(std::string_view name)
{
    return name == "NONE" || name == "NEAREST" || name == "NEAREST_MIPMAP_NEAREST" ? 0 : 1;
}

// The four numbers of the first "color" child of the first child of that name; missing ones 0.
TColor ReadColor(const TiXmlElement* shading, const char* name)
{
    const std::vector<float> values = DaeReadFloats(DaeText(DaeChild(DaeChild(shading, name), "color")));
    const auto at = [&](size_t i) { return i < values.size() ? values[i] : 0.0f; };
    return {at(0), at(1), at(2), at(3)};
}

// A blank 4 x 4 texture under the image's name, drawn until the image can be read. Without a
// device there is no blank surface, only the named texture.
std::shared_ptr<TTexture> MakeStandIn(const TString& name)
{
    std::shared_ptr<TSurfaceTexture> texture =
        SharedCast<TSurfaceTexture>(TSurfaceTexture::CreateBlank(false, 4, 4, TTexture::kBlankPlain, true).get());
    if (texture == nullptr)
        texture = TSurfaceTexture::CreateNamed(name, true);
    texture->SetName(name);
    if (TAssetManager* assets = GetAssetManager())
        assets->AddAsset(name, false, texture);
    return texture;
}

} // namespace

bool TDaeReader::LookUpMaterial(const TString& key, std::shared_ptr<TEffect>& effect)
{
    if (!mMaterialsLoaded) {
        mMaterialsLoaded = true;
        DaeForEachChild(mRoot, "library_images", [&](const TiXmlElement* library) {
            DaeForEachChild(library, "image", [&](const TiXmlElement* image) {
                mOk &= NoteFailure(ReadImage(image), "image", DaeAttribute(image, "id"));
            });
        });
        DaeForEachChild(mRoot, "library_effects", [&](const TiXmlElement* library) {
            DaeForEachChild(library, "effect", [&](const TiXmlElement* element) {
                mOk &= NoteFailure(ReadEffect(element), "effect", DaeAttribute(element, "id"));
            });
        });
        DaeForEachChild(mRoot, "library_materials", [&](const TiXmlElement* library) {
            DaeForEachChild(library, "material", [&](const TiXmlElement* material) {
                mOk &= NoteFailure(ReadMaterial(material), "material", DaeAttribute(material, "id"));
            });
        });
    }
    auto it = mEffects.find(key);
    effect = it != mEffects.end() ? it->second : nullptr;
    return true;
}

bool TDaeReader::ReadImage(const TiXmlElement* image)
{
    const TiXmlElement* initFrom = DaeChild(image, "init_from");
    if (initFrom == nullptr)
        return true;
    std::string path = DaeText(initFrom);
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    const size_t slash = path.rfind('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const TString name = mTextureFolder + "/" + TString(file.c_str());

    // The texture always exists, and fills in once the loader has read the file.
    std::shared_ptr<TTexture> texture = TTexture::Get(name);
    const bool standIn = texture == nullptr;
    if (standIn)
        texture = MakeStandIn(name);
    if (standIn || texture->GetLoadState() != kAssetLoaded) {
        if (TAssetManager* assets = GetAssetManager())
            assets->QueueLoad(texture, false);
    }
    mImages[DaeAttribute(image, "id")] = texture;
    return true;
}

bool TDaeReader::ReadEffect(const TiXmlElement* element)
{
    bool ok = true;
    DaeForEachChild(element, "image", [&](const TiXmlElement* image) { ok &= ReadImage(image); });
    const TiXmlElement* profile = DaeChild(element, "profile_COMMON");
    if (profile == nullptr)
        return ok;
    DaeForEachChild(profile, "image", [&](const TiXmlElement* image) { ok &= ReadImage(image); });

    DaeForEachChild(profile, "newparam", [&](const TiXmlElement* newparam) {
        const TString sid = DaeAttribute(newparam, "sid");
        if (const TiXmlElement* surface = DaeChild(newparam, "surface"))
            mImages[sid] = mImages[TString(DaeText(DaeChild(surface, "init_from")))];
        if (const TiXmlElement* sampler2d = DaeChild(newparam, "sampler2D")) {
            TSampler& sampler = mSamplers[sid];
            sampler.mTexture = mImages[TString(DaeText(DaeChild(sampler2d, "source")))];
            sampler.mFilter = FilterFromName(DaeText(DaeChild(sampler2d, "magfilter")));
            sampler.mWrapS = AddressModeFromName(DaeText(DaeChild(sampler2d, "wrap_s")));
            sampler.mWrapT = AddressModeFromName(DaeText(DaeChild(sampler2d, "wrap_t")));
        }
    });

    // Lambert is preferred over constant, phong and blinn, whatever the document order.
    const TiXmlElement* technique = DaeChild(profile, "technique");
    const TiXmlElement* shading = nullptr;
    for (const char* name : {"lambert", "constant", "phong", "blinn"}) {
        if (shading == nullptr)
            shading = DaeChild(technique, name);
    }
    if (shading == nullptr)
        return ok;
    std::shared_ptr<T3dEffect> effect = T3dEffect::Create();
    effect->SetLightingModel(shading->ValueStr() == "constant" ? T3dEffect::kLightingConstant
                                                               : T3dEffect::kLightingLit);

    TMaterial material;
    material.mEmissive = ReadColor(shading, "emission");
    material.mAmbient = ReadColor(shading, "ambient");
    material.mSpecular = ReadColor(shading, "specular");
    const std::vector<float> power = DaeReadFloats(DaeText(DaeChild(DaeChild(shading, "shininess"), "float")));
    material.mPower = power.empty() ? 0.0f : power[0];
    const TiXmlElement* diffuse = DaeChild(shading, "diffuse");
    if (const TiXmlElement* texture = DaeChild(diffuse, "texture")) {
        // A textured diffuse is white; the texture names a sampler.
        material.mDiffuse = {1, 1, 1, 1};
        const TSampler& sampler = mSamplers[DaeAttribute(texture, "texture")];
        effect->SetTexture(sampler.mTexture);
        effect->SetFilter(sampler.mFilter);
        effect->SetAddress(sampler.mWrapS, sampler.mWrapT);
    } else {
        material.mDiffuse = ReadColor(shading, "diffuse");
    }
    effect->SetMaterial(material);
    // COLLADA models are drawn without back-face culling.
    effect->SetCullMode(1);
    mEffects[DaeAttribute(element, "id")] = effect;
    return ok;
}

bool TDaeReader::ReadMaterial(const TiXmlElement* material)
{
    const TString effectId = DaeReference(DaeChild(material, "instance_effect"), "url");
    mEffects[DaeAttribute(material, "id")] = mEffects[effectId];
    return true;
}

} // namespace LF50
