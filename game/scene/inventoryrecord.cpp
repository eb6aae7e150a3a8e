// The inventory's items text: its writer and its strict reader.
#include "game/scene/inventoryrecord.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "core/script/luaquote.h"
#include "game/base/tbuffer.h"
#include "game/base/tserializeentity.h"

namespace {

// Bounds two lists in different ways: a further item makes the whole items text fail, while a
// further slot entry is read and dropped.
constexpr size_t kMaxSavedItems = 34;

// A closing bracket of level n: "]", n "=", "]".
std::string ClosingBracket(size_t level)
{
    // Built in place: GCC 12 warns of an overlap (falsely) in the concatenation at -O2.
    std::string bracket(level + 2, '=');
    // Level 2 starts as "====" and becomes "]==]"; level 0 starts as "==" and becomes "]]".
    bracket.front() = ']';
    bracket.back() = ']';
    return bracket;
}

// Reads by recursive descent, with mPos moving forward over the text. Take and Word leave mPos
// alone when they do not match, so alternatives can be tried in turn; after other failures it may
// stand anywhere, and the whole read ends. It holds only a view, so the text must outlive the
// reader.
class TItemsReader {
public:
    explicit TItemsReader(std::string_view text) : mText(text) { }

    bool ReadAll(std::vector<TSavedItem>& items)
    {
        SkipSpace();
        while (mPos < mText.size()) {
            // Tested only when text remains after the white space, so a full list followed by
            // blanks still reads.
            if (items.size() >= kMaxSavedItems)
                return false;
            TSavedItem item;
            if (!ReadEntry(item))
                return false;
            items.push_back(std::move(item));
            SkipSpace();
        }
        return true;
    }

private:
    bool ReadEntry(TSavedItem& item)
    {
        if (!Word("GameItem"))
            return false;
        SkipSpace();
        if (!Take('{'))
            return false;
        // Bit i is set once the key at index i of kKeys has been read.
        unsigned seen = 0;
        for (;;) {
            SkipSpace();
            std::string_view key;
            if (!Key(key))
                return false;
            SkipSpace();
            if (!Take('='))
                return false;
            SkipSpace();
            if (!Field(key, item, seen))
                return false;
            SkipSpace();
            // After a comma another key must follow, since Key refuses an empty one: "{name='a',}"
            // fails.
            if (Take(','))
                continue;
            if (Take('}'))
                break;
            return false;
        }
        // "name" is index 0 in kKeys, so its bit is 1u << 0.
        constexpr unsigned kNameBit = 1;
        if ((seen & kNameBit) == 0)
            return false;
        SkipSpace();
        // The comma after the brace is required even for the last entry; AppendSavedItem writes it
        // each time.
        return Take(',');
    }

    bool Field(std::string_view key, TSavedItem& item, unsigned& seen)
    {
        // The order is part of the logic: the switch, the choice of target below and kNameBit in
        // ReadEntry all go by these indices.
        static constexpr std::string_view kKeys[] = {"name",  "x",         "y",     "w",           "h",
                                                     "image", "animation", "start", "OnBeginDrag", "OnEndDrag"};
        size_t index = 0;
        while (index < std::size(kKeys) && kKeys[index] != key)
            ++index;
        // Refuses an unknown key and a repeated one. "x" has index 1 and sets bit 2; a second "x"
        // finds that bit set.
        if (index == std::size(kKeys) || (seen & (1u << index)) != 0)
            return false;
        seen |= 1u << index;
        switch (index) {
        case 1:
            return Extent(item.mX);
        case 2:
            return Extent(item.mY);
        case 3:
            return Extent(item.mWidth);
        case 4:
            return Extent(item.mHeight);
        case 7:
            return Boolean(item.mStart);
        default:
            break;
        }
        // The numbers and the boolean have returned above, so the indices left are 0, 5, 6, 8 and
        // 9, and the last arm is 9.
        std::string* target = index == 0 ? &item.mName
            : index == 5                 ? &item.mImage
            : index == 6                 ? &item.mAnimation
            : index == 8                 ? &item.mOnBeginDrag
                                         : &item.mOnEndDrag;
        return String(*target);
    }

