// The tag reader: collects the tag text (lower-cased outside values, spaces dropped outside
// quotes, at most 128 code points), then recognises the name and reads its attributes.
#include "core/gui/tmarkup.h"

#include <cstdlib>

#include "core/foundation/tflavour.h"

namespace LF50 {

namespace {

// Reads one tag at a given position and applies it to a running text state. ParseMarkup first
// gathers a normalised copy of the tag, Recognise picks the name from it, and Attribute extracts
// quoted values from the same copy. Lasting effects such as fonts, alignment, links and outline go
// into TMarkupState, while one-off effects such as line breaks and the consumed length go into
// TMarkupTag. Fonts and alignments are stacks whose depth may exceed their storage, so nested tags
// still unwind correctly. Reset has to supply the base font before the first tag is read.
constexpr size_t kMaxTagLength = 128;

// The names in the order they are tried; the first prefix match wins.
enum class TTagName {
    kBr,
    kEndP,
    kA,
    kEndA,
    kB,
    kEndB,
    kI,
    kEndI,
    kU,
    kEndU,
    kCursor,
    kCenter,
    kEndCenter,
    kLeft,
    kEndLeft,
    kRight,
    kEndRight,
    kFont,
    kEndFont,
    kOutline,
    kEndOutline,
    kTab,
    kUnknown
};

// "br" must stand before "b", or a line break would be read as bold. A new name likewise belongs
// before any shorter name that it begins with.
constexpr std::pair<const char*, TTagName> kTagNames[] = {
    {"br", TTagName::kBr},
    {"/p", TTagName::kEndP},
    {"a", TTagName::kA},
    {"/a", TTagName::kEndA},
    {"b", TTagName::kB},
    {"/b", TTagName::kEndB},
    {"i", TTagName::kI},
    {"/i", TTagName::kEndI},
    {"u", TTagName::kU},
    {"/u", TTagName::kEndU},
    {"cursor", TTagName::kCursor},
    {"center", TTagName::kCenter},
    {"/center", TTagName::kEndCenter},
    {"left", TTagName::kLeft},
    {"/left", TTagName::kEndLeft},
    {"right", TTagName::kRight},
    {"/right", TTagName::kEndRight},
    {"font", TTagName::kFont},
    {"/font", TTagName::kEndFont},
    {"outline", TTagName::kOutline},
    {"/outline", TTagName::kEndOutline},
    {"tab", TTagName::kTab},
};

// Compares from index 1, since index 0 holds "<". A prefix is enough because the spaces are gone
// by now: "<font size=" arrives as "<fontsize=".
TTagName Recognise(const std::u32string& tag)
{
    for (const auto& [name, id] : kTagNames) {
        size_t i = 0;
        while (name[i] != 0 && 1 + i < tag.size() && tag[1 + i] == static_cast<char32_t>(name[i]))
            ++i;
        if (name[i] == 0)
            return id;
    }
    return TTagName::kUnknown;
}

// A start at or past the end gives npos, so callers may pass open + 1 unchecked.
size_t FindFrom(const std::u32string& text, char32_t c, size_t from)
{
    return from >= text.size() ? std::u32string::npos : text.find(c, from);
}

// The quoted value of an attribute; false when the name or a quote is missing.
bool Attribute(const std::u32string& tag, const char* name, std::u32string& value)
{
    std::u32string key;
    for (const char* c = name; *c != 0; ++c)
        key.push_back(static_cast<char32_t>(*c));
    // The value is written only on success, so a caller that reuses one buffer must test the
    // result.
    const size_t at = tag.find(key);
    if (at == std::u32string::npos)
        return false;
    size_t open = FindFrom(tag, U'"', at);
    if (open == std::u32string::npos)
        open = FindFrom(tag, U'\'', at);
    if (open == std::u32string::npos)
        return false;
    size_t close = FindFrom(tag, U'"', open + 1);
    if (close == std::u32string::npos)
        close = FindFrom(tag, U'\'', open + 1);
    if (close == std::u32string::npos)
        return false;
    // Takes the text between the quotes, without them: size="12" gives 12, and an empty pair gives
    // an empty value.
    value = tag.substr(open + 1, close - open - 1);
    return true;
}

// Each code point yields one character. Non-ASCII ones become "?", which ends a number when it is
// parsed.
std::string Narrow(const std::u32string& text)
{
    std::string result;
    for (char32_t c : text)
        result.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return result;
}

// Saturated at the int range: markup may hold any digits.
int32_t Number(const std::u32string& value)
{
    return TString(Narrow(value).c_str()).ToInt();
}

// "#rrggbb" or "rrggbb"; with rgbaForm, exactly eight digits without "#" are "rrggbbaa".
TColor ParseColor(const std::u32string& value, bool rgbaForm)
{
    const bool hash = !value.empty() && value[0] == U'#';
    const std::string digits = Narrow(hash ? value.substr(1) : value);
    // Parsing stops at the first character that is not a hex digit; text without a leading digit
    // gives 0, which is black.
    uint32_t number = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
    uint32_t alpha = 255;
    // "ff800080" splits into alpha 0x80 and the colour ff8000, that is 255, 128, 0 with alpha 128.
    // "#ff8000" skips this step and keeps alpha 255.
    if (rgbaForm && !hash && value.size() == 8) {
        alpha = number & 0xFF;
        number >>= 8;
    }
    return MakeColor((number >> 16) & 0xFF, (number >> 8) & 0xFF, number & 0xFF, alpha);
}

// The depth grows even when the stack is full and the value is dropped. That way the closing tag
// of a dropped entry takes back only its own step and not an entry that was stored.
void Push(int32_t& depth, auto& stack, const auto& value)
{
    ++depth;
    if (depth < TMarkupState::kStackSize)
        stack[static_cast<size_t>(depth)] = value;
}

// Stops at 0, so a surplus closing tag leaves the base entry in place.
void Pop(int32_t& depth)
{
    depth = depth > 0 ? depth - 1 : 0;
}

void PushFont(TMarkupState& state, const std::u32string& tag)
{
    const TFont top = state.TopFont();
    // The new entry starts as a copy of the current font, so attributes that the tag leaves out
    // are inherited.
    Push(state.mFontDepth, state.mFonts, top);
    // Beyond the storage there is no entry to change, so the tag's attributes are ignored.
    if (state.mFontDepth >= TMarkupState::kStackSize)
        return;
    TFont& font = state.mFonts[static_cast<size_t>(state.mFontDepth)];
    std::u32string value;
    if (Attribute(tag, "size", value))
        font.mSize = Number(value);
    if (Attribute(tag, "color", value))
        font.mColor = ParseColor(value, true);
    if (Attribute(tag, "face", value)) {
        TString face;
        for (char32_t c : value)
            face.AppendChar(static_cast<uint32_t>(c));
        font.mName = face;
    }
}

// Each attribute has its own fallback: a missing colour keeps the current one, a missing track
// means 0, an unknown track keeps the current value, and a missing size means 2.
void SetOutline(TMarkupState& state, const std::u32string& tag)
{
    std::u32string value;
    if (Attribute(tag, "color", value))
        state.mOutlineColor = ParseColor(value, true);
    if (!Attribute(tag, "track", value))
        state.mOutlineTrack = 0;
    else if (value == U"wide")
        state.mOutlineTrack = 1;
    else if (value == U"narrow")
        state.mOutlineTrack = 0;
    state.mOutlineSize = Attribute(tag, "size", value) ? TString(Narrow(value).c_str()).ToFloat() : 2.0f;
}

} // namespace

// Clamped to the last stored entry, since the depth may run past the array.
const TFont& TMarkupState::TopFont() const
{
    return mFonts[static_cast<size_t>(std::min(mFontDepth, kStackSize - 1))];
}

// Depth 0 means that no alignment tag is open, reported as -1.
int32_t TMarkupState::TopAlignment() const
{
    return mAlignmentDepth == 0 ? -1 : mAlignments[static_cast<size_t>(std::min(mAlignmentDepth, kStackSize - 1))];
}

// Assigning a fresh state first drops links, styles and both depths left from earlier text. The
// outline is stored twice because the tags overwrite the current pair, while the default pair is
// kept for the closing outline tag.
void TMarkupState::Reset(const TFont& base, float outlineSize, const TColor& outlineColor)
{
    *this = TMarkupState();
    mFonts[0] = base;
    mAlignments[0] = -1;
    mOutlineSize = outlineSize;
    mOutlineColor = outlineColor;
    mDefaultOutlineSize = outlineSize;
    mDefaultOutlineColor = outlineColor;
}

bool ParseMarkup(int32_t position, const std::u32string& text, TMarkupState& state, TMarkupTag& tag)
{
    // A negative position turns into a huge index and fails the range test below.
    const auto start = static_cast<size_t>(position);
    if (start >= text.size() || text[start] != U'<')
        return false;
    std::u32string collected;
    // Set by "=" and cleared by the next space; while it is set, characters keep their case and
    // non-ASCII ones are kept too.
    bool value = false;
    bool quote = false;
    bool closed = false;
    size_t pos = start;
    while (pos < text.size()) {
        const char32_t c = text[pos++];
        // Tested before the quotes, so ">" ends the tag even inside a quoted value.
        if (c == U'>') {
            collected.push_back(c);
            closed = true;
            break;
        }
        // Spaces are kept only between quotes. The tag <FONT Face="Arial"> is collected as
        // <fontface="Arial">.
        if (c == U' ') {
            value = false;
            if (quote)
                collected.push_back(c);
        } else {
            if (c == U'"' || c == U'\'')
                quote = !quote;
            if (value)
                collected.push_back(c);
            else if (c < 0x80)
                collected.push_back(c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c);
            if (c == U'=')
                value = true;
        }
        // An overlong tag is closed at the limit; only the characters read so far count as the
        // tag.
        if (collected.size() >= kMaxTagLength) {
            closed = true;
            break;
        }
    }
    // The text ended without ">", so nothing was recognised and both state and tag are still
    // untouched.
    if (!closed)
        return false;

    tag = TMarkupTag();
    // Counts source characters, including dropped spaces: "<b >" has length 4 although only 3 were
    // collected.
    tag.mLength = static_cast<int32_t>(pos - start);
    std::u32string attribute;
    switch (Recognise(collected)) {
    case TTagName::kBr:
        tag.mLineBreak = true;
        if (Attribute(collected, "pad", attribute))
            tag.mPad = Number(attribute);
        break;
    case TTagName::kEndP:
        tag.mLineBreak = true;
        break;
    case TTagName::kA:
        // Without an id the current link id stays as it was.
        if (Attribute(collected, "id", attribute)) {
            TString id;
            for (char32_t c : attribute)
                id.AppendChar(static_cast<uint32_t>(c));
            state.mLinkId = id;
        }
        // Without a colour of its own the link takes that of the current font.
        state.mLinkColor =
            Attribute(collected, "color", attribute) ? ParseColor(attribute, false) : state.TopFont().mColor;
        break;
    case TTagName::kEndA:
        state.mLinkId = TString();
        state.mLinkColor = state.TopFont().mColor;
        break;
    case TTagName::kB:
    case TTagName::kEndB:
        // Bold, italic and underline are plain switches, not stacks: one closing tag ends the
        // style however often it was opened.
        state.mBold = Recognise(collected) == TTagName::kB;
        break;
    case TTagName::kI:
    case TTagName::kEndI:
        state.mItalic = Recognise(collected) == TTagName::kI;
        break;
    case TTagName::kU:
    case TTagName::kEndU:
        state.mUnderline = Recognise(collected) == TTagName::kU;
        break;
    case TTagName::kCursor:
        tag.mCursor = true;
        break;
    case TTagName::kCenter:
        // Alignments are stored as 0 for left, 1 for centre and 2 for right.
        Push(state.mAlignmentDepth, state.mAlignments, 1);
        tag.mAlignChanged = true;
        break;
    case TTagName::kLeft:
        Push(state.mAlignmentDepth, state.mAlignments, 0);
        tag.mAlignChanged = true;
        break;
    case TTagName::kRight:
        Push(state.mAlignmentDepth, state.mAlignments, 2);
        tag.mAlignChanged = true;
        break;
    case TTagName::kEndCenter:
    case TTagName::kEndLeft:
    case TTagName::kEndRight:
        // Any of the three closing tags removes the newest alignment, whichever tag opened it.
        Pop(state.mAlignmentDepth);
        tag.mAlignChanged = true;
        break;
    case TTagName::kFont:
        PushFont(state, collected);
        break;
    case TTagName::kEndFont:
        Pop(state.mFontDepth);
        break;
    case TTagName::kOutline:
        SetOutline(state, collected);
        break;
    case TTagName::kEndOutline:
        // Depending on the flavour, the closing tag restores the outline given to Reset or
        // switches it off with size 0 and a transparent colour.
        if (TFlavour::Current().TextKeepsDefaultOutline()) {
            state.mOutlineSize = state.mDefaultOutlineSize;
            state.mOutlineColor = state.mDefaultOutlineColor;
        } else {
            state.mOutlineSize = 0.0f;
            state.mOutlineColor = TColor(0.0f, 0.0f, 0.0f, 0.0f);
        }
        state.mOutlineTrack = 0;
        break;
    case TTagName::kTab:
        tag.mTabPosition = Attribute(collected, "pos", attribute) ? Number(attribute) : 0;
        break;
    // An unknown tag changes nothing but still returns true with its length, so the caller can
    // skip it.
    case TTagName::kUnknown:
        break;
    }
    return true;
}

TString EscapeMarkup(const TString& text)
{
    TString escaped = text;
    // Backslashes are doubled first; the other order would also double those added before "<". The
    // text a<b becomes a\<b.
    escaped.Replace("\\", "\\\\", TString::kAll);
    escaped.Replace("<", "\\<", TString::kAll);
    return escaped;
}

} // namespace LF50
