// COLLADA visual scenes: instanced meshes with their nodes and bound materials, the skeleton root
// shared by every skin of a scene, and skeletons built from node subtrees.
#include <string>

#include <gtest/gtest.h>

#include "core/model/tmodel.h"
#include "core/model/tskeleton.h"
#include "core/render/teffect.h"
#include "tests/support/daesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Feeds whole COLLADA documents, joined from string fragments, through an import and checks the
// scene entries, skeletons and models that the reader leaves. The geometry fragment holds one
// triangle and one line primitive, so an instance that resolves to it, directly or through the
// controller, adds two entries. Entries are looked up by visual scene id and skeletons by the id
// of their root node, while models come from the scene elements.
const std::string kGeometry = "<library_geometries><geometry id=\"g\"><mesh>" +
    DaeFloatSource("pos", "0 0 0 1 0 0 0 1 0", 9, 3, "XYZ") +
    "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>"
    "<triangles count=\"1\" material=\"skin\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p>"
    "</triangles><lines count=\"1\" material=\"trim\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
    "<p>0 1</p></lines></mesh></geometry></library_geometries>";

// A controller skinning "g" with the joints of the chest rig.
const std::string kController = "<library_controllers><controller id=\"c\"><skin source=\"#g\">" +
    DaeNameSource("j", "chest lhand rhand", 3) +
    DaeFloatSource("ibm",
                   "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 "
                   "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1",
                   48, 16, "M") +
    DaeFloatSource("w", "1", 1, 1, "W") +
    "<joints><input semantic=\"JOINT\" source=\"#j\"/><input semantic=\"INV_BIND_MATRIX\" source=\"#ibm\"/>"
    "</joints><vertex_weights count=\"3\"><input semantic=\"JOINT\" source=\"#j\" offset=\"0\"/>"
    "<input semantic=\"WEIGHT\" source=\"#w\" offset=\"1\"/><vcount>1 1 1</vcount><v>0 0 1 0 2 0</v>"
    "</vertex_weights></skin></controller></library_controllers>";

// Only chest has a matrix, a translation of 2 along y. The two hands meet in chest, not in the
// outer rig node. rhand has an id but no sid, and the node with sid lost has no id: the first
// becomes a bone without a joint name, the second is dropped.
const std::string kRig = "<node id=\"rig\"><node id=\"chest\" sid=\"chest\"><matrix>1 0 0 0 0 1 0 2 0 0 1 0 0 0 0 1"
                         "</matrix><node id=\"lhand\" sid=\"lhand\"/><node id=\"rhand\"><node sid=\"lost\">"
                         "<node id=\"lost-child\" sid=\"child\"/></node></node></node></node>";

} // namespace

// One node holds three instances, and just the first one resolves: its triangle and line make the
// two entries expected below.
TEST(DaeSceneTest, InstancesCarryTheirNodeAndBoundMaterial)
{
    // kController is not part of this document, so #c finds nothing, just as #unknown does.
    // Neither is an error: the read still succeeds and no entry is added.
    TDaeImport import(DaeDocument(kGeometry +
                                  "<library_visual_scenes><visual_scene id=\"vs\"><node id=\"body\">"
                                  "<instance_geometry url=\"#g\"><bind_material><technique_common>"
                                  "<instance_material symbol=\"skin\" target=\"#red\"/>"
                                  "</technique_common></bind_material></instance_geometry>"
                                  "<instance_geometry url=\"#unknown\"/>"
                                  // Without any skeleton in the scene, a controller is
                                  // looked up among the geometries.
                                  "<instance_controller url=\"#c\"/></node>"
                                  "</visual_scene></library_visual_scenes>"));
    EXPECT_TRUE(import.Reader().IsOk());
    const auto& entries = import.Reader().GetSceneEntries().at("vs");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_STREQ(entries[0].mNode.CStr(), "body");
    EXPECT_STREQ(entries[0].mMaterial.CStr(), "red");
    EXPECT_STREQ(entries[1].mNode.CStr(), "body");
    EXPECT_STREQ(entries[1].mMaterial.CStr(), "trim"); // no binding: the symbol stays
    EXPECT_TRUE(entries[1].mSkeletonRoot.IsEmpty());
}

