// The request object sends nothing: a download leaves its target file as it was.
#include "tests/support/filesupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/foundation/tpath.h"
#include "core/media/tsimplehttp.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Points the file layer at a temporary tree and sends requests whose target lies in it, once with
// the target file present and once with it removed, then looks at the disk to see that nothing was
// changed or created.
TEST(SimpleHttpTest, ADownloadRequestLeavesTheTargetFileUntouchedAndCreatesNone)
{
    TTempTree tree;
    SetFileFolders(tree.Root().string().c_str(), "", "", "", "");
    const std::string existing = "<postsettings><disablepostmetrics until=\"-1\"/></postsettings>";
    tree.Write("postsettings.xml", existing);
    {
        TSimpleHttp request;
        request.SendRequest("http://example.invalid/servlet/postSettings?game=x", "user:postsettings.xml");
        request.AddFormField("game", "x");
    }
    std::ifstream file(tree.Path("postsettings.xml"), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    EXPECT_EQ(bytes.str(), existing);

    // The settings file was the tree's one entry, so an empty root afterwards shows that the
    // second request made neither the target nor a temporary file beside it.
    std::filesystem::remove(tree.Path("postsettings.xml"));
    TSimpleHttp().SendRequest("http://example.invalid/servlet/postSettings", "user:postsettings.xml");
    EXPECT_TRUE(std::filesystem::is_empty(tree.Root()));
    ResetFileLayer();
}

} // namespace