    void SkipSpace()
    {
        while (mPos < mText.size() &&
               (mText[mPos] == ' ' || mText[mPos] == '\t' || mText[mPos] == '\r' || mText[mPos] == '\n'))
            ++mPos;
    }
    bool Take(char c)
    {
        if (mPos < mText.size() && mText[mPos] == c) {
            ++mPos;
            return true;
        }
        return false;
    }
    static bool IsNameChar(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }
    bool Key(std::string_view& key)
    {
        const size_t start = mPos;
        while (mPos < mText.size() && IsNameChar(mText[mPos]))
            ++mPos;
        key = mText.substr(start, mPos - start);
        return !key.empty();
    }
    // A whole word: not followed by a name character.
    bool Word(std::string_view word)
    {
        // Near the end substr yields a shorter piece, which cannot equal the word.
        if (mText.substr(mPos, word.size()) != word)
            return false;
        const size_t end = mPos + word.size();
        if (end < mText.size() && IsNameChar(mText[end]))
            return false;
        mPos = end;
        return true;
    }
    bool Integer(int32_t& value)
    {
        const size_t start = mPos;
        if (mPos < mText.size() && mText[mPos] == '-')
            ++mPos;
        const size_t digits = mPos;
        // Lets one digit more than the allowed ten through, so that the test below can see a
        // number that is too long instead of stopping quietly inside it.
        while (mPos < mText.size() && mText[mPos] >= '0' && mText[mPos] <= '9' && mPos - digits < 11)
            ++mPos;
        if (mPos == digits || mPos - digits > 10 || (mPos < mText.size() && IsNameChar(mText[mPos])))
            return false;
        const char* first = mText.data() + start;
        const char* last = mText.data() + mPos;
        // Ten digits can still exceed int32: 9999999999 passes the digit count and is refused here
        // by the error code.
        const auto result = std::from_chars(first, last, value);
        return result.ec == std::errc() && result.ptr == last;
    }
    // A position or size no window has is refused: the item's rectangle sums would overflow.
    bool Extent(int32_t& value)
    {
        return Integer(value) && value >= -kMaxSavedWindowOffset && value <= kMaxSavedWindowOffset;
    }
    bool Boolean(bool& value)
    {
        if (Word("true")) {
            value = true;
            return true;
        }
        if (Word("false")) {
            value = false;
            return true;
        }
        return false;
    }
    bool String(std::string& out)
    {
        if (Take('\''))
            return Quoted(out);
        if (mPos < mText.size() && mText[mPos] == '[')
            return Long(out);
        return false;
    }
    // String has already taken the opening quote. Characters are appended, which relies on out
    // being empty: each entry is read into a fresh item, and a key is accepted once.
    bool Quoted(std::string& out)
    {
        while (mPos < mText.size()) {
            // Unsigned, so that bytes from 0x80 up are not negative and mistaken for control bytes
            // below.
            const auto c = static_cast<unsigned char>(mText[mPos++]);
            if (c == '\'')
                return true;
            if (c < 0x20 || c == 0x7f)
                return false;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (mPos >= mText.size())
                return false;
            const char e = mText[mPos++];
            if (e == '\'' || e == '"' || e == '\\') {
                out += e;
            } else if (e == 'n') {
                out += '\n';
            } else if (e == 'r') {
                out += '\r';
            } else if (e == 't') {
                out += '\t';
            } else if (e >= '0' && e <= '9') {
                int code = e - '0';
                // At most two more digits, so three in all: "\0659" gives code 65, the letter A,
                // and then a plain 9.
                for (int i = 0; i < 2 && mPos < mText.size() && mText[mPos] >= '0' && mText[mPos] <= '9'; ++i)
                    code = code * 10 + (mText[mPos++] - '0');
                // Three digits reach 999, but a byte ends at 255.
                if (code > 255)
                    return false;
                out += static_cast<char>(code);
            } else {
                return false;
            }
        }
        return false;
    }
    bool Long(std::string& out)
    {
        // String only looked at the first bracket, so it is stepped over here.
        ++mPos;
        size_t level = 0;
        while (mPos < mText.size() && mText[mPos] == '=') {
            ++level;
            ++mPos;
        }
        if (!Take('['))
            return false;
        // As in Lua, a newline right after the opening bracket is not part of the text.
        if (mPos < mText.size() && (mText[mPos] == '\n' || mText[mPos] == '\r')) {
            const char first = mText[mPos++];
            // A CR LF or LF CR pair counts as one newline; of two equal ones only the first is
            // dropped.
            if (mPos < mText.size() && (mText[mPos] == '\n' || mText[mPos] == '\r') && mText[mPos] != first)
                ++mPos;
        }
        // Only a bracket of the same level closes the text, so at level 1 a "]]" inside is
        // ordinary content.
        const size_t end = mText.find(ClosingBracket(level), mPos);
        if (end == std::string_view::npos)
            return false;
        out.assign(mText.substr(mPos, end - mPos));
        mPos = end + level + 2;
        return true;
    }

