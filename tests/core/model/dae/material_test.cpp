// COLLADA materials: images become textures beside the model, effects become lit 3D effects
// with their sampler states and colours, materials alias effects; all read at the first lookup.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/render/teffect.h"
#include "core/render/ttexture.h"
#include "tests/support/daesupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// A one-triangle geometry instanced under a node, its symbol bound to the material "mat".
std::string Scene(const std::string& libraries, bool instanced = true)
{
    // The triangle's material is only a symbol. The instance binds "sym" to "#mat", and the
    // libraries passed in decide what "mat" is. Without the scene element, the visual scene is
    // still in the document but is not instanced, so no model asks for the material.
    return DaeDocument(
        "<library_geometries><geometry id=\"g\"><mesh>" + DaeFloatSource("pos", "0 0 0 1 0 0 0 1 0", 9, 3, "XYZ") +
        "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>"
        "<triangles count=\"1\" material=\"sym\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
        "<p>0 1 2</p></triangles></mesh></geometry></library_geometries>" +
        libraries +
        "<library_visual_scenes><visual_scene id=\"vs\"><node id=\"n\"><instance_geometry url=\"#g\">"
        "<bind_material><technique_common><instance_material symbol=\"sym\" target=\"#mat\"/></technique_common>"
        "</bind_material></instance_geometry></node></visual_scene></library_visual_scenes>" +
        (instanced ? "<scene><instance_visual_scene url=\"#vs\"/></scene>" : ""));
}

std::string Effect(const std::string& id, const std::string& technique, const std::string& params = "")
{
    // The parameters stand beside the technique in the profile, where a texture inside the
    // technique finds its sampler by sid.
    return "<effect id=\"" + id + "\"><profile_COMMON>" + params + "<technique sid=\"t\">" + technique +
        "</technique></profile_COMMON></effect>";
}

// A texture is found in steps: "samp" is a sampler whose source is the surface "surf", and this
// one names the image "img". The states are part of the sampler, so a texture that does not go
// through one has none.
const std::string kTexturedParams =
    "<newparam sid=\"surf\"><surface type=\"2D\"><init_from>img</init_from></surface></newparam>"
    "<newparam sid=\"samp\"><sampler2D><source>surf</source><wrap_s>MIRROR</wrap_s><wrap_t>CLAMP</wrap_t>"
    "<magfilter>NEAREST</magfilter></sampler2D></newparam>";

// Gives null for a key that is not there, for an empty entry and for an effect of another type
// alike. Tests that care about the difference must ask the map itself.
std::shared_ptr<T3dEffect> EffectOf(TDaeImport& import, const char* key)
{
    auto it = import.Reader().GetEffects().find(key);
    return it != import.Reader().GetEffects().end() ? std::dynamic_pointer_cast<T3dEffect>(it->second) : nullptr;
}

} // namespace

TEST(DaeMaterialTest, AMissingImageStandsInAsABlankTextureOfItsName)
{
    // Declared before the import and so destroyed after it, which keeps the harness alive while
    // the import still holds its texture.
    TRenderHarness harness;
    TDaeImport import(Scene("<library_images><image id=\"img\"><init_from>art/missing.png</init_from></image>"
                            "</library_images>"),
                      "models/chest");
    // The document has no effects and no "mat", yet its image is read: looking the material up is
    // enough, even when nothing is found. If the entry were missing, at() would throw and fail the
    // test.
    const std::shared_ptr<TTexture> texture = import.Reader().GetImages().at("img");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetWidth(), 4);
    EXPECT_EQ(texture->GetHeight(), 4);
    // Only the file name of the path is kept. The folder "art" is dropped, and the texture folder
    // beside the base name takes its place.
    EXPECT_STREQ(texture->GetName().CStr(), "models/textures/missing.png");
    EXPECT_EQ(import.Assets().FindAsset("models/textures/missing.png"), texture);
}

