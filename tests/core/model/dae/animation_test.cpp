// COLLADA animations: keys decomposed into translation, row lengths and rotation, the channels
// that are read, key counts and durations.
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/model/tskeletalanimation.h"
#include "core/model/tskeleton.h"
#include "tests/support/daesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// One "animation" with a channel on target, key times and one matrix per key.
std::string Animation(const std::string& id, const std::string& target, const std::string& times, int timeCount,
                      const std::string& matrices, int matrixCount)
{
    // The sampler and both sources are linked by ids built from id, so several animations can
    // stand in one document as long as their ids differ. timeCount and matrixCount are stated
    // apart, which lets a test give fewer matrices than times. One matrix is 16 floats, so two
    // matrices are declared as 32 floats with a stride of 16. The INTERPOLATION input names a
    // source that the element does not hold, so the reader must not depend on it.
    return "<animation id=\"" + id + "\">" + DaeFloatSource(id + "-in", times, timeCount, 1, "T") +
        DaeFloatSource(id + "-out", matrices, matrixCount * 16, 16, "M") + "<sampler id=\"" + id +
        "-sampler\"><input semantic=\"INPUT\" source=\"#" + id + "-in\"/><input semantic=\"OUTPUT\" source=\"#" + id +
        "-out\"/><input semantic=\"INTERPOLATION\" source=\"#nothing\"/></sampler><channel source=\"#" + id +
        "-sampler\" target=\"" + target + "\"/></animation>";
}

std::string Repeat(const std::string& text, int times)
{
    // The space after each copy keeps the numbers of neighbouring copies apart; the list therefore
    // ends in a space, which the float arrays have to tolerate.
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text + " ";
    return result;
}

// Matrices are written row by row, so the translation is the 4th, 8th and 12th number.
const std::string kIdentity = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1";

// Gives null when there is no animation or it is of another type, so callers assert on the result
// before using it.
std::shared_ptr<TSkeletalAnimation> OnlyAnimation(TDaeImport& import)
{
    // This has to be EXPECT rather than ASSERT: the fatal gtest macros return without a value and
    // cannot be used in a function that returns one. The check for an empty list below therefore
    // guards the access to the first element.
    EXPECT_EQ(import.Reader().GetAnimations().size(), 1u);
    if (import.Reader().GetAnimations().empty())
        return nullptr;
    return std::dynamic_pointer_cast<TSkeletalAnimation>(import.Reader().GetAnimations()[0]);
}

} // namespace

TEST(DaeAnimationTest, KeyDecomposesIntoTranslationScaleAndRotation)
{
    // 90 degrees about Z with translation (1, 2, 3); a uniform scale of 2 on the second key.
    const std::string turn = "0 -1 0 1 1 0 0 2 0 0 1 3 0 0 0 1";
    // This is the same quarter turn with every entry doubled. The first row (0, -2, 0) has length
    // 2, and dividing by it gives back (0, -1, 0), so both keys must end with the same rotation.
    const std::string scaled = "0 -2 0 0 2 0 0 0 0 0 2 0 0 0 0 1";
    // The last argument is the document's unit of 0.5. It halves the translation (1, 2, 3) to
    // (0.5, 1, 1.5) but leaves the scales at 1 and 2, because a row length is a ratio and not a
    // distance.
    TDaeImport import(DaeDocument("<library_animations>" +
                                      Animation("a", "arm/transform", "0 1", 2, turn + " " + scaled, 2) +
                                      "</library_animations>",
                                  "0.5"));
    ASSERT_TRUE(import.Reader().IsOk());
    const auto animation = OnlyAnimation(import);
    ASSERT_NE(animation, nullptr);
    // The name does not come from the element, whose id is "a"; an id only shows up in failure
    // messages.
    EXPECT_STREQ(animation->GetName().CStr(), "animation");
    ASSERT_EQ(animation->GetChannels().size(), 1u);
    const TBoneChannel& channel = animation->GetChannels()[0];
    // The part of the target before the slash is the node's name, and it is what ties the channel
    // to a bone.
    EXPECT_STREQ(channel.mNodeName.CStr(), "arm");
    ASSERT_EQ(channel.GetKeyCount(), 2u);

    EXPECT_FLOAT_EQ(channel.mTranslations[0].x, 0.5f);
    EXPECT_FLOAT_EQ(channel.mTranslations[0].y, 1.0f);
    EXPECT_FLOAT_EQ(channel.mTranslations[0].z, 1.5f);
    const float expectedScales[2] = {1, 2};
    // The expected turn as three rows of three, while the matrix it is compared with has four
    // entries per row; hence the two different index formulas below.
    const float rotation[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_FLOAT_EQ(channel.mScales[k].x, expectedScales[k]) << k;
        EXPECT_FLOAT_EQ(channel.mScales[k].y, expectedScales[k]) << k;
        EXPECT_FLOAT_EQ(channel.mScales[k].z, expectedScales[k]) << k;
        // The quaternion's matrix is the key's rotation, unscaled.
        const TMat4 m = QuaternionToMatrix(channel.mRotations[k]);
        // The comparison allows 1e-6 because the turn passes through a quaternion and back, which
        // rounds. Comparing matrices also avoids the sign of the quaternion, since q and -q stand
        // for the same rotation.
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column)
                EXPECT_NEAR(m.m[4 * row + column], rotation[3 * row + column], 1e-6) << k << " " << row << column;
        }
    }
}

