// The animation description readers: finding the description of an animated texture's name,
// the XML form, the older binary ".anm" form and the timelines.
#include "core/render/tanimatedtexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/tfile.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/foundation/tstringformat.h"
#include "core/foundation/txmldocument.h"
#include "core/render/tkeyframedanimation.h"

namespace LF50 {

namespace {

// The attribute's text; empty when absent.
TString Attribute(const TiXmlElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    return value != nullptr ? TString(value) : TString();
}

int32_t IntAttribute(const TiXmlElement& element, const char* name)
{
    return Attribute(element, name).ToInt();
}

int32_t Saturate(int64_t value)
{
    // Callers add and subtract in 64 bits and narrow only here, so 2147483647 + 2 ends at
    // 2147483647 instead of wrapping to a negative number.
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int32_t CountChildren(const TiXmlElement& parent, const char* name)
{
    int32_t count = 0;
    for (const TiXmlElement* child = parent.FirstChildElement(name); child != nullptr;
         child = child->NextSiblingElement(name))
        ++count;
    return count;
}

// A frame's alpha as drawing can use it: within 0..1, and 1 for what is not a number.
float UsableAlpha(float alpha)
{
    return std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f;
}

// A matrix with an element that is not a finite number places nothing: the frame has none.
void CheckMatrix(float matrix[6])
{
    // The fill sets the first element to the value HasMatrix tests for. Left alone, a not-a-number
    // there would compare unequal to it and pass for a real matrix.
    if (!std::all_of(matrix, matrix + 6, [](float element) { return std::isfinite(element); }))
        std::fill_n(matrix, 6, TAnimationFrame::kNoMatrix);
}

// Up to six numbers separated by spaces; those missing at the end stay 0.
void ReadMatrix(const TString& text, float matrix[6])
{
    std::fill_n(matrix, 6, 0.0f);
    std::string_view rest = text.View();
    for (int i = 0; i < 6 && !rest.empty(); ++i) {
        // Each single space ends a number, so two in a row use up one of the six elements. "1 0 0
        // 1 5 7" gives the offsets e = 5 and f = 7.
        const size_t space = rest.find(' ');
        const std::string_view number = rest.substr(0, space);
        matrix[i] = TString(number.data(), number.size()).ToFloat();
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
}

// A reader over the bytes of a binary description that never reads past them: every read
// checks what is left first, and once a read has failed all later ones fail too.
class TAnmBytes {
public:
    explicit TAnmBytes(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) { }

    bool Failed() const { return mFailed; }
    const char* Why() const { return mWhy; }
    // Cannot wrap below zero, because Take moves the position only by sizes that fit in what is
    // left.
    size_t Left() const { return mBytes.size() - mPosition; }

    bool Tag(const char* tag)
    {
        // Take has already moved past the tag when it succeeds, which is why the comparison looks
        // four bytes back.
        if (!Take(4, "a tag is cut off"))
            return false;
        if (std::memcmp(&mBytes[mPosition - 4], tag, 4) != 0)
            return Fail("a tag is wrong");
        return true;
    }
    // True (and consumed) when the next four bytes are the tag; nothing is read otherwise.
    bool NextIsTag(const char* tag)
    {
        if (mFailed || Left() < 4 || std::memcmp(&mBytes[mPosition], tag, 4) != 0)
            return false;
        mPosition += 4;
        return true;
    }
    int32_t Int()
    {
        // Numbers are stored lowest byte first, so the loop starts from the last byte: 10 27 00 00
        // (hex) reads as 10000. After a failed read the result is 0.
        uint32_t value = 0;
        if (Take(4, "a number is cut off")) {
            for (int i = 3; i >= 0; --i)
                value = value << 8 | mBytes[mPosition - 4 + static_cast<size_t>(i)];
        }
        return static_cast<int32_t>(value);
    }
    float Float()
    {
        // The four bytes are the float's bit pattern, not a whole number to convert; memcpy moves
        // the bits without breaking the aliasing rules.
        const auto bits = static_cast<uint32_t>(Int());
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    TString String()
    {
        // A zero or negative length is an empty text and not a failure. The same return serves a
        // length that could not be read, since Int then gives 0.
        const int32_t size = Int();
        if (size <= 0)
            return TString();
        if (!Take(static_cast<size_t>(size), "a text is longer than the file"))
            return TString();
        return TString(reinterpret_cast<const char*>(&mBytes[mPosition - static_cast<size_t>(size)]),
                       static_cast<size_t>(size));
    }
    // A count of records of at least minimum bytes each; 0 (and failed) when they cannot fit.
    int32_t Count(size_t minimum, const char* why)
    {
        const int32_t count = Int();
        if (mFailed)
            return 0;
        // The product is taken in 64 bits, so a huge count cannot wrap to a small one. With 100
        // bytes left and a minimum of 56, a count of 1 passes and a count of 2 is refused.
        if (count < 0 || static_cast<uint64_t>(count) * minimum > Left()) {
            Fail(why);
            return 0;
        }
        return count;
    }
    void Skip(size_t size) { Take(size, "the file ends early"); }

private:
    bool Take(size_t size, const char* why)
    {
        if (mFailed)
            return false;
        // A refused read leaves the position where it was.
        if (size > Left())
            return Fail(why);
        mPosition += size;
        return true;
    }
    bool Fail(const char* why)
    {
        // The first reason is kept, as it is the one ReadAnm logs.
        if (!mFailed)
            mWhy = why;
        mFailed = true;
        return false;
    }

    std::vector<uint8_t> mBytes;
    size_t mPosition = 0;
    bool mFailed = false;
    // Not owned: the reasons passed in are string literals, which outlive the reader.
    const char* mWhy = "";
};

// The smallest frame record: six numbers, six matrix numbers, the name's length and the anchor
// count (and the alpha from version 2 on); and the smallest anchor: two numbers and a length.
constexpr size_t kMinFrameBytes = 4 * (6 + 6 + 2);
constexpr size_t kMinAnchorBytes = 4 * 3;

// The whole of a logical file; false when it cannot be opened.
bool ReadWholeFile(const TString& name, std::vector<uint8_t>& bytes)
{
    std::unique_ptr<TFile> file = OpenFileNew(name, kFileRead);
    if (file == nullptr)
        return false;
    // A negative size counts as an empty file. That still returns true, and ReadAnm then refuses
    // it at the first tag.
    const int32_t size = FileDataSize(file.get());
    bytes.resize(static_cast<size_t>(std::max(size, 0)));
    const int32_t read = bytes.empty() ? 0 : FileDataRead(file.get(), bytes.data(), size);
    // Cut down to what was really read, so a short read looks like a file that ends early and not
    // like one padded with zeros.
    bytes.resize(static_cast<size_t>(std::max(read, 0)));
    FileDataClose(file.get());
    return true;
}

} // namespace

bool TAnimatedTexture::ReadFile(const TString& imageName, const TString& maskName)
{
    const bool oldScript = GetConfigBool(SettingKeys::kAnimReadOldScript);
    // This is a view into mData->mName, and options below is a part of it used after the
    // description has been read. The readers must therefore leave mName unchanged.
    const std::string_view whole = mData->mName.View();
    // "ui/hero?x" splits into the base "ui/hero" and the options "?x", question mark included.
    // Only the base takes part in the file search.
    const size_t question = whole.find('?');
    const std::string_view options = question == std::string_view::npos ? std::string_view() : whole.substr(question);
    const std::string base(whole.substr(0, question));
    std::string file = base;
    // The name is tried as it stands, then with ".xml" added, then, if old scripts are enabled,
    // with ".anm" added to the base instead.
    if (!FileExistsText(file.c_str())) {
        file += ".xml";
        if (!FileExistsText(file.c_str()) && oldScript)
            file = base + ".anm";
        if (!FileExistsText(file.c_str()))
            return false;
    }
    const TString fileName(file.c_str());
    // The extension picks the reader, letter case ignored. A file that exists under a name with
    // neither extension is not read, and the result is false.
    bool read = false;
    if (fileName.Find(".xml", TString::kDefaultStart, TString::kNoCase) >= 0)
        read = ReadXml(fileName);
    else if (oldScript && fileName.Find(".anm", TString::kDefaultStart, TString::kNoCase) >= 0)
        read = ReadAnm(fileName);
    if (!read)
        return false;
    // The separator stays in the folder, so "ui/hero" gives "ui/" and a name without one gives an
    // empty folder.
    const size_t separator = base.find_last_of("/\\");
    mData->mFolder = separator == std::string::npos ? TString() : TString(base.substr(0, separator + 1).c_str());
    // The caller's names win over those in the description, so this has to follow the reading,
    // which sets both.
    if (imageName.IsSet())
        mData->mImageName = imageName;
    if (maskName.IsSet())
        mData->mMaskName = maskName;
    // Added last, so the options end up on the image name whichever source it came from. The mask
    // name gets none.
    mData->mImageName += TString(options.data(), options.size());
    return true;
}

bool TAnimatedTexture::ReadXml(const TString& fileName)
{
    TXmlDocument document;
    if (!document.Load(fileName))
        return false;
    const TiXmlElement* sequence = document.Root();
    if (sequence == nullptr) {
        LogLine(TString::Format("Animation %s does not contain a sequence node", mData->mName));
        return false;
    }
    // Unlike ReadAnm, this writes straight into the shared record, so a return of false further
    // down can leave some fields already replaced.
    TAnimatedTextureData& data = *mData;
    data.mSequenceName = Attribute(*sequence, "name");
    data.mSource = Attribute(*sequence, "source");
    // The sequence's own padding comes before the configured one, which is used only when the
    // attribute is absent or empty.
    TString paddingText = Attribute(*sequence, "mapping_padding");
    if (paddingText.IsEmpty())
        paddingText = GetConfigValue(SettingKeys::kAnimationMappingPadding, "0");
    // Held in 64 bits so that doubling it and adding it to coordinates below cannot overflow.
    const int64_t padding = paddingText.ToInt();
    // Emptied first, so that the check after the timeline loop speaks of this description and not
    // of an earlier one.
    data.mTimelines.clear();

    const TiXmlElement* image = sequence->FirstChildElement("img");
    if (image == nullptr) {
        LogLine(TString::Format("Animation %s does not contain an img node", data.mName));
        return false;
    }
    // regx decides for both values: a regy without it is ignored.
    if (Attribute(*image, "regx").IsSet()) {
        data.mDefaultRegX = IntAttribute(*image, "regx");
        data.mDefaultRegY = IntAttribute(*image, "regy");
    }
    data.mSheetWidth = IntAttribute(*image, "w");
    data.mSheetHeight = IntAttribute(*image, "h");
    data.mImageName = Attribute(*image, "name");
    data.mMaskName = Attribute(*image, "mask");

    const TiXmlElement* frameList = sequence->FirstChildElement("framelist");
    if (frameList == nullptr) {
        LogLine(TString::Format("Animation %s does not contain a framelist node", data.mName));
        return false;
    }
    const int32_t frameCount = CountChildren(*frameList, "frame");
    if (frameCount == 0) {
        LogLine(TString::Format("Animation %s does not contain any frames!", data.mName));
        return false;
    }
    // Sized once before the loop. Growing the vector while reading would move the frames and leave
    // previous pointing at freed memory.
    data.mFrames.assign(static_cast<size_t>(frameCount), TAnimationFrame());
    data.mLargestWidth = 0;
    data.mLargestHeight = 0;
    const TAnimationFrame* previous = nullptr;
    size_t index = 0;
    for (const TiXmlElement* element = frameList->FirstChildElement("frame"); element != nullptr;
         element = element->NextSiblingElement("frame"), ++index) {
        TAnimationFrame& frame = data.mFrames[index];
        // Padding is trimmed from all four sides: with 2, a frame at 10, 20 of 64 by 32 becomes
        // one at 12, 22 of 60 by 28.
        frame.mX = Saturate(IntAttribute(*element, "x") + padding);
        frame.mY = Saturate(IntAttribute(*element, "y") + padding);
        frame.mWidth = Saturate(IntAttribute(*element, "w") - 2 * padding);
        frame.mHeight = Saturate(IntAttribute(*element, "h") - 2 * padding);
        frame.mName = Attribute(*element, "name");
        const TString alpha = Attribute(*element, "alpha");
        frame.mAlpha = alpha.IsSet() ? UsableAlpha(alpha.ToFloat()) : 1.0f;
        if (Attribute(*element, "regx").IsSet()) {
            // The rectangle's corner has moved inward by the padding, so the registration point,
            // counted from that corner, moves back by as much to stay on the same pixel.
            frame.mRegX = Saturate(IntAttribute(*element, "regx") - padding);
            frame.mRegY = Saturate(IntAttribute(*element, "regy") - padding);
        } else if (previous != nullptr) {
            // Copied as it is, because the padding was already taken off. A first frame without
            // regx keeps 0, 0.
            frame.mRegX = previous->mRegX;
            frame.mRegY = previous->mRegY;
        }
        // Tests that the attribute is there, not that it has text: an empty xform gives six zeros,
        // while a missing one repeats the previous frame's matrix.
        if (element->Attribute("xform") != nullptr) {
            ReadMatrix(Attribute(*element, "xform"), frame.mMatrix);
            CheckMatrix(frame.mMatrix);
        } else if (previous != nullptr)
            std::copy_n(previous->mMatrix, 6, frame.mMatrix);
        // Anchors are not carried over from the previous frame, and their coordinates are kept
        // without the padding shift.
        for (const TiXmlElement* anchor = element->FirstChildElement("anchor"); anchor != nullptr;
             anchor = anchor->NextSiblingElement("anchor"))
            frame.mAnchors.push_back(
                {Attribute(*anchor, "name"), IntAttribute(*anchor, "x"), IntAttribute(*anchor, "y")});
        // These are the sizes after trimming, and the largest width and height may come from
        // different frames.
        data.mLargestWidth = std::max(data.mLargestWidth, frame.mWidth);
        data.mLargestHeight = std::max(data.mLargestHeight, frame.mHeight);
        previous = &frame;
    }

    for (const TiXmlElement* element = sequence->FirstChildElement("timeline"); element != nullptr;
         element = element->NextSiblingElement("timeline"))
        AddTimeline(ReadTimeline(*element));
    if (data.mTimelines.empty())
        MakeDefaultTimeline();

    // The script's attribute comes first and the element's text is the fallback; with the setting
    // off neither is read.
    if (GetConfigBool(SettingKeys::kAnimReadOldScript)) {
        if (const TiXmlElement* script = sequence->FirstChildElement("script")) {
            data.mScript = Attribute(*script, "luascript");
            if (data.mScript.IsEmpty() && script->GetText() != nullptr)
                data.mScript = script->GetText();
        }
    }
    return true;
}

std::shared_ptr<TKeyFramedAnimation> TAnimatedTexture::ReadTimeline(const TiXmlElement& element)
{
    TString name = Attribute(element, "name");
    // Only a missing name falls back to the default; a name that is present but empty stays empty.
    if (element.Attribute("name") == nullptr)
        name = kDefaultTimeline;
    std::shared_ptr<TKeyFramedAnimation> timeline =
        TKeyFramedAnimation::Create(name, IntAttribute(element, "frametime"));
    for (const TiXmlElement* key = element.FirstChildElement("keyframe"); key != nullptr;
         key = key->NextSiblingElement("keyframe")) {
        T2dKeyFrame keyFrame;
        keyFrame.mTime = T2dKeyFrame::kTimePause;
        keyFrame.mKind = T2dKeyFrame::kTime;
        const TString frame = Attribute(*key, "frame");
        if (frame.IsSet()) {
            keyFrame.mKind = T2dKeyFrame::kFrame;
            // Descriptions number frames from 1 and the record from 0, so "1" becomes 0. The
            // subtraction is done in 64 bits because the lowest 32-bit value has no room for it.
            keyFrame.mFrame = Saturate(int64_t{frame.ToInt()} - 1);
        }
        keyFrame.mName = Attribute(*key, "name");
        struct TCommand {
            const char* mAttribute;
            int32_t mKind;
        };
        // The first command with text wins, in this order, and replaces the frame kind set above.
        // A keyframe with frame "3" and jumpto "loop" becomes a jump with the argument "loop" and
        // frame 0; lua and comment keep the frame number.
        for (const TCommand command :
             {TCommand{"jumpto", T2dKeyFrame::kJump}, TCommand{"switchtotimeline", T2dKeyFrame::kSwitch},
              TCommand{"lua", T2dKeyFrame::kLua}, TCommand{"comment", T2dKeyFrame::kComment}}) {
            const TString argument = Attribute(*key, command.mAttribute);
            if (argument.IsEmpty())
                continue;
            keyFrame.mKind = command.mKind;
            keyFrame.mArgument = argument;
            if (command.mKind == T2dKeyFrame::kJump || command.mKind == T2dKeyFrame::kSwitch)
                keyFrame.mFrame = 0;
            break;
        }
        // No time means the timeline's default, the word "pause" means a pause, and other text is
        // read as a number.
        const TString time = Attribute(*key, "time");
        if (time.IsEmpty())
            keyFrame.mTime = T2dKeyFrame::kTimeDefault;
        else if (time == "pause")
            keyFrame.mTime = T2dKeyFrame::kTimePause;
        else
            keyFrame.mTime = time.ToInt();
        timeline->AddKeyFrame(keyFrame);
    }
    // Done once all keyframes are in, since a jump may name one that comes later.
    timeline->ResolveJumpTargets();
    return timeline;
}

bool TAnimatedTexture::ReadAnm(const TString& fileName)
{
    std::vector<uint8_t> content;
    if (!ReadWholeFile(fileName, content))
        return false;
    // The reads below need no checks of their own: after a failure each gives 0 or an empty text,
    // and Failed is tested once before anything is kept. Their order is the file's layout, so none
    // can be moved.
    TAnmBytes in(std::move(content));
    TAnimatedTextureData read;
    in.Tag("ANIM");
    // The value is not used, but reading it brings the position to the version.
    in.Int();
    const int32_t version = in.Int();
    read.mSequenceName = in.String();
    read.mSource = in.String();
    in.Tag("IMGN");
    read.mDefaultRegX = in.Int();
    read.mDefaultRegY = in.Int();
    read.mSheetWidth = in.Int();
    read.mSheetHeight = in.Int();
    // Version 1 has sixteen more bytes here; without the skip the image name would be read from
    // the wrong place.
    if (version == 1)
        in.Skip(4 * 4);
    read.mImageName = in.String();
    read.mMaskName = in.String();
    in.Tag("FRMS");
    // That makes 56 bytes a frame before version 2 and 60 from it on, where the alpha is added.
    const size_t frameBytes = kMinFrameBytes + (version >= 2 ? 4 : 0);
    const int32_t frameCount = in.Count(frameBytes, "the frame count is larger than the file");
    // Records are made only as they are read, so a count that lies costs nothing.
    for (int32_t i = 0; i < frameCount && !in.Failed(); ++i) {
        TAnimationFrame frame;
        // The registration point comes before the rectangle in this form, and the alpha, when
        // there is one, before the matrix.
        frame.mRegX = in.Int();
        frame.mRegY = in.Int();
        frame.mX = in.Int();
        frame.mY = in.Int();
        frame.mWidth = in.Int();
        frame.mHeight = in.Int();
        frame.mAlpha = version >= 2 ? UsableAlpha(in.Float()) : 1.0f;
        for (float& element : frame.mMatrix)
            element = in.Float();
        CheckMatrix(frame.mMatrix);
        frame.mName = in.String();
        const int32_t anchorCount = in.Count(kMinAnchorBytes, "an anchor count is larger than the file");
        for (int32_t a = 0; a < anchorCount && !in.Failed(); ++a) {
            TAnimationAnchor anchor;
            anchor.mX = in.Int();
            anchor.mY = in.Int();
            anchor.mName = in.String();
            frame.mAnchors.push_back(anchor);
        }
        read.mLargestWidth = std::max(read.mLargestWidth, frame.mWidth);
        read.mLargestHeight = std::max(read.mLargestHeight, frame.mHeight);
        read.mFrames.push_back(std::move(frame));
    }
    // The script is optional: a missing tag is no failure, but a tag followed by a text that is
    // cut off refuses the whole file.
    const bool hasScript = in.NextIsTag("SCRP");
    if (hasScript)
        read.mScript = in.String();
    if (in.Failed()) {
        LogLine(TString::Format("[TAnimatedTexture::ReadAnm] %s refused: %s", fileName, in.Why()));
        return false;
    }

    // Only a whole file replaces what the record held.
    TAnimatedTextureData& data = *mData;
    // Fields not listed here, mName among them, keep their values.
    data.mSequenceName = read.mSequenceName;
    data.mSource = read.mSource;
    data.mDefaultRegX = read.mDefaultRegX;
    data.mDefaultRegY = read.mDefaultRegY;
    data.mSheetWidth = read.mSheetWidth;
    data.mSheetHeight = read.mSheetHeight;
    data.mImageName = read.mImageName;
    data.mMaskName = read.mMaskName;
    data.mFrames = std::move(read.mFrames);
    data.mLargestWidth = read.mLargestWidth;
    data.mLargestHeight = read.mLargestHeight;
    // Old timelines go in either case, but the default one is made only for a file without a
    // script; one with a script ends up with none.
    data.mTimelines.clear();
    if (hasScript)
        data.mScript = read.mScript;
    else
        MakeDefaultTimeline();
    return true;
}

} // namespace LF50
