// The COLLADA container: documents it refuses with their one line and the state left alone, a
// document read into the lists and registered under the base name, a document read with faults
// that keeps what it built, and the one read per container.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/dae/tdaefile.h"
#include "core/model/tcontainerfile.h"
#include "core/model/tmesh.h"
#include "core/model/tmodel.h"
#include "core/render/tanimation.h"
#include "tests/support/daesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/modelsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// A triangle and a line of one geometry.
std::string Geometry(const std::string& id, const std::string& p = "<p>0 1 2</p>")
{
    // Gives two primitive elements over the same three positions. The parameter p replaces only
    // the index list of the triangle; an empty string leaves the triangle without one, which is a
    // fault, while the line keeps its own list and can still be built.
    return "<geometry id=\"" + id + "\"><mesh>" + DaeFloatSource(id + "-pos", "0 0 0 1 0 0 0 1 0", 9, 3, "XYZ") +
        "<vertices id=\"" + id + "-v\"><input semantic=\"POSITION\" source=\"#" + id + "-pos\"/></vertices>"
        "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#" + id + "-v\" offset=\"0\"/>" + p +
        "</triangles><lines count=\"1\"><input semantic=\"VERTEX\" source=\"#" + id + "-v\" offset=\"0\"/>"
        "<p>0 1</p></lines></mesh></geometry>";
}

// The node instances "#g", so a document with this scene also needs a geometry of that id. The id
// "vs" becomes the name of the model.
const std::string kScene = "<library_visual_scenes><visual_scene id=\"vs\"><node id=\"body\">"
                           "<instance_geometry url=\"#g\"/></node></visual_scene></library_visual_scenes>"
                           "<scene><instance_visual_scene url=\"#vs\"/></scene>";

// Two identity keys at 0 and 1 second, which makes 32 floats with a stride of 16. The channel
// drives the node "body" of the scene above.
const std::string kAnimation =
    "<library_animations><animation id=\"swing\">" + DaeFloatSource("t", "0 1", 2, 1, "T") +
    DaeFloatSource("m", "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", 32, 16, "M") +
    "<sampler id=\"s\"><input semantic=\"INPUT\" source=\"#t\"/><input semantic=\"OUTPUT\" source=\"#m\"/>"
    "</sampler><channel source=\"#s\" target=\"body/transform\"/></animation></library_animations>";

class DaeFileTest : public ::testing::Test {
protected:
    // Only writes the document and makes the container; the test calls Process itself, so it can
    // start capturing the log in between.
    std::shared_ptr<TDaeFile> Load(const std::string& name, const std::string& bytes)
    {
        mFiles.Write(name, bytes);
        return std::make_shared<TDaeFile>(name.c_str());
    }

    // Gtest makes a new fixture for each test, so files and registered assets do not carry over
    // from one test to the next.
    TModelFiles mFiles;
};

TEST_F(DaeFileTest, RefusedDocumentsLeaveTheStateToTheLoader)
{
    struct TCase {
        const char* mFile;
        const char* mBytes; // null: no file
        // Null when nothing may be logged at all.
        const char* mLastLine;
    };
    // Only the last line is compared, because the parser may log its own line first, as it does
    // for the cut-off document. The element name is matched with its case, so "collada" is
    // refused.
    const std::vector<TCase> cases = {
        {"gone.dae", nullptr, nullptr},
        {"empty.dae", "", "ERROR: Collada File empty.dae has no root element."},
        // A cut-off document is refused whole; the parser's line says where it broke.
        {"cut.dae", "<COLLADA><library_geometries>", "ERROR: Collada File cut.dae has no root element."},
        {"other.dae", "<?xml version=\"1.0\"?><collada/>", "ERROR: Collada File other.dae missing 'COLLADA' element."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mFile);
        if (c.mBytes != nullptr)
            mFiles.Write(c.mFile, c.mBytes);
        auto file = std::make_shared<TDaeFile>(c.mFile);
        // Capturing starts once the container exists, so the lines checked are those of Process.
        TLogCapture log;
        EXPECT_FALSE(file->Process());
        // A refused document leaves the state at not loaded. This differs from a document that was
        // read with faults, which ends as kAssetFailed.
        EXPECT_EQ(file->GetLoadState(), kAssetNotLoaded);
        if (c.mLastLine == nullptr) {
            EXPECT_TRUE(log.Lines().empty());
        } else {
            // The assertion guards the call to back() below, which is undefined on an empty list.
            ASSERT_FALSE(log.Lines().empty());
            EXPECT_EQ(log.Lines().back(), c.mLastLine);
        }
        EXPECT_TRUE(file->GetMeshes().empty());
        EXPECT_TRUE(file->GetModels().empty());
    }
}