TEST(DaeAnimationTest, OnlyWholeMatrixChannelsWithBothAccessorsAreRead)
{
    struct TCase {
        std::string target;
        bool read;
    };
    // The part after the slash must be exactly "transform" or "matrix". A target such as
    // "node/transform(0)(3)" addresses a single matrix entry, and a bare node name addresses no
    // transform at all.
    const TCase cases[] = {{"node/transform", true},
                           {"node/matrix", true},
                           {"node/translate", false},
                           {"node/transform(0)(3)", false},
                           {"node", false}};
    for (const TCase& c : cases) {
        TDaeImport import(DaeDocument("<library_animations>" + Animation("a", c.target, "0", 1, kIdentity, 1) +
                                      "</library_animations>"));
        // A channel that is passed over is not a fault. The document stays ok, and a library
        // without a channel that can be read adds no animation, not an empty one.
        EXPECT_TRUE(import.Reader().IsOk());
        EXPECT_EQ(import.Reader().GetAnimations().size(), c.read ? 1u : 0u) << c.target;
    }
    // A channel naming no sampler is passed over.
    std::string noSampler = Animation("a", "node/transform", "0", 1, kIdentity, 1);
    // Only the channel's reference starts with "#a-sampler"; the sampler's own id has no "#", so
    // it is left as it was. The replaced text is 10 characters long.
    noSampler.replace(noSampler.find("#a-sampler"), 10, "#elsewhere");
    TDaeImport missing(DaeDocument("<library_animations>" + noSampler + "</library_animations>"));
    EXPECT_TRUE(missing.Reader().GetAnimations().empty());
}