// The two instances name different nodes, lhand and rhand, yet their entries all get chest as
// root, because one skeleton has to hold the joints of both.
TEST(DaeSceneTest, SkinsShareTheirCommonAncestorAsSkeletonRoot)
{
    const std::string scene = "<library_visual_scenes><visual_scene id=\"vs\">" + kRig +
        "<node id=\"left\"><instance_controller url=\"#c\"><skeleton>#lhand</skeleton>"
        "</instance_controller></node><node id=\"right\"><instance_controller url=\"#c\">"
        "<skeleton>#rhand</skeleton></instance_controller></node>"
        "</visual_scene></library_visual_scenes>";
    // Two scene elements name the same visual scene, which gives two models but must not build the
    // skeleton twice.
    TDaeImport import(DaeDocument(kGeometry + kController + scene +
                                  "<scene><instance_visual_scene url=\"#vs\"/></scene>"
                                  "<scene><instance_visual_scene url=\"#vs\"/></scene>"));
    EXPECT_TRUE(import.Reader().IsOk());
    const auto& entries = import.Reader().GetSceneEntries().at("vs");
    ASSERT_EQ(entries.size(), 4u); // two skin meshes per instance
    for (const TDaeMeshEntry& entry : entries)
        EXPECT_STREQ(entry.mSkeletonRoot.CStr(), "chest");
    // Entries keep document order: 0 and 1 belong to left, 2 and 3 to right.
    EXPECT_STREQ(entries[2].mNode.CStr(), "right");

    // Built once for both scenes.
    ASSERT_EQ(import.Reader().GetSkeletons().size(), 1u);
    const TSkeleton& skeleton = *import.Reader().GetSkeletons().at("chest");
    EXPECT_STREQ(skeleton.GetName().CStr(), "chest");
    const auto& bones = skeleton.GetBones();
    ASSERT_EQ(bones.size(), 3u); // the node without id goes with its subtree
    // Bones follow document order with the parent first: chest is 0, lhand 1 and rhand 2.
    EXPECT_STREQ(bones[1].GetJointName().CStr(), "lhand");
    EXPECT_EQ(bones[1].GetParentIndex(), 0);
    // A node without a sid still becomes a bone. Its joint name is this placeholder, and its node
    // name remains the id.
    EXPECT_STREQ(bones[2].GetJointName().CStr(), "NOT_A_BONE");
    EXPECT_STREQ(bones[2].GetNodeName().CStr(), "rhand");
    // Element 7 is the y translation of a row-major matrix, here the 2 of chest.
    EXPECT_EQ(bones[0].GetRest().m[7], 2.0f);
    // rhand has no matrix of its own, so its world translation is the one inherited from chest: 2
    // + 0.
    EXPECT_EQ(bones[2].GetWorld().m[7], 2.0f);

    // One model per scene element, each with its own copy of the one skeleton.
    const auto& models = import.Reader().GetModels();
    ASSERT_EQ(models.size(), 2u);
    for (const auto& model : models) {
        EXPECT_STREQ(model->GetName().CStr(), "vs");
        EXPECT_EQ(model->GetMeshDataList().size(), 4u);
        const auto* skinned = dynamic_cast<const TSkinnedModel*>(model.get());
        ASSERT_NE(skinned, nullptr);
        ASSERT_NE(skinned->GetSkeleton(), nullptr);
        EXPECT_EQ(skinned->GetSkeleton()->GetBones().size(), 3u);
    }
}

