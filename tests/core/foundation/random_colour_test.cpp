// The MT19937 generator against the reference outputs, the ranged draw, colours from hue,
// saturation and lightness, and the names of the key codes.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <random>

#include "core/foundation/tcolor.h"
#include "core/foundation/tkeycodes.h"
#include "core/foundation/tmtrandom.h"

using namespace LF50;

namespace {

// Checks the MtRandom generator with its ranged and float draws, the conversion HslToRgb and the
// key names from KeyCodeName, three parts that do not depend on each other. The sequence tests
// seed a generator and draw in step with std::mt19937, a fixed list or another MtRandom, so one
// draw too many shows up as a mismatch. The first test takes 2000 outputs because the state holds
// 624 words and has to be refilled several times on the way.
TEST(MtRandomTest, SeedingByOneWordMatchesTheStandardGenerator)
{
    MtRandom generator;
    generator.Seed(5489u);
    std::mt19937 reference(5489u);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(generator.Next(), reference()) << "output " << i;
}

TEST(MtRandomTest, SeedingByArrayGivesTheReferenceSequence)
{
    // The first outputs of the reference implementation after init_by_array({0x123, 0x234,
    // 0x345, 0x456}).
    const uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
    MtRandom generator;
    // The length counts 32-bit words, not bytes.
    generator.SeedByArray(key, 4);
    const uint32_t expected[] = {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u};
    for (uint32_t value : expected)
        EXPECT_EQ(generator.Next(), value);
}

TEST(MtRandomTest, TheDefaultSeedIsTheEngineKeyAndTheProcessGeneratorStartsFromIt)
{
    MtRandom byDefault;
    byDefault.SeedDefault();
    MtRandom byKey;
    byKey.SeedByArray(kMtRandomEngineKey.data(), kMtRandomEngineKey.size());
    // A copy, so the draws below leave the process generator where it was. The comparison holds
    // only if nothing in the process has drawn from it before.
    MtRandom process = ProcessRandom();
    // 700 draws go past the 624 words of state and so cover a refill as well.
    for (int i = 0; i < 700; ++i) {
        const uint32_t value = byKey.Next();
        ASSERT_EQ(byDefault.Next(), value);
        ASSERT_EQ(process.Next(), value);
    }
}

TEST(MtRandomTest, RangesHoldTheirBoundsWithEqualWeight)
{
    MtRandom generator;
    generator.SeedDefault();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(MtRandomRange(generator, 5, 5), 5);
    std::array<int, 10> counts{};
    // Each of the ten values is expected 2000 times with a standard deviation of about 42, so the
    // margin of 300 is wide. The fixed seed makes the counts the same in every run.
    constexpr int kDraws = 20000;
    for (int i = 0; i < kDraws; ++i) {
        const int32_t value = MtRandomRange(generator, 0, 9);
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 9);
        ++counts[static_cast<size_t>(value)];
    }
    for (int count : counts) {
        EXPECT_GT(count, kDraws / 10 - 300);
        EXPECT_LT(count, kDraws / 10 + 300);
    }
    // A reversed range truncates toward zero: high < low stays at or above high + 1.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(MtRandomRange(generator, 5, 4), 5);
    // The whole 32-bit range from a script stays in range.
    for (int i = 0; i < 1000; ++i) {
        // INT_MAX - INT_MIN + 1 is 4294967296, one more than 32 bits can hold, so the span needs
        // wider arithmetic.
        const int64_t value = MtRandomRange(generator, INT_MIN, INT_MAX);
        ASSERT_GE(value, INT_MIN);
        ASSERT_LE(value, INT_MAX);
    }
}

TEST(MtRandomTest, FloatsLieInTheUnitInterval)
{
    MtRandom generator;
    generator.SeedDefault();
    for (int i = 0; i < 10000; ++i) {
        const float value = MtRandomFloat(generator);
        ASSERT_GE(value, 0.0f);
        // The bound is strict because 4294967295 rounds up to 2^32 as a float, and dividing that
        // by 2^32 would give exactly 1.
        ASSERT_LT(value, 1.0f);
    }
}

TEST(ColorTest, HslGivesTheExpectedChannels)
{
    struct Case {
        float h, s, l, a;
        TColor expected;
    };
    // With p = 2l - q, the dark case has q = 0.25 * 2 = 0.5 and p = 0, giving (0.5, 0, 0). The
    // light case has q = 0.75 + 1 - 0.75 = 1 and p = 0.5, giving (1, 0.5, 0.5).
    const Case cases[] = {
        {0.0f, 0.0f, 0.5f, 1.0f, {0.5f, 0.5f, 0.5f, 1.0f}},  // no saturation: grey
        {0.0f, 1.0f, 0.5f, 1.0f, {1.0f, 0.0f, 0.0f, 1.0f}},  // pure red
        {1.0f / 3.0f, 1.0f, 0.5f, 0.25f, {0.0f, 1.0f, 0.0f, 0.25f}},
        {2.0f / 3.0f, 1.0f, 0.5f, 1.0f, {0.0f, 0.0f, 1.0f, 1.0f}},
        {1.0f / 6.0f, 1.0f, 0.5f, 1.0f, {1.0f, 1.0f, 0.0f, 1.0f}}, // yellow
        {0.0f, 1.0f, 0.25f, 1.0f, {0.5f, 0.0f, 0.0f, 1.0f}},  // dark: q = l (1 + s)
        {0.0f, 1.0f, 0.75f, 1.0f, {1.0f, 0.5f, 0.5f, 1.0f}},  // light: q = l + s - l s
        {1.0f, 1.0f, 0.5f, 1.0f, {1.0f, 0.0f, 0.0f, 1.0f}},   // a full turn is red again
    };
    for (const Case& c : cases) {
        const TColor colour = HslToRgb(c.h, c.s, c.l, c.a);
        EXPECT_NEAR(colour.r, c.expected.r, 1e-5f) << c.h << " " << c.s << " " << c.l;
        EXPECT_NEAR(colour.g, c.expected.g, 1e-5f) << c.h << " " << c.s << " " << c.l;
        EXPECT_NEAR(colour.b, c.expected.b, 1e-5f) << c.h << " " << c.s << " " << c.l;
        // Alpha is passed through without arithmetic, so it is compared exactly.
        EXPECT_EQ(colour.a, c.expected.a);
    }
}

TEST(KeyCodeNameTest, NamedKeysCharactersAndUnnamedCodes)
{
    struct Case {
        int32_t mCode;
        const char* mName;
    };
    // The function keys run upwards from -100, so Fn is n - 101: F10 is -91 and F12 is -89. The
    // code after that, -88, has no name. 0xE9 is the positive code 233 and comes back as two UTF-8
    // bytes.
    const Case cases[] = {
        {8, "Backspace"}, {9, "Tab"}, {13, "Enter"}, {27, "Escape"}, {-128, "Up"}, {-127, "Down"},
        {-126, "Left"}, {-125, "Right"}, {-124, "Paste"}, {-123, "PageUp"}, {-122, "PageDown"},
        {-121, "ShiftKey"}, {-120, "ControlKey"}, {-119, "AltKey"}, {-1, "Delete"}, {-100, "F1"},
        {-91, "F10"}, {-89, "F12"}, {-88, ""}, {-81, ""}, {0, ""}, {65, "A"}, {32, " "}, {48, "0"},
        {0xE9, "\xC3\xA9"}, {-2, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(KeyCodeName(c.mCode).CStr(), c.mName) << "code " << c.mCode;
}

} // namespace
