// The file layer from several threads at once: resolutions that fill the cache, pack entries
// read in parallel from one pack, memory files registered and removed, and index walks.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/foundation/tfile.h"
#include "core/foundation/tfileindex.h"
#include "core/foundation/tpackfile.h"
#include "core/foundation/tpath.h"
#include "tests/support/filesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

TEST(FileLayerThreadTest, ResolutionsPackReadsAndIndexChangesRunTogether)
{
    ResetFileLayer();
    TTempTree tree;
    TCurrentFolder here(tree.Root());
    // Each entry differs in both length and letter: entry3 is 103 times "d". A read that lands at
    // another entry's position or takes another entry's size therefore cannot compare equal.
    std::vector<TPackSource> entries;
    for (int i = 0; i < 8; ++i)
        entries.push_back({"entry" + std::to_string(i), std::string(100 + i, static_cast<char>('a' + i))});
    tree.Write("assets/shared.cvp", BuildPack(entries));
    for (int i = 0; i < 8; ++i)
        tree.Write("assets/loose" + std::to_string(i) + ".txt", "loose" + std::to_string(i));
    tree.MakeFolder("user");
    SetFileFolders(tree.Path("user").c_str(), "", "", "", "");
    // This has to be asserted before the threads start, because leaving the test while a thread is
    // still joinable would end the whole process.
    ASSERT_TRUE(LoadPackIndex("::assets/shared.cvp"));

    constexpr int kThreads = 4;
    constexpr int kRounds = 50;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing t. Everything
        // else is captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            const std::string block = "block of thread " + std::to_string(t);
            const std::string memoryName = "thread" + std::to_string(t) + ".mem";
            for (int round = 0; round < kRounds; ++round) {
                // The threads begin at different entries and then move in step, so they read
                // different parts of the pack at once: in round 6, thread 3 takes (6 + 3) % 8 = 1.
                const int i = (round + t) % 8;
                if (ReadLogical("entry" + std::to_string(i)) != entries[static_cast<size_t>(i)].mData)
                    ++failures;
                if (ReadLogical("loose" + std::to_string(i) + ".txt") != "loose" + std::to_string(i))
                    ++failures;
                // The name belongs to this thread alone, and it is removed again within the round,
                // while the block it points to still exists.
                RegisterMemoryFile(memoryName.c_str(), block.data(), block.size());
                if (ReadLogical(memoryName) != block)
                    ++failures;
                RegisterMemoryFile(memoryName.c_str(), nullptr, 0);
                TFile save;
                const std::string saveName = "user:t" + std::to_string(t) + ".dat";
                if (!save.OpenFile(saveName.c_str(), kFileWrite) || !FileExists(saveName.c_str()))
                    ++failures;
                TString name;
                int walked = 0;
                // The walk begins with an empty name and is given back the name it returned last.
                // It has to find the 8 pack entries in every round, although other threads add and
                // remove their own names meanwhile.
                while (FileIndexNext("entry", name, false))
                    ++walked;
                if (walked != 8)
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    ResetFileLayer();
}

} // namespace
