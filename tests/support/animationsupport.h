// Helpers of the animation tests: a folder of animation descriptions and sheets loaded through
// the asset manager on a headless renderer, sheets of flat-coloured frames, the bytes of binary
// ".anm" descriptions, and a clock the test moves by hand.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tclock.h"
#include "core/render/tanimatedtexture.h"
#include "tests/support/clocksupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/rendersupport.h"

namespace WispTest {

// The colours of the test frames (0xAARRGGBB).
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kMagenta = 0xFFFF00FF;
constexpr uint32_t kClear = 0x00000000;

// A PNG of frames side by side, each width x height of one colour (0xAARRGGBB).
std::string FrameSheetPng(int width, int height, const std::vector<uint32_t>& colours);

// The bytes of a binary animation description, written field by field in the file's order.
class TAnmWriter {
public:
    TAnmWriter& Tag(const char* tag);
    TAnmWriter& Int(int32_t value);
    TAnmWriter& Float(float value);
    // A length and the bytes.
    TAnmWriter& String(const std::string& text);
    const std::string& Bytes() const { return mBytes; }

private:
    std::string mBytes;
};

// One frame of a binary description.
struct TAnmFrame {
    int32_t mRegX = 0, mRegY = 0, mX = 0, mY = 0, mW = 0, mH = 0;
    float mAlpha = 1.0f;
    std::string mName;
    std::vector<std::pair<std::string, std::pair<int32_t, int32_t>>> mAnchors;
};
// A whole binary description of the version (1: four unused floats, no alpha) naming the sheet.
std::string BuildAnm(int32_t version, const std::string& sheet, const std::vector<TAnmFrame>& frames,
                     const std::string& script = std::string(), bool withScript = false);

// A headless renderer, an asset manager with its loader and an assets folder of its own that
// is the current folder's "assets" for the test.
class TAnimationFilesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes bytes to assets/name.
    void Write(const std::string& name, const std::string& bytes) const { mTree.Write("assets/" + name, bytes); }
    // The texture of the name loaded at once; null when it did not load.
    static std::shared_ptr<LF50::TAnimatedTexture> Loaded(const std::string& name);

    TRenderHarness mHarness{16, 16};
    TTempTree mTree;
    TCurrentFolder mHere{mTree.Root()};
    LF50::TAssetManager mManager;
};

} // namespace WispTest
