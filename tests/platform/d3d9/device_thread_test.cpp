// The device shared between a loader thread, which creates, locks and fills textures, and
// the main thread, which draws frames with them (also run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/devicesupport.h"

using namespace WispTest;

namespace {

// Runs two threads on one device: a loader that creates, locks and fills 40 textures, and the main
// thread that draws each of them and reads its colour back. A finished texture crosses over
// through a queue guarded by a mutex, and its reference goes with it, so the main thread does the
// release. An atomic failure count lets the loader end the drawing loop early.
uint32_t ColourOf(int index)
{
    // The multiplier 37 is odd, so the red byte repeats only after 256 indices and the 40 textures
    // all differ. Index 3 gives red 111, green 273 & 0xFF = 17 and blue 39.
    return Argb(255, (index * 37) & 0xFF, (index * 91) & 0xFF, (index * 13) & 0xFF);
}

TEST(DeviceThreadTest, LoaderThreadFillsTexturesWhileTheMainThreadDraws)
{
    constexpr int kTextures = 40;
    TDevice device;
    ASSERT_TRUE(device.Valid());
    std::mutex queueLock;
    std::vector<std::pair<IDirect3DTexture9*, int>> queue;
    std::atomic<int> failures{0};

    std::thread loader([&] {
        for (int i = 0; i < kTextures; ++i) {
            const bool dynamic = i % 3 == 0;
            IDirect3DTexture9* texture = nullptr;
            if (device->CreateTexture(24, 16, 1, dynamic ? D3DUSAGE_DYNAMIC : 0, D3DFMT_A8R8G8B8,
                                      dynamic ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, &texture, nullptr) != D3D_OK) {
                ++failures;
                continue;
            }
            D3DLOCKED_RECT locked{};
            if (texture->LockRect(0, &locked, nullptr, dynamic ? D3DLOCK_DISCARD : 0) != D3D_OK) {
                ++failures;
                texture->Release();
                continue;
            }
            for (int y = 0; y < 16; ++y) {
                // Pitch counts bytes and may exceed the 96 that 24 pixels take, so the row is
                // found on a byte pointer before the cast.
                uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
                for (int x = 0; x < 24; ++x)
                    row[x] = ColourOf(i);
            }
            texture->UnlockRect(0);
            std::lock_guard<std::mutex> hold(queueLock);
            queue.emplace_back(texture, i);
        }
    });

    // Each texture goes to its own 8 x 8 slot of the target.
    auto slotX = [](int index) { return (index % 8) * 8; };
    auto slotY = [](int index) { return (index / 8) * 8; };
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    int drawn = 0;
    while (drawn < kTextures && failures == 0) {
        std::vector<std::pair<IDirect3DTexture9*, int>> batch;
        {
            std::lock_guard<std::mutex> hold(queueLock);
            // Swapping empties the queue in one short hold, leaving the loader free to add more
            // during the frame. An empty batch still draws a frame.
            batch.swap(queue);
        }
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        for (const auto& [texture, index] : batch) {
            device.SetTextureModulate(texture);
            const float x = static_cast<float>(slotX(index)), y = static_cast<float>(slotY(index));
            device.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(x, y, x + 8, y + 8, 0xFFFFFFFF), 2);
        }
        // Unbinding ends the device's hold on the last texture before the batch is released below.
        device->SetTexture(0, nullptr);
        device.EndFrame();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        for (const auto& [texture, index] : batch) {
            EXPECT_EQ(device.Pixel(slotX(index) + 4, slotY(index) + 4), ColourOf(index)) << "texture " << index;
            texture->Release();
            ++drawn;
        }
    }
    loader.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(drawn, kTextures);
}

} // namespace