// Follows a material through its chain: the symbol skin is bound to red, red instances red-fx, and
// the model part must point at that effect.
TEST(DaeSceneTest, EachSceneElementMakesAModelOfItsVisualScenesEntries)
{
    const std::string materials =
        "<library_effects><effect id=\"red-fx\"><profile_COMMON><technique sid=\"t\"><lambert><diffuse>"
        "<color>1 0 0 1</color></diffuse></lambert></technique></profile_COMMON></effect></library_effects>"
        "<library_materials><material id=\"red\"><instance_effect url=\"#red-fx\"/></material>"
        "</library_materials>";
    // No scene element names the visual scene unused, and the second scene element names one that
    // does not exist.
    const std::string scenes = "<library_visual_scenes><visual_scene id=\"vs\"><node id=\"body\">"
                               "<instance_geometry url=\"#g\"><bind_material><technique_common>"
                               "<instance_material symbol=\"skin\" target=\"#red\"/></technique_common>"
                               "</bind_material></instance_geometry></node></visual_scene>"
                               "<visual_scene id=\"unused\"><node id=\"n\"><instance_geometry url=\"#g\"/>"
                               "</node></visual_scene></library_visual_scenes>"
                               "<scene><instance_visual_scene url=\"#vs\"/></scene>"
                               "<scene><instance_visual_scene url=\"#nowhere\"/></scene>";
    TDaeImport import(DaeDocument(kGeometry + materials + scenes));
    EXPECT_TRUE(import.Reader().IsOk());
    // Entries are gathered even for a visual scene that no scene element instances.
    EXPECT_EQ(import.Reader().GetSceneEntries().at("unused").size(), 2u);
    const auto& models = import.Reader().GetModels();
    ASSERT_EQ(models.size(), 1u); // neither the unnamed nor the empty scene makes one
    EXPECT_STREQ(models[0]->GetName().CStr(), "vs");
    const auto* skinned = dynamic_cast<const TSkinnedModel*>(models[0].get());
    ASSERT_NE(skinned, nullptr);
    EXPECT_EQ(skinned->GetSkeleton(), nullptr);
    const TMat4& transform = models[0]->GetTransform();
    // The indices divisible by 5 are 0, 5, 10 and 15, the diagonal, so this expects the identity.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(transform.m[i], i % 5 == 0 ? 1.0f : 0.0f);
    const auto& parts = models[0]->GetMeshDataList();
    ASSERT_EQ(parts.size(), 2u);
    const TModel::TModelMeshData& triangle = parts.front();
    const TModel::TModelMeshData& line = parts.back();
    // Pointers are compared: the part refers to the reader's own mesh, not to a copy.
    EXPECT_EQ(triangle.mMesh, import.Reader().GetMeshes()[0]);
    EXPECT_STREQ(triangle.mBoneName.CStr(), "body");
    EXPECT_STREQ(line.mBoneName.CStr(), "body");
    EXPECT_TRUE(triangle.mFlag);
    ASSERT_NE(triangle.mEffect, nullptr);
    EXPECT_EQ(triangle.mEffect, import.Reader().GetEffects().at("red-fx"));
    EXPECT_EQ(line.mEffect, nullptr); // the symbol "trim" names no material
}

// A root that cannot be found is tolerated: the entries and the model are still made, only the
// skeleton is absent.
TEST(DaeSceneTest, SkeletonRootThatNamesNoNodeGivesNoSkeleton)
{
    const std::string scene = "<library_visual_scenes><visual_scene id=\"vs\"><node id=\"n\">"
                              "<instance_controller url=\"#c\"><skeleton>#nowhere</skeleton></instance_controller>"
                              "<instance_controller url=\"#missing\"><skeleton>#nowhere</skeleton>"
                              "</instance_controller></node></visual_scene></library_visual_scenes>";
    TDaeImport import(
        DaeDocument(kGeometry + kController + scene + "<scene><instance_visual_scene url=\"#vs\"/></scene>"));
    EXPECT_TRUE(import.Reader().IsOk());
    // Both entries come from c; the instance of the absent controller adds none and does not fail
    // the read.
    EXPECT_EQ(import.Reader().GetSceneEntries().at("vs").size(), 2u);
    EXPECT_TRUE(import.Reader().GetSkeletons().empty());
    ASSERT_EQ(import.Reader().GetModels().size(), 1u);
    const auto* skinned = dynamic_cast<const TSkinnedModel*>(import.Reader().GetModels()[0].get());
    ASSERT_NE(skinned, nullptr);
    EXPECT_EQ(skinned->GetSkeleton(), nullptr);
}