TEST_F(DaeFileTest, ADocumentFillsTheListsAndRegistersUnderTheBaseName)
{
    auto file = Load("models/chest.dae",
                     DaeDocument("<library_geometries>" + Geometry("g") + "</library_geometries>" + kScene + kAnimation));
    TLogCapture log;
    EXPECT_TRUE(file->Process());
    EXPECT_EQ(file->GetLoadState(), kAssetLoaded);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_TRUE(file->GetCameras().empty());
    // The triangle and the line of the one geometry are separate meshes, and the model refers to
    // both.
    EXPECT_EQ(file->GetMeshes().size(), 2u);
    ASSERT_EQ(file->GetModels().size(), 1u);
    EXPECT_STREQ(file->GetModels()[0]->GetName().CStr(), "vs");
    EXPECT_EQ(file->GetModels()[0]->GetMeshDataList().size(), 2u);
    EXPECT_EQ(file->GetAnimations().size(), 1u);
    // The key is the file name without its extension followed by the asset's own name in angle
    // brackets, here "models/chest" and "vs".
    EXPECT_EQ(mFiles.Manager().FindAsset("models/chest<vs>"), file->GetModels()[0]);
    EXPECT_NE(mFiles.Manager().FindAsset("models/chest<g>"), nullptr);
    // Each mesh is also registered under its own id, made unique.
    EXPECT_EQ(mFiles.Manager().FindAsset("g"), file->GetMeshes()[0]);
    // Both meshes carry the name "g". The first one registered keeps it, and the second gets an
    // underscore appended.
    EXPECT_EQ(mFiles.Manager().FindAsset("g_"), file->GetMeshes()[1]);

    // Read once: the second step answers without the file.
    mFiles.Write("models/chest.dae", "");
    // The file is empty by now, and an empty document is refused with a log line. Success, an
    // unchanged mesh count and a silent log therefore show that the bytes were not read again.
    EXPECT_TRUE(file->Process());
    EXPECT_EQ(file->GetMeshes().size(), 2u);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(DaeFileTest, ContainersAreMadeForDaeNamesAndADocumentWithoutLibrariesIsEmpty)
{
    mFiles.Write("models/plain.dae", DaeDocument(""));
    // The container is chosen by the file name alone. Process is not called in this test, yet the
    // container comes back loaded.
    std::shared_ptr<TContainerFileImpl> file =
        SharedCast<TContainerFileImpl>(TContainerFile::CreateForFile("models/plain.dae", true).get());
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->IsKindOf(TDaeFile::ClassId()));
    // A document with no libraries is valid: the result is loaded with empty lists, not refused.
    EXPECT_EQ(file->GetLoadState(), kAssetLoaded);
    EXPECT_TRUE(file->GetMeshes().empty());
    EXPECT_TRUE(file->GetModels().empty());
    EXPECT_TRUE(file->GetAnimations().empty());
}

TEST_F(DaeFileTest, ADocumentReadWithFaultsKeepsWhatItBuiltAndNamesTheFirstFault)
{
    // The damaged geometry comes first, so the counts below also show that reading goes on after a
    // fault.
    auto file = Load("models/worn.dae", DaeDocument("<library_geometries>" + Geometry("bad", "") + Geometry("g") +
                                                    "</library_geometries>" + kScene));
    TLogCapture log;
    // False does not mean that nothing was read here. Callers that want the surviving parts find
    // them in the lists, and only the state and the log line tell of the fault.
    EXPECT_FALSE(file->Process());
    EXPECT_EQ(file->GetLoadState(), kAssetFailed);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], "[TDaeFile::Process] models/worn.dae: read with faults, the first in geometry \"bad\".");
    // The line of "bad" and both meshes of "g" are kept, and the model of the scene.
    EXPECT_EQ(file->GetMeshes().size(), 3u);
    EXPECT_EQ(file->GetModels().size(), 1u);
    EXPECT_EQ(mFiles.Manager().FindAsset("models/worn<vs>"), file->GetModels()[0]);

    // A repeated call gives the same failed answer without reading again; a second read would add
    // another log line and more meshes.
    EXPECT_FALSE(file->Process());
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(file->GetMeshes().size(), 3u);
}

} // namespace
