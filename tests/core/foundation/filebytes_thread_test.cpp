// Files read ahead by the loader: a later read of the file takes the loader's bytes and reads
// nothing itself while the file is as they were read, and reads the file again once it may have
// changed, whatever stayed alike (its size, its modification time).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tfile.h"
#include "core/foundation/tfilebytes.h"
#include "tests/support/assetsupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// The names read on the test's thread: "file <name>" from the file, "ahead <name>" from the
// loader's bytes.
struct TThreadReads {
    std::mutex mLock;
    std::thread::id mThread = std::this_thread::get_id();
    std::vector<std::string> mNames;

    static void OnRead(const TString& name, bool readAhead, void* context)
    {
        auto& reads = *static_cast<TThreadReads*>(context);
        std::lock_guard<std::mutex> guard(reads.mLock);
        if (std::this_thread::get_id() == reads.mThread)
            reads.mNames.emplace_back((readAhead ? "ahead " : "file ") + std::string(name.CStr()));
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return std::exchange(mNames, {});
    }
};

class FileBytesThreadTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ResetFileLayer();
        mAssets.GetLoader();
        SetFileReadWatch(&TThreadReads::OnRead, &mReads);
    }
    void TearDown() override
    {
        SetFileReadWatch(nullptr, nullptr);
        ResetFileLayer();
    }

    std::filesystem::path Disk(const std::string& name) const { return mTree.Root() / "assets" / name; }
    // Written an hour ago, as content on disk is.
    void WriteOld(const std::string& name, const std::string& text, std::chrono::hours age = std::chrono::hours(1))
    {
        mTree.Write("assets/" + name, text);
        std::filesystem::last_write_time(Disk(name), std::filesystem::file_time_type::clock::now() - age);
    }
    // The bytes read ahead, once the loader is done with them.
    std::shared_ptr<TFileBytes> ReadAhead(const std::string& name)
    {
        std::shared_ptr<TFileBytes> ahead = TFileBytes::ReadAhead(name.c_str());
        EXPECT_NE(ahead, nullptr);
        if (ahead != nullptr) {
            EXPECT_TRUE(WaitUntil([&] { return ahead->IsIn(); }));
        }
        return ahead;
    }

    TTempTree mTree;
    TCurrentFolder mHere{mTree.Root()};
    TAssetManager mAssets;
    TThreadReads mReads;
};

// What happens to the file between the loader's read and the later one, and whether the later
// read still takes the loader's bytes.
TEST_F(FileBytesThreadTest, ALaterReadTakesTheLoadersBytesOnlyWhileTheFileIsAsTheyWereRead)
{
    const std::string kOld = "return 'old'";
    const std::string kNew = "return 'new'"; // the same size
    struct TCase {
        const char* mLabel;
        void (*mChange)(FileBytesThreadTest& test, const std::string& name, const std::string& text);
        bool mTaken;
    };
    const TCase cases[] = {
        {"unchanged", nullptr, true},
        {"rewritten, its modification time put back",
         [](FileBytesThreadTest& test, const std::string& name, const std::string& text) {
             const auto modified = std::filesystem::last_write_time(test.Disk(name));
             test.mTree.Write("assets/" + name, text);
             std::filesystem::last_write_time(test.Disk(name), modified);
         },
         false},
        {"rewritten at another old time",
         [](FileBytesThreadTest& test, const std::string& name, const std::string& text) {
             test.WriteOld(name, text, std::chrono::hours(2));
         },
         false},
        {"replaced by another file",
         [](FileBytesThreadTest& test, const std::string& name, const std::string& text) {
             test.mTree.Write("assets/replacement", text);
             std::filesystem::rename(test.Disk("replacement"), test.Disk(name));
         },
         false},
    };
    int index = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mLabel);
        const std::string name = "scripts/file" + std::to_string(index++) + ".lua";
        WriteOld(name, kOld);
        const std::shared_ptr<TFileBytes> ahead = ReadAhead(name);
        ASSERT_EQ(ahead->GetLoadState(), kAssetLoaded);
        if (c.mChange != nullptr)
            c.mChange(*this, name, kNew);
        mReads.Take();

        EXPECT_EQ(IsFileReadAhead(name.c_str()), c.mTaken);
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(name.c_str(), bytes));
        EXPECT_EQ(bytes, c.mTaken ? kOld : kNew);
        EXPECT_EQ(mReads.Take(), std::vector<std::string>{(c.mTaken ? "ahead " : "file ") + name});
    }
}

// A file modified just before the loader read it may change again within the same tick of a
// coarse file time: its bytes are never taken.
TEST_F(FileBytesThreadTest, AFileModifiedJustBeforeItsReadIsReadAgain)
{
    mTree.Write("assets/splines/path.xml", "<Spline/>");
    const std::shared_ptr<TFileBytes> ahead = ReadAhead("splines/path.xml");
    ASSERT_EQ(ahead->GetLoadState(), kAssetLoaded);
    mReads.Take();
    EXPECT_FALSE(IsFileReadAhead("splines/path.xml"));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile("splines/path.xml", bytes));
    EXPECT_EQ(bytes, "<Spline/>");
    EXPECT_EQ(mReads.Take(), std::vector<std::string>{"file splines/path.xml"});
}

// A file missing when the loader comes to it fails with a line that names it; one that goes after
// its read is missing for the later read too, never answered from the bytes read before.
TEST_F(FileBytesThreadTest, AMissingFileIsSaidAndNeverAnsweredFromBytesReadBefore)
{
    TLogCapture log;
    const std::shared_ptr<TFileBytes> missing = ReadAhead("fx/missing.lua");
    EXPECT_EQ(missing->GetLoadState(), kAssetFailed);
    EXPECT_EQ(log.Matching("fx/missing.lua"), std::vector<std::string>{"[TFileBytes::Process] fx/missing.lua does not open"});
    std::string bytes;
    EXPECT_FALSE(ReadWholeFile("fx/missing.lua", bytes));

    WriteOld("fx/gone.lua", "return 1");
    const std::shared_ptr<TFileBytes> gone = ReadAhead("fx/gone.lua");
    ASSERT_EQ(gone->GetLoadState(), kAssetLoaded);
    std::filesystem::remove(Disk("fx/gone.lua"));
    EXPECT_FALSE(IsFileReadAhead("fx/gone.lua"));
    EXPECT_FALSE(ReadWholeFile("fx/gone.lua", bytes));
    EXPECT_EQ(bytes, "");
}

} // namespace