// Key matrices that are cut short or missing make the document fail, naming the animation; the
// channel keeps the keys that were read.
TEST(DaeAnimationTest, DamagedKeyMatricesFailTheDocument)
{
    struct TCase {
        const char* mName;
        std::string mAnimation;
        // How many keys the channel must still have after the failure.
        size_t mKeys;
    };
    // Two keys whose matrix array holds one matrix and a half, stated as two.
    std::string shortArray = Animation("a", "arm/transform", "0 1", 2, kIdentity + " 1 0 0 0 0 1 0 0", 2);
    // The array now holds 16 + 8 = 24 floats and says so, while the times still ask for two
    // matrices of 16. The replaced text, count="32" with its quotes, is 10 characters long and has
    // to match what Animation writes for two matrices.
    shortArray.replace(shortArray.find("count=\"32\""), 10, "count=\"24\"");
    // Matrices given as single floats.
    const std::string scalars = "<animation id=\"a\">" + DaeFloatSource("a-in", "0 1", 2, 1, "T") +
        DaeFloatSource("a-out", "0 1", 2, 1, "X") +
        "<sampler id=\"a-sampler\"><input semantic=\"INPUT\" source=\"#a-in\"/>"
        "<input semantic=\"OUTPUT\" source=\"#a-out\"/></sampler>"
        "<channel source=\"#a-sampler\" target=\"arm/transform\"/></animation>";
    // The key count follows the number of matrices declared, not the floats behind them. A second
    // matrix with only 8 floats still counts as a key, as do two matrices of one float each, but
    // three times with a single matrix leave one key.
    const TCase cases[] = {
        {"matrix array cut short", shortArray, 2},
        {"fewer matrices than keys", Animation("a", "arm/transform", "0 0.5 1", 3, kIdentity, 1), 1},
        {"matrices of one float", scalars, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TDaeImport import(DaeDocument("<library_animations>" + c.mAnimation + "</library_animations>"));
        EXPECT_FALSE(import.Reader().IsOk());
        // The failure gives the element's id, since the name of the animation would not tell two
        // elements apart.
        EXPECT_STREQ(import.Reader().GetFirstFailure().CStr(), "animation \"a\"");
        // The animation is still handed out although the document failed, so a caller must look at
        // IsOk and not at an empty list to notice the damage.
        const auto animation = OnlyAnimation(import);
        ASSERT_NE(animation, nullptr);
        ASSERT_EQ(animation->GetChannels().size(), 1u);
        EXPECT_EQ(animation->GetChannels()[0].GetKeyCount(), c.mKeys);
    }
}

TEST(DaeAnimationTest, LibraryLastsToItsLatestKey)
{
    std::string times;
    // Thirty times spread evenly from 0 to 1.2: the last is 29 * 1.2 / 29 = 1.2, which is less
    // than the 2 seconds of the next animation.
    for (int i = 0; i < 30; ++i)
        times += std::to_string(i * 1.2 / 29) + " ";
    TDaeImport import(DaeDocument(
        "<library_animations>" + Animation("a", "upper/transform", times, 30, Repeat(kIdentity, 30), 30) +
        Animation("b", "lower/transform", "0 2", 2, Repeat(kIdentity, 2), 2) +
        // Fewer matrices than times: only the keys that have both.
        Animation("c", "hand/matrix", "0 0.5 1", 3, kIdentity, 1) + "</library_animations><library_animations>" +
        Animation("d", "foot/transform", "0 1.2", 2, Repeat(kIdentity, 2), 2) + "</library_animations>"));
    // Four animation elements give two animations, because each library becomes one and its
    // elements become the channels.
    ASSERT_EQ(import.Reader().GetAnimations().size(), 2u);
    const auto first = std::dynamic_pointer_cast<TSkeletalAnimation>(import.Reader().GetAnimations()[0]);
    ASSERT_NE(first, nullptr);
    // The channels end at 1.2, 2 and 0, and the longest decides. The times 0.5 and 1 of "c" have
    // no matrix and so make no key.
    EXPECT_FLOAT_EQ(first->GetDuration(), 2.0f);
    ASSERT_EQ(first->GetChannels().size(), 3u);
    // The channels stand in the order of their elements in the document.
    EXPECT_EQ(first->GetChannels()[0].GetKeyCount(), 30u);
    EXPECT_EQ(first->GetChannels()[1].GetKeyCount(), 2u);
    EXPECT_EQ(first->GetChannels()[2].GetKeyCount(), 1u);
    const auto second = std::dynamic_pointer_cast<TSkeletalAnimation>(import.Reader().GetAnimations()[1]);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetName().CStr(), "animation");
    // The duration is counted per library, so the 2 seconds of the first one do not reach the
    // second.
    EXPECT_FLOAT_EQ(second->GetDuration(), 1.2f);
}
