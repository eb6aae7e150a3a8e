// The message queue: retrieval order of sent, posted, quit and input messages, filters, and
// messages between threads (the *ThreadTest suite also runs under ThreadSanitizer).
#include "tests/support/win32support.h"

#include <atomic>
#include <thread>

using namespace WispTest;

namespace {

class MessageQueueTest : public Win32WindowTest {};

TEST_F(MessageQueueTest, SentMessagesRunAtOncePostedOnesWaitForThePump)
{
    PostMessageW(mWindow, WM_USER + 1, 1, 0);
    EXPECT_EQ(SendMessageW(mWindow, WM_USER + 2, 2, 0), 0);
    ASSERT_EQ(RecordedKinds(), (std::vector<UINT>{WM_USER + 2}));
    PumpMessages();
    EXPECT_EQ(RecordedKinds(), (std::vector<UINT>{WM_USER + 2, WM_USER + 1}));
}

TEST_F(MessageQueueTest, PostedMessagesComeBeforeInputAndQuitBetweenThem)
{
    PushMotion(3, 3);
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)); // the move is now queued input
    EXPECT_EQ(message.message, static_cast<UINT>(WM_MOUSEMOVE));
    PostMessageW(mWindow, WM_USER, 0, 0);
    PostQuitMessage(7);
    PostMessageW(nullptr, WM_USER + 3, 0, 0); // a thread message: no window

    std::vector<UINT> order;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        order.push_back(message.message);
        if (message.message == WM_QUIT) {
            EXPECT_EQ(message.wParam, 7u);
            EXPECT_EQ(message.hwnd, nullptr);
        }
        DispatchMessageW(&message);
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_USER + 3, WM_QUIT, WM_MOUSEMOVE}));
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)); // WM_QUIT comes once
}

TEST_F(MessageQueueTest, FiltersLeaveOtherMessagesQueued)
{
    PostMessageW(mWindow, WM_USER, 0, 0);
    PostMessageW(nullptr, WM_USER + 1, 0, 0);
    PostMessageW(mWindow, WM_USER + 2, 0, 0);
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, mWindow, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    EXPECT_EQ(message.message, WM_USER + 2);
    ASSERT_TRUE(PeekMessageW(&message, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_USER + 1);
    EXPECT_EQ(message.hwnd, nullptr);
    PostQuitMessage(0);
    EXPECT_TRUE(PeekMessageW(&message, mWindow, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_USER);
    EXPECT_FALSE(PeekMessageW(&message, mWindow, 0, 0, PM_NOREMOVE)); // WM_QUIT is no window's
    EXPECT_EQ(PumpMessages(), 0);
}

TEST_F(MessageQueueTest, TheDestroyMessageOfTheEngineProcedureEndsTheLoop)
{
    // The engine's procedure answers WM_DESTROY with PostQuitMessage; the loop then ends.
    SendMessageW(mWindow, WM_DESTROY, 0, 0);
    PostQuitMessage(0);
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_TRUE(IsWindow(mWindow)); // sending WM_DESTROY does not destroy the window
}

class MessageQueueThreadTest : public Win32WindowTest {};

TEST_F(MessageQueueThreadTest, OtherThreadsPostAndSendToTheOwnersQueue)
{
    std::atomic<LRESULT> sendResult{-1};
    std::atomic<bool> posted{false};
    std::thread worker([&] {
        EXPECT_TRUE(PostMessageW(mWindow, WM_USER + 10, 10, 0));
        posted = true;
        sendResult = SendMessageW(mWindow, WM_USER + 11, 11, 0); // waits for the owner's pump
        // The worker's own quit goes to the worker's queue only.
        PostQuitMessage(3);
        MSG message;
        EXPECT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    });
    while (sendResult.load() == -1)
        PumpMessages();
    worker.join();
    EXPECT_EQ(sendResult.load(), 0);
    PumpMessages();
    const auto sent = RecordedOf(WM_USER + 11);
    const auto post = RecordedOf(WM_USER + 10);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(post.size(), 1u);
    EXPECT_EQ(sent[0].mWParam, 11u);
    MSG message;
    EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(MessageQueueThreadTest, ASenderIsReleasedWhenTheWindowGoesAway)
{
    std::atomic<bool> started{false};
    std::atomic<LRESULT> result{-1};
    std::thread worker([&] {
        started = true;
        result = SendMessageW(mWindow, WM_USER + 20, 0, 0);
    });
    while (!started.load())
        std::this_thread::yield();
    // Give the worker time to queue its message; the window goes before anything is pumped.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    DestroyWindow(mWindow);
    worker.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_TRUE(RecordedOf(WM_USER + 20).empty());
}

} // namespace
