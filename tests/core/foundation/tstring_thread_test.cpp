// TString across threads: shared copies changed and released at once, caches read at once.

// Suites named *ThreadTest also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/foundation/tstring.h"

using namespace LF50;

namespace {

constexpr int kThreads = 6;
constexpr int kRounds = 300;

// Mixed one- to four-byte text, so that every index lookup walks real sequences.
std::string MixedText(int pieces)
{
    std::string text;
    for (int i = 0; i < pieces; ++i)
        text += "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    return text;
}

void RunOnThreads(const std::function<void(int)>& body)
{
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load(std::memory_order_acquire))
                std::this_thread::yield();
            body(t);
        });
    }
    go.store(true, std::memory_order_release);
    for (auto& thread : threads)
        thread.join();
}

} // namespace

TEST(StringShareThreadTest, CopiesChangedOnManyThreadsLeaveTheSharedTextAlone)
{
    const std::string text = MixedText(20);
    const TString shared(text.c_str());
    std::atomic<int> failures{0};

    RunOnThreads([&](int t) {
        for (int round = 0; round < kRounds; ++round) {
            TString copy(shared);
            TString other = copy;
            switch ((round + t) % 5) {
            case 0:
                copy.AppendChar('x');
                break;
            case 1:
                copy.Insert(3, TString("--"));
                break;
            case 2:
                copy.Replace(TString("a"), TString("A"), TString::kAll);
                break;
            case 3:
                copy.SetCharAt(-1, 'z');
                break;
            default:
                copy.Erase(1, 5);
                break;
            }
            if (copy == shared || !(other == shared) || other.CStr() != shared.CStr())
                failures.fetch_add(1, std::memory_order_relaxed);
        }
    });

    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(std::string(shared.CStr()), text);
    EXPECT_EQ(shared.Length(), 80);
}

TEST(StringShareThreadTest, LastReleaseOnAnotherThreadFreesOnce)
{
    // Strings made here and dropped on the workers (and the other way round); the sanitizer
    // builds catch a double free or a leak.
    std::vector<TString> made;
    for (int i = 0; i < kThreads * kRounds; ++i)
        made.push_back(TString::Format("item %d", i));
    std::vector<std::vector<TString>> handedBack(kThreads);

    RunOnThreads([&](int t) {
        for (int i = t; i < kThreads * kRounds; i += kThreads) {
            TString mine(made[static_cast<size_t>(i)]);
            mine.Append(TString("!"));
            handedBack[static_cast<size_t>(t)].push_back(mine);
        }
    });
    made.clear();
    size_t total = 0;
    for (const auto& list : handedBack) {
        for (const TString& s : list)
            EXPECT_EQ(s.CStr()[s.ByteLength() - 1], '!');
        total += list.size();
    }
    EXPECT_EQ(total, static_cast<size_t>(kThreads * kRounds));
}

TEST(StringCacheThreadTest, CountsAndIndexesReadConcurrentlyAgree)
{
    const std::string text = MixedText(50);
    // Built from bytes, so neither count is known until some thread needs it.
    const TString shared(text.c_str(), text.size());
    const uint32_t expected[4] = {'a', 0xE9, 0x20AC, 0x1F600};
    std::atomic<int> failures{0};

    RunOnThreads([&](int t) {
        const TString copy(shared);
        for (int round = 0; round < 20; ++round) {
            if (copy.Length() != 200 || shared.ByteLength() != static_cast<int32_t>(text.size()))
                failures.fetch_add(1, std::memory_order_relaxed);
            // Walk forwards on some threads and backwards on others: each lookup starts from
            // whatever pair the cache holds at that moment.
            for (int32_t step = 0; step < 200; ++step) {
                const int32_t index = (t % 2 == 0) ? step : 199 - step;
                const TString& reader = (step % 2 == 0) ? shared : copy;
                if (reader.CharAt(index) != expected[index % 4])
                    failures.fetch_add(1, std::memory_order_relaxed);
            }
            if (copy.Find(TString("\xF0\x9F\x98\x80" "a"), 100) != 103
                || copy.FindChar(0x20AC, TString::kDefaultStart, TString::kReverse) != 198
                || copy.Substr(-4, 2) != TString("a\xC3\xA9"))
                failures.fetch_add(1, std::memory_order_relaxed);
        }
    });

    EXPECT_EQ(failures.load(), 0);
}