    std::string_view mText;
    size_t mPos = 0;
};

} // namespace

std::string LongBracket(std::string_view text)
{
    size_t level = 0;
    // Ends for any text: once the closing without its last bracket is longer than the text,
    // neither test can match.
    for (;; ++level) {
        const std::string closing = ClosingBracket(level);
        // The text "a]" shows the need: at level 0 it would be written "[[a]]]" and read back as
        // "a". Its end matches the tail "]", so level 1 is used: "[=[a]]=]".
        const std::string tail = closing.substr(0, closing.size() - 1);
        // The text may neither hold the closing nor end in its first part, which the closing
        // would complete.
        const bool endsInTail = text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
        if (text.find(closing) == std::string_view::npos && !endsInTail)
            break;
    }
    const std::string equals(level, '=');
    // A leading newline would be dropped by the reader (as by Lua): one more of the same kind,
    // which does not pair with it, keeps it.
    std::string lead;
    // A text of newline, "ab" is written with two newlines, and the reader drops just the first.
    if (!text.empty() && (text.front() == '\n' || text.front() == '\r'))
        lead = text.front();
    return "[" + equals + "[" + lead + std::string(text) + "]" + equals + "]";
}

void AppendSavedItem(std::string& text, const TSavedItem& item)
{
    // The reader's bound: an item placed or sized past it by a script still loads.
    const auto extent = [](int32_t value) { return std::clamp(value, -kMaxSavedWindowOffset, kMaxSavedWindowOffset); };
    // Four int32 values of at most 11 characters and 18 characters of fixed text make 62, so the
    // line is not cut short.
    char numbers[96];
    std::snprintf(numbers, sizeof(numbers), ", x=%d, y=%d, w=%d, h = %d", extent(item.mX), extent(item.mY),
                  extent(item.mWidth), extent(item.mHeight));
    text += "GameItem {name=";
    text += LF50::QuoteForLua(LF50::TString(item.mName.data(), item.mName.size()));
    text += numbers;
    text += ", image=";
    text += LF50::QuoteForLua(LF50::TString(item.mImage.data(), item.mImage.size()));
    text += ", animation=";
    text += LF50::QuoteForLua(LF50::TString(item.mAnimation.data(), item.mAnimation.size()));
    text += item.mStart ? ", start=true" : ", start=false";
    text += ", OnBeginDrag=";
    // The drag scripts go in long brackets, which the reader copies byte for byte without handling
    // escapes.
    text += LongBracket(item.mOnBeginDrag);
    text += ", OnEndDrag=";
    text += LongBracket(item.mOnEndDrag);
    text += "}, ";
}

bool ReadSavedItems(std::string_view text, std::vector<TSavedItem>& items)
{
    items.clear();
    if (TItemsReader(text).ReadAll(items))
        return true;
    // Entries read before the failure are already in the list, so it is emptied again.
    items.clear();
    return false;
}

bool ReadInventoryRecord(TBuffer& buffer, std::vector<TSavedItem>& items, std::vector<TSavedEntry>& entries,
                         bool& dropped)
{
    items.clear();
    entries.clear();
    dropped = false;
    LF50::TString text;
    buffer.ReadString(text);
    if (buffer.HasError() || !ReadSavedItems(text.View(), items))
        return false;
    const int32_t count = buffer.ReadInt();
    if (buffer.HasError() || count < 0) {
        // Only items can hold anything yet; entries is still empty here.
        items.clear();
        return false;
    }
    // Every entry takes at least five bytes, so a bad count ends with the buffer.
    for (int32_t i = 0; i < count && !buffer.HasError(); ++i) {
        TSavedEntry entry;
        LF50::TString name;
        buffer.ReadString(name);
        entry.mName = std::string(name.View());
        entry.mCarried = buffer.ReadChar() != 0;
        // The offsets are in the record only for a carried entry; reading them regardless would
        // shift everything after it.
        if (entry.mCarried) {
            entry.mOffsetX = buffer.ReadInt();
            entry.mOffsetY = buffer.ReadInt();
        }
        // The entry has been read in full by now, so dropping it leaves the buffer at the start of
        // the next one.
        if (entries.size() < kMaxSavedItems)
            entries.push_back(std::move(entry));
        else
            dropped = true;
    }
    // The loop stores an entry before it looks at the error again, so the last one may be
    // incomplete; both lists are discarded.
    if (buffer.HasError()) {
        items.clear();
        entries.clear();
        return false;
    }
    return true;
}
