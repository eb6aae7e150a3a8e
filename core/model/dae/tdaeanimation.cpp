// Animation libraries: each becomes one skeletal animation whose channels hold the translation,
// row lengths and rotation decomposed from every key matrix of a node.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/model/dae/tdaereader.h"
#include "core/model/dae/tdaexml.h"
#include "core/model/tskeletalanimation.h"
#include "core/model/tskeleton.h"

namespace LF50 {

namespace {

// One key of a node matrix (translation in elements 3, 7 and 11).
void DecomposeKey(TMat4 m, TVec4& rotation, TVec3& translation, TVec3& scale)
{
    translation = {m.m[3], m.m[7], m.m[11]};
    // With these cleared, the fourth element of each row is zero and no translation reaches
    // MatrixToQuaternion. m is a copy, so the caller's matrix stays whole.
    m.m[3] = m.m[7] = m.m[11] = 0.0f;
    float lengths[3];
    for (int row = 0; row < 3; ++row) {
        float* r = &m.m[4 * row];
        lengths[row] = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        // A row of 0, 2, 0 has length 2 and becomes 0, 1, 0. A row of zeros is left alone, since
        // dividing by its length would put NaN into the rotation.
        if (lengths[row] != 0.0f) {
            for (int j = 0; j < 4; ++j)
                r[j] /= lengths[row];
        }
    }
    scale = {lengths[0], lengths[1], lengths[2]};
    rotation = MatrixToQuaternion(m);
    const float length = std::sqrt(rotation.SquaredLength());
    if (length != 0.0f)
        rotation = {rotation.x / length, rotation.y / length, rotation.z / length, rotation.w / length};
}

} // namespace

// The &= evaluates its right side even after a fault, so a damaged library does not keep the later
// ones from being read.
bool TDaeReader::ReadAnimationLibraries()
{
    bool ok = true;
    DaeForEachChild(mRoot, "library_animations",
                    [&](const TiXmlElement* library) { ok &= ReadAnimationLibrary(library); });
    return ok;
}

bool TDaeReader::ReadAnimationLibrary(const TiXmlElement* library)
{
    // Shared by the animation elements of this library: each appends its channels and can only
    // raise the duration, and one animation is made from the whole.
    std::vector<TBoneChannel> channels;
    float duration = 0.0f;
    bool ok = true;
    DaeForEachChild(library, "animation",
                    [&](const TiXmlElement* animation) {
        ok &= NoteFailure(ReadAnimation(animation, channels, duration), "animation", DaeAttribute(animation, "id"));
    });
    if (!channels.empty())
        mAnimations.push_back(std::make_shared<TSkeletalAnimation>("animation", std::move(channels), duration));
    return ok;
}

bool TDaeReader::ReadAnimation(const TiXmlElement* animation, std::vector<TBoneChannel>& channels, float& duration)
{
    bool ok = true;
    // Sources go first because the sampler inputs below are looked up in mSources.
    DaeForEachChild(animation, "source", [&](const TiXmlElement* source) { ok &= mSources.ReadSource(source); });
    DaeForEachChild(animation, "channel", [&](const TiXmlElement* channel) {
        const TString samplerId = DaeReference(channel, "source");
        const TString target = DaeAttribute(channel, "target");
        const std::string_view text = target.View();
        // For the target "Bone01/transform" the position is 6, and those first 6 characters become
        // the node name. A parenthesis after it addresses part of the matrix; such a channel is
        // skipped without counting as a fault.
        size_t at = text.find("/transform");
        if (at == std::string_view::npos)
            at = text.find("/matrix");
        // Only channels on a node's whole matrix are read.
        if (at == std::string_view::npos || text.find('(', at) != std::string_view::npos)
            return;
        const TiXmlElement* sampler = nullptr;
        DaeForEachChild(animation, "sampler", [&](const TiXmlElement* candidate) {
            if (sampler == nullptr && DaeAttribute(candidate, "id") == samplerId)
                sampler = candidate;
        });
        const TDaeAccessor<float>* times = nullptr;
        const TDaeAccessor<float>* outputs = nullptr;
        DaeForEachChild(sampler, "input", [&](const TiXmlElement* input) {
            const TString semantic = DaeAttribute(input, "semantic");
            if (semantic == "INPUT")
                times = mSources.FindFloatAccessor(input);
            else if (semantic == "OUTPUT")
                outputs = mSources.FindFloatAccessor(input);
        });
        if (times == nullptr || outputs == nullptr)
            return;

        // Takes the last key as the latest, so the times have to ascend. Channels ending at 1.5
        // and 2.0 give a duration of 2.0.
        if (times->mCount > 0)
            duration = std::max(duration, times->Value(times->mCount - 1, 0));
        std::vector<TMat4> matrices;
        const bool matricesRead = ReadAccessorMatrices(*outputs, mUnitScale, matrices);
        // Clamped first, because a negative count would turn into a huge size_t.
        const size_t timeCount = static_cast<size_t>(std::max(times->mCount, 0));
        // Keys whose matrices are missing or cut short make a damaged animation; the keys that
        // have a matrix are kept.
        ok &= matricesRead && matrices.size() >= timeCount;
        // With 10 times and 8 matrices the channel keeps 8 keys and the read reports a fault,
        // while the duration still reaches the tenth time. Spare matrices are dropped without a
        // fault.
        const size_t keys = std::min(timeCount, matrices.size());
        TBoneChannel boneChannel;
        boneChannel.mNodeName = TString(text.data(), at);
        boneChannel.mRotations.resize(keys);
        boneChannel.mTranslations.resize(keys);
        boneChannel.mScales.resize(keys);
        for (size_t k = 0; k < keys; ++k)
            DecomposeKey(matrices[k], boneChannel.mRotations[k], boneChannel.mTranslations[k], boneChannel.mScales[k]);
        channels.push_back(std::move(boneChannel));
    });
    return ok;
}

} // namespace LF50