TEST(DaeMaterialTest, TexturedLambertTakesItsSamplerStates)
{
    // Two images name the same file in different ways, one with a drive and backslashes. Both
    // separators have to be understood for the two to end at "models/textures/wood.png". The third
    // image has no file at all.
    TDaeImport import(
        Scene("<library_images><image id=\"img\"><init_from>C:\\art\\wood.png</init_from></image>"
              "<image id=\"plain\"><init_from>wood.png</init_from></image><image id=\"none\"/></library_images>"
              "<library_effects>" +
              Effect("fx", "<lambert><diffuse><texture texture=\"samp\" texcoord=\"uv\"/></diffuse></lambert>",
                     kTexturedParams) +
              "</library_effects><library_materials><material id=\"mat\"><instance_effect url=\"#fx\"/>"
              "</material></library_materials>"),
        "models/chest");
    EXPECT_TRUE(import.Reader().IsOk());
    const auto& images = import.Reader().GetImages();
    ASSERT_NE(images.at("img"), nullptr);
    EXPECT_EQ(images.at("img"), images.at("plain")); // one texture for one file
    // An image without init_from gets no entry, unlike a material without an effect, which gets an
    // empty one.
    EXPECT_EQ(images.count("none"), 0u);
    EXPECT_EQ(import.Assets().FindAsset("models/textures/wood.png"), images.at("img"));

    const auto effect = EffectOf(import, "mat");
    ASSERT_NE(effect, nullptr);
    // The material does not copy the effect: both keys lead to the same object, so a change made
    // through one is seen through the other.
    EXPECT_EQ(effect, EffectOf(import, "fx"));
    EXPECT_EQ(effect->GetTexture(), images.at("img"));
    // MIRROR for wrap_s becomes 2, CLAMP for wrap_t becomes 0 and NEAREST becomes filter 0.
    EXPECT_EQ(effect->GetAddressU(), 2);
    EXPECT_EQ(effect->GetAddressV(), 0);
    EXPECT_EQ(effect->GetFilter(), 0);
    // A diffuse that is a texture gives no colour, so white with full alpha is used.
    EXPECT_EQ(effect->GetMaterial().mDiffuse.r, 1.0f);
    EXPECT_EQ(effect->GetMaterial().mDiffuse.a, 1.0f);
    // The document does not mention culling; this is what an imported effect has without it.
    EXPECT_EQ(effect->GetCullMode(), 1);
    EXPECT_EQ(effect->GetLightingModel(), T3dEffect::kLightingLit);
}

TEST(DaeMaterialTest, ShadingElementsAndColours)
{
    // The specular colour is left out on purpose of the check below: it has to come out as 0 and
    // not as some other colour of the effect.
    const std::string colours = "<emission><color>0.1 0.2 0.3 1</color></emission><ambient><color>0.5 0.5 0.5 1"
                                "</color></ambient><diffuse><color>1 0 0 1</color></diffuse>";
    // Five effects, but only "phong" is reached through the bound material. The others can be
    // looked up too, since the whole library is read once a model asks for its material.
    TDaeImport import(Scene(
        "<library_effects>" +
        Effect("phong", "<phong>" + colours + "<shininess><float>20</float></shininess></phong>") +
        Effect("constant", "<constant/>") +
        Effect("both",
               "<phong><diffuse><color>0 0 1 1</color></diffuse></phong><lambert><diffuse><color>0 1 0 1"
               "</color></diffuse></lambert>") +
        Effect("direct", "<lambert><diffuse><texture texture=\"img\"/></diffuse></lambert>") + Effect("bare", "") +
        "</library_effects><library_materials><material id=\"mat\"><instance_effect url=\"#phong\"/></material>"
        "<material id=\"orphan\"/></library_materials>"));
    EXPECT_TRUE(import.Reader().IsOk());
    const auto phong = EffectOf(import, "mat");
    ASSERT_NE(phong, nullptr);
    // The shininess is taken over as the power without scaling.
    EXPECT_EQ(phong->GetMaterial().mPower, 20.0f);
    EXPECT_EQ(phong->GetMaterial().mEmissive.b, 0.3f);
    EXPECT_EQ(phong->GetMaterial().mAmbient.g, 0.5f);
    EXPECT_EQ(phong->GetMaterial().mDiffuse.r, 1.0f);
    EXPECT_EQ(phong->GetMaterial().mSpecular.r, 0.0f);
    ASSERT_NE(EffectOf(import, "constant"), nullptr);
    EXPECT_EQ(EffectOf(import, "constant")->GetLightingModel(), T3dEffect::kLightingConstant);
    ASSERT_NE(EffectOf(import, "both"), nullptr);
    // The phong element comes first in the document and is blue, so the green shows that the
    // choice does not follow the document's order.
    EXPECT_EQ(EffectOf(import, "both")->GetMaterial().mDiffuse.g, 1.0f); // lambert wins
    // A texture naming an image instead of a sampler: no texture, and unset sampler states.
    const auto direct = EffectOf(import, "direct");
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->GetTexture(), nullptr);
    // -1 means that nothing was set, which differs from the 0 that NEAREST gives.
    EXPECT_EQ(direct->GetFilter(), -1);
    // Missing pieces leave empty entries and fail nothing.
    EXPECT_EQ(EffectOf(import, "bare"), nullptr);
    // "orphan" has an entry that is empty. Code that goes through the effects must expect null
    // values and not rely on the key being there.
    EXPECT_EQ(import.Reader().GetEffects().count("orphan"), 1u);
    EXPECT_EQ(EffectOf(import, "orphan"), nullptr);
}

TEST(DaeMaterialTest, LibrariesWaitForAModelToLookUpAMaterial)
{
    TDaeImport import(Scene("<library_images><image id=\"img\"><init_from>wood.png</init_from></image>"
                            "</library_images><library_effects>" +
                                Effect("fx", "<lambert/>") + "</library_effects>",
                            false));
    // The visual scene still binds the material but is not instanced, so no model is built and
    // neither library is read. An empty map therefore does not mean that the document has no
    // effects.
    EXPECT_TRUE(import.Reader().GetEffects().empty());
    EXPECT_TRUE(import.Reader().GetImages().empty());
    EXPECT_EQ(import.Assets().FindAsset("models/textures/wood.png"), nullptr);
}
