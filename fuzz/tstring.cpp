// Fuzz target for TString: the input is a list of operations on one string, each checked against
// a byte-level model (a std::string and reference code-point walks written here). Any difference
// in bytes, byte length, code-point count or an answer aborts.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/foundation/tstring.h"

using LF50::TString;

namespace {

// Texts here never hold a NUL: a TString is NUL-terminated text.
// The string stops doubling itself here.
constexpr size_t kMaxModelBytes = 1 << 14;

// --- Reference UTF-8 walks over the model's bytes ---

int LeadLength(unsigned char lead)
{
    // Bytes 0x80 to 0xBF cannot lead a sequence, so a stray one counts as a code point of its own.
    // At the other end nothing is refused: 0xF8 to 0xFF get length 4, just like 0xF0.
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    return lead < 0xF0 ? 3 : 4;
}

// Bytes of the code point at `at` (< size): its lead's length, cut short by the end.
size_t Step(const std::string& s, size_t at)
{
    // The result is at least 1 while `at` is below the size, which is what makes every walk built
    // on it end. An E2 as the last byte asks for 3 bytes and gets 1.
    return std::min<size_t>(static_cast<size_t>(LeadLength(static_cast<unsigned char>(s[at]))), s.size() - at);
}

// Byte offsets of every code point, then the end.
std::vector<size_t> Starts(const std::string& s)
{
    std::vector<size_t> starts;
    for (size_t at = 0; at < s.size(); at += Step(s, at))
        starts.push_back(at);
    // With the end added the list holds one entry more than there are code points: the bytes 61 C3
    // A9 give 0, 1, 3. The searches rely on this when they take size() - 1 as the length.
    starts.push_back(s.size());
    return starts;
}

int32_t CountOf(const std::string& s)
{
    // The count must be taken afresh after an edit, not added up from the parts: C3 alone and A9
    // alone count one each, but joined they are a single code point.
    int32_t count = 0;
    for (size_t at = 0; at < s.size(); at += Step(s, at))
        ++count;
    return count;
}

// Byte offset of code point index from `from`, stopping at the end.
size_t OffsetOf(const std::string& s, int64_t index, size_t from = 0)
{
    // An index of zero or less returns `from` itself, and `from` must already be the start of a
    // code point.
    size_t at = from;
    for (int64_t i = 0; i < index && at < s.size(); ++i)
        at += Step(s, at);
    return at;
}

// The code point at `at`, 0 for a malformed or cut-short sequence or the end; the value is
// the bytes shifted together minus the length's markers.
uint32_t DecodeAt(const std::string& s, size_t at)
{
    // Indexed by sequence length: what the marker bits alone add up to in the shifting below. For
    // two bytes that is (0xC0 << 6) + 0x80 = 0x3080. So C3 A9 gives 0x30C0 + 0xA9 = 0x3169, and
    // less 0x3080 that is 0xE9.
    static const uint32_t kMarkers[5] = {0, 0, 0x3080, 0xE2080, 0x3C82080};
    if (at >= s.size())
        return 0;
    const auto lead = static_cast<unsigned char>(s[at]);
    const int length = LeadLength(lead);
    if (length == 1)
        return lead < 0x80 ? lead : 0;
    if (at + static_cast<size_t>(length) > s.size())
        return 0;
    uint32_t value = 0;
    for (int i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
        // Only the high bit of a following byte is tested, and the bytes are added rather than
        // masked. C3 C3 therefore decodes to 0x103, not to 0; masking with 0x3F would change such
        // answers.
        if (i > 0 && (b & 0x80) == 0)
            return 0;
        value = (value << 6) + b;
    }
    return value - kMarkers[length];
}

// UTF-8 bytes of a code point; empty for 0 and for the ones text may not hold.
std::string Encode(uint32_t cp)
{
    std::string out;
    // Surrogates are not on the refused list, so 0xD800 to 0xDFFF come out as three bytes like
    // their neighbours.
    if (cp == 0 || cp == 0xFEFF || cp == 0xFFFE || cp == 0xFFFF || cp > 0x10FFFF)
        return out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // 0x20AC splits into 2, 0x02 and 0x2C, giving E2 82 AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

uint32_t FoldIfAscii(uint32_t cp)
{
    return cp >= 'A' && cp <= 'Z' ? cp + ('a' - 'A') : cp;
}

std::string LowerAscii(std::string s)
{
    // Going byte by byte is enough, since the bytes of a multi-byte sequence have the high bit set
    // and fall outside A to Z. The byte length and the code-point offsets stay as they were.
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    }
    return s;
}

int32_t Normalize(int32_t index, int32_t length)
{
    if (index >= 0)
        return index;
    // A negative index counts back from the end and stops at the start: with length 5, -1 becomes
    // 4 and -9 becomes 0. An index past the end is returned unchanged, so callers compare the
    // result with the length themselves.
    const int64_t adjusted = static_cast<int64_t>(index) + length;
    return adjusted < 0 ? 0 : static_cast<int32_t>(adjusted);
}

// The start of a search; -1 when there is nothing to search.
int32_t SearchStart(const std::string& s, int32_t flags, int32_t start)
{
    const int32_t length = CountOf(s);
    // This comes before the pattern is looked at, so even an empty pattern is not found in an
    // empty string.
    if (length == 0)
        return -1;
    const bool reverse = (flags & TString::kReverse) != 0;
    // The default is tested before Normalize, which would otherwise take it for an ordinary index.
    if (start == TString::kDefaultStart)
        start = reverse ? length - 1 : 0;
    else
        start = std::min(Normalize(start, length), length);
    if (start < length)
        return start;
    // Only a start at or past the end gets here. With length 5 and start 9 a backward search
    // begins at 4, while a forward one has nothing left. Callers can thus rely on any result of 0
    // or more being a real code-point index.
    return reverse ? length - 1 : -1;
}

// The model's search: code-point positions, the pattern compared as bytes, or code point by
// code point with ASCII letters folded.
int32_t ModelFind(const std::string& s, std::string pattern, int32_t start, int32_t flags)
{
    start = SearchStart(s, flags, start);
    if (start < 0)
        return -1;
    const bool noCase = (flags & TString::kNoCase) != 0;
    const bool reverse = (flags & TString::kReverse) != 0;
    if (noCase)
        pattern = LowerAscii(pattern);
    const int32_t patternCount = CountOf(pattern);
    const std::vector<size_t> starts = Starts(s);
    // The last index that leaves room for the pattern, counted in code points. Only the forward
    // search uses it; a backward one may start too near the end, where the comparison itself fails
    // and the index moves down.
    const int32_t lastForward = static_cast<int32_t>(starts.size()) - 1 - patternCount;
    for (int32_t index = start;;) {
        if (!reverse && index > lastForward)
            return -1;
        const size_t at = starts[static_cast<size_t>(index)];
        bool found = true;
        // Malformed sequences decode to 0 here, so two different ones match each other: a stray 80
        // equals a stray 81. The pattern was lowered beforehand, so only the string's side is
        // folded.
        if (noCase) {
            size_t t = at;
            size_t p = 0;
            for (int32_t i = 0; i < patternCount && found; ++i) {
                if (t >= s.size() || FoldIfAscii(DecodeAt(s, t)) != DecodeAt(pattern, p)) {
                    found = false;
                } else {
                    t += Step(s, t);
                    p += Step(pattern, p);
                }
            }
        } else {
            // Bytes may match part of a code point: the pattern C3 is found at the start of C3 A9.
            // An empty pattern matches at once, at the start position.
            found = at + pattern.size() <= s.size() && s.compare(at, pattern.size(), pattern) == 0;
        }
        // For "bc" in "abcabc" the answer is 1, or 3 with kAfterMatch. The second is the match
        // plus the pattern's code points, also in a backward search.
        if (found)
            return (flags & TString::kAfterMatch) != 0 ? index + patternCount : index;
        // An anchored search tries the start position and no other, whichever direction it has.
        if ((flags & TString::kAnchored) != 0)
            return -1;
        if (reverse) {
            if (index == 0)
                return -1;
            --index;
        } else {
            ++index;
        }
    }
}

int32_t ModelFindChar(const std::string& s, uint32_t cp, int32_t start, int32_t flags)
{
    start = SearchStart(s, flags, start);
    if (start < 0)
        return -1;
    const bool noCase = (flags & TString::kNoCase) != 0;
    const uint32_t wanted = noCase ? FoldIfAscii(cp) : cp;
    const std::vector<size_t> starts = Starts(s);
    const auto length = static_cast<int32_t>(starts.size()) - 1;
    for (int32_t index = start;;) {
        // A malformed sequence reads as 0, so a search for 0 finds the first one it meets,
        // although the text holds no NUL.
        const uint32_t current = DecodeAt(s, starts[static_cast<size_t>(index)]);
        if ((noCase ? FoldIfAscii(current) : current) == wanted)
            return (flags & TString::kAfterMatch) != 0 ? index + 1 : index;
        if ((flags & TString::kAnchored) != 0)
            return -1;
        if ((flags & TString::kReverse) != 0) {
            // The test sees the index before it is lowered, so position 0 has been compared before
            // the search gives up.
            if (index-- == 0)
                return -1;
        } else if (++index >= length) {
            return -1;
        }
    }
}

int32_t ModelFindBySet(const std::string& s, const std::string& set, int32_t start, bool wanted)
{
    start = SearchStart(s, 0, start);
    if (start < 0)
        return -1;
    // No character belongs to an empty set: looking for a member fails, and looking for a
    // non-member succeeds at the start position.
    if (set.empty())
        return wanted ? -1 : start;
    std::vector<uint32_t> members;
    // A malformed sequence in the set becomes the member 0 and then stands for every malformed
    // sequence in the string.
    for (size_t at = 0; at < set.size(); at += Step(set, at))
        members.push_back(DecodeAt(set, at));
    const std::vector<size_t> starts = Starts(s);
    for (size_t index = static_cast<size_t>(start); index + 1 < starts.size(); ++index) {
        const uint32_t cp = DecodeAt(s, starts[index]);
        // One comparison serves both searches: with `wanted` true it stops at the first member,
        // with false at the first code point that is not one.
        if ((std::find(members.begin(), members.end(), cp) != members.end()) == wanted)
            return static_cast<int32_t>(index);
    }
    return -1;
}

void ModelReplace(std::string& s, const std::string& pattern, const std::string& replacement, int32_t flags,
                  int32_t start)
{
    // An empty pattern matches wherever it is tried, so with kAll the loop below could go on
    // inserting without end.
    if (s.empty() || pattern.empty())
        return;
    // The loop needs where the match begins; with this flag ModelFind would answer where it ends.
    flags &= ~TString::kAfterMatch;
    const int32_t patternCount = CountOf(pattern);
    const int32_t replacementCount = CountOf(replacement);
    for (;;) {
        const int32_t match = ModelFind(s, pattern, start, flags);
        if (match < 0)
            return;
        const size_t at = OffsetOf(s, match);
        // The matched bytes are measured in the string, not taken from pattern.size(), as the two
        // can differ. The pattern C3 matches at C3 A9, and both bytes are replaced.
        const size_t matched = OffsetOf(s, patternCount, at) - at;
        s.replace(at, matched, replacement);
        if ((flags & TString::kAll) == 0)
            return;
        if ((flags & TString::kReverse) != 0) {
            // Without this stop the next start would be -1, which counts from the end. Going
            // backward, a later match may reach into text just put in: with "ab" replaced by "b",
            // "aab" becomes "ab" and then "b".
            if (match == 0)
                return;
            start = match - 1;
        } else {
            // Going on behind the replacement keeps it from being searched again, so replacing "a"
            // by "aa" ends. In "a.b.c" with "." replaced by "--", the first match is 1 and the
            // next search starts at 3.
            start = match + replacementCount;
        }
    }
}

void ModelErase(std::string& s, int32_t start, int32_t count)
{
    if (s.empty() || count == 0)
        return;
    const int32_t length = CountOf(s);
    if (start < 0)
        start = std::max(start + length, 0);
    if (start >= length)
        return;
    const size_t at = OffsetOf(s, start);
    // Any negative count erases to the end. Comparing with what is left, rather than adding start
    // and count, keeps a count of INT32_MAX from overflowing.
    if (count < 0 || count >= length - start)
        s.erase(at);
    else
        s.erase(at, OffsetOf(s, count, at) - at);
}

std::string ModelSubstr(const std::string& s, int32_t start, int32_t count)
{
    // Unlike in ModelErase, only -1 means "to the end"; a lower count gives an empty string.
    if (s.empty() || count == 0 || count < -1)
        return {};
    const int32_t length = CountOf(s);
    start = Normalize(start, length);
    if (start >= length)
        return {};
    if (count == -1 || count > length - start)
        count = length - start;
    const size_t at = OffsetOf(s, start);
    return s.substr(at, OffsetOf(s, count, at) - at);
}

// The text a number conversion reads, or null when it reads nothing.
const char* ModelNumberText(const std::string& s, int32_t start)
{
    const int32_t length = CountOf(s);
    start = Normalize(start, length);
    if (s.empty() || start >= length)
        return nullptr;
    // The pointer goes into the string's own buffer, so it holds only until that string is
    // changed.
    return s.c_str() + OffsetOf(s, start);
}

int ModelCompare(const std::string& a, const std::string& b, bool noCase)
{
    if (!noCase) {
        // strcmp promises no more than a sign, so the result is brought to -1, 0 or 1, and the
        // string's answer must be exactly that.
        const int result = std::strcmp(a.c_str(), b.c_str());
        return (result > 0) - (result < 0);
    }
    // Here the answer is the difference of the first unequal bytes after folding: "a" against "C"
    // gives 97 - 99 = -2. The closing NUL takes part, so a shorter text ends the loop.
    for (size_t i = 0;; ++i) {
        const auto ca = static_cast<int>(FoldIfAscii(static_cast<unsigned char>(a.c_str()[i])));
        const auto cb = static_cast<int>(FoldIfAscii(static_cast<unsigned char>(b.c_str()[i])));
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

// --- Checking ---

[[noreturn]] void Fail(const char* what, int step)
{
    std::fprintf(stderr, "tstring fuzz: %s differs from the model at operation %d\n", what, step);
    std::abort();
}

void Expect(bool ok, const char* what, int step)
{
    if (!ok)
        Fail(what, step);
}

void PrintBytes(const char* name, const char* bytes, size_t count)
{
    std::fprintf(stderr, "%s:", name);
    for (size_t i = 0; i < count; ++i)
        std::fprintf(stderr, " %02x", static_cast<unsigned char>(bytes[i]));
    std::fprintf(stderr, "\n");
}

void CheckString(const TString& s, const std::string& model, const char* what, int step)
{
    const size_t bytes = static_cast<size_t>(s.ByteLength());
    // The order matters: memcmp runs only once both lengths agree and so stays inside both
    // buffers. Comparing strlen with ByteLength catches a NUL inside the text or a terminator in
    // the wrong place.
    if (bytes == model.size() && std::strlen(s.CStr()) == bytes && std::memcmp(s.CStr(), model.data(), bytes) == 0
        && s.Length() == CountOf(model) && s.IsEmpty() == model.empty())
        return;
    PrintBytes("string", s.CStr(), std::max(bytes, std::strlen(s.CStr())));
    PrintBytes("model ", model.data(), model.size());
    std::fprintf(stderr, "code points: string %d, model %d\n", s.Length(), CountOf(model));
    Fail(what, step);
}

// --- Reading operations from the input ---

std::string Piece(FuzzedDataProvider& in)
{
    std::string piece = in.ConsumeRandomLengthString(24);
    // A TString made from a C string would end at the first NUL while the model kept the rest.
    // Other bytes stay, so pieces may hold malformed or cut-short UTF-8.
    piece.erase(std::remove(piece.begin(), piece.end(), '\0'), piece.end());
    return piece;
}

int32_t Index(FuzzedDataProvider& in, int32_t length)
{
    static const int32_t kSpecial[] = {TString::kDefaultStart, INT32_MIN, INT32_MAX, -1, 0, 1};
    // 232 of the 256 byte values give an index from two before the start to two past the end,
    // counted either way; the other 24 pick a special value.
    if (in.ConsumeIntegral<uint8_t>() < 232)
        return in.ConsumeIntegralInRange<int32_t>(-length - 2, length + 2);
    return kSpecial[in.ConsumeIntegralInRange<size_t>(0, std::size(kSpecial) - 1)];
}

uint32_t CodePoint(FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        return in.ConsumeIntegralInRange<uint32_t>(0, 0x7F);
    case 1:
        return in.ConsumeIntegralInRange<uint32_t>(0x80, 0xFFFF);
    // This range takes in 0xFFFE and 0xFFFF and runs just over 0x10FFFF, so it covers edges where
    // Encode turns to an empty result.
    case 2:
        return in.ConsumeIntegralInRange<uint32_t>(0xFFF0, 0x110010);
    default:
        return in.ConsumeIntegral<uint32_t>();
    }
}

std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printed(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Longer text would be cut without notice. The calls here print at most a 24-byte piece and a
    // few numbers, which fit.
    char buffer[256];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Formats with a few fixed specs, the expected text printed by the C library; the result is
// appended to the string.
void FormatStep(FuzzedDataProvider& in, TString& s, std::string& model, int step)
{
    const std::string piece = Piece(in);
    const TString text(piece.c_str());
    const int value = in.ConsumeIntegral<int>();
    const auto bits = in.ConsumeIntegral<unsigned>();
    TString result;
    std::string expected;
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
    case 0:
        result = TString::Format("[%d]", value);
        expected = Printed("[%d]", value);
        break;
    case 1:
        result = TString::Format("%s|%d", text, value);
        expected = piece + Printed("|%d", value);
        break;
    case 2:
        result = TString::Format("%-6s!", text);
        expected = Printed("%-6s!", piece.c_str());
        break;
    case 3:
        // The C library's precision counts bytes, so this may cut a sequence in the middle, and
        // the string must cut it at the same byte.
        result = TString::Format("%.3s", text);
        expected = Printed("%.3s", piece.c_str());
        break;
    case 4:
        result = TString::Format("<%c>", bits);
        // A code point that Encode refuses leaves nothing between the brackets: "<>".
        expected = "<" + Encode(bits) + ">";
        break;
    case 5:
        // The numbers pick arguments by position, so the text comes first: 7 and "ab" give "ab-7".
        result = TString::Format("%2%-%1%", value, text);
        expected = piece + Printed("-%d", value);
        break;
    case 6:
        result = TString::Format("%08x %.2f", bits, value / 64.0);
        expected = Printed("%08x %.2f", bits, value / 64.0);
        break;
    case 7:
        result = TString::Printf("%d:%s", value, piece.c_str());
        expected = Printed("%d:%s", value, piece.c_str());
        break;
    case 8:
        result = TString::Format0(text);
        expected = piece;
        // Each pair becomes one sign, and that sign is not paired again: "%%%%" gives "%%", and
        // "%%%" gives "%%" too.
        ModelReplace(expected, "%%", "%", TString::kAll, TString::kDefaultStart);
        break;
    default: {
        // A format text from the input: only the result's own consistency is checked.
        result = TString::Format(text, value, text, value / 8.0, bits);
        // Copying the result makes the byte comparison hold by itself. What CheckString still
        // tests is that no NUL lies inside and that Length and IsEmpty agree with the bytes.
        expected.assign(result.CStr(), static_cast<size_t>(result.ByteLength()));
        break;
    }
    }
    CheckString(result, expected, "Format", step);
    s.Append(result);
    model += expected;
}

void NumberStep(FuzzedDataProvider& in, const TString& s, const std::string& model, int step)
{
    const int32_t start = Index(in, CountOf(model));
    const char* text = ModelNumberText(model, start);
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: {
        const long value = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
        // strtol answers in a long, which may be wider than int, so the expected value is held to
        // int's range: "4294967296" must read as 2147483647.
        Expect(s.ToInt(start) == static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX)), "ToInt", step);
        break;
    }
    case 1: {
        static const int kBases[] = {0, 2, 8, 10, 16, 36};
        // Base 0 lets strtoul choose the base by the text's prefix, such as 0x for 16.
        const int base = kBases[in.ConsumeIntegralInRange<size_t>(0, std::size(kBases) - 1)];
        Expect(s.ToULong(start, base) == (text != nullptr ? std::strtoul(text, nullptr, base) : 0ul), "ToULong", step);
        break;
    }
    default: {
        const double value = text != nullptr ? std::strtod(text, nullptr) : 0.0;
        const float got = s.ToFloat(start);
        // NaN equals nothing, itself included, so it needs its own test. Beyond FLT_MAX either
        // FLT_MAX or infinity is accepted, as long as the sign is right: "1e39" may give both.
        if (std::isnan(value))
            Expect(std::isnan(got), "ToFloat", step);
        else if (std::fabs(value) > FLT_MAX)
            Expect(std::fabs(got) >= FLT_MAX && std::signbit(got) == std::signbit(value), "ToFloat", step);
        else
            Expect(got == static_cast<float>(value), "ToFloat", step);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    TString s;
    std::string model;
    // A copy taken along the way must never see the string's later edits.
    TString saved;
    std::string savedModel;

    // Choosing an operation uses up input, so the loop ends. When the bytes run out in the middle
    // of an operation, the provider still hands out values, and that operation is completed and
    // checked.
    for (int step = 0; in.remaining_bytes() > 0; ++step) {
        // Taken before the operation, so the indexes below refer to the string as it was before
        // the edit.
        const int32_t length = CountOf(model);
        const bool mayGrow = model.size() < kMaxModelBytes;
        switch (in.ConsumeIntegralInRange<int>(0, 19)) {
        case 0: {
            const std::string piece = Piece(in);
            if (in.ConsumeBool())
                s.Append(TString(piece.c_str()));
            else
                s.Append(piece.data(), piece.size());
            model += piece;
            break;
        }
        case 1: {
            const uint32_t cp = CodePoint(in);
            if (in.ConsumeBool())
                s.AppendChar(cp);
            else
                s += TString(cp);
            model += Encode(cp);
            break;
        }
        case 2: {
            const std::string piece = Piece(in);
            const int32_t index = Index(in, length);
            s.Insert(index, TString(piece.c_str()));
            if (!piece.empty()) {
                const int32_t at = Normalize(index, length);
                // The position is a code-point index turned into a byte offset; at or past the
                // end, the piece is appended.
                model.insert(at >= length ? model.size() : OffsetOf(model, at), piece);
            }
            break;
        }
        case 3: {
            const int32_t start = Index(in, length);
            const int32_t count = Index(in, length);
            s.Erase(start, count);
            ModelErase(model, start, count);
            break;
        }
        case 4: {
            const int32_t start = Index(in, length);
            const int32_t count = Index(in, length);
            const TString part = s.Substr(start, count);
            const std::string expected = ModelSubstr(model, start, count);
            CheckString(part, expected, "Substr", step);
            // Sometimes the part becomes the string itself, so that later edits work on the result
            // of a Substr.
            if (in.ConsumeBool()) {
                s = part;
                model = expected;
            }
            break;
        }
        case 5: {
            const std::string pattern = Piece(in);
            const std::string replacement = Piece(in);
            const auto flags = in.ConsumeIntegralInRange<int32_t>(0, 0x1F);
            const int32_t start = Index(in, length);
            s.Replace(TString(pattern.c_str()), TString(replacement.c_str()), flags, start);
            ModelReplace(model, pattern, replacement, flags, start);
            break;
        }
        case 6: {
            const std::string pattern = Piece(in);
            const auto flags = in.ConsumeIntegralInRange<int32_t>(0, 0x1F);
            const int32_t start = Index(in, length);
            Expect(s.Find(TString(pattern.c_str()), start, flags) == ModelFind(model, pattern, start, flags), "Find",
                   step);
            break;
        }
        case 7: {
            const uint32_t cp = CodePoint(in);
            const auto flags = in.ConsumeIntegralInRange<int32_t>(0, 0x1F);
            const int32_t start = Index(in, length);
            Expect(s.FindChar(cp, start, flags) == ModelFindChar(model, cp, start, flags), "FindChar", step);
            break;
        }
        case 8: {
            const std::string set = Piece(in);
            const int32_t start = Index(in, length);
            const bool wanted = in.ConsumeBool();
            const int32_t got = wanted ? s.FindFirstOf(TString(set.c_str()), start)
                                       : s.FindFirstNotOf(TString(set.c_str()), start);
            Expect(got == ModelFindBySet(model, set, start, wanted), "FindFirstOf", step);
            break;
        }
        case 9:
            FormatStep(in, s, model, step);
            break;
        case 10:
            NumberStep(in, s, model, step);
            break;
        case 11: {
            const int32_t index = Index(in, length);
            const uint32_t cp = CodePoint(in);
            s.SetCharAt(index, cp);
            const int32_t at = Normalize(index, length);
            // Four outcomes, shown on "abc": code point 0 at index 1 cuts it to "a"; 'd' at index
            // 3 appends; an index of 5 changes nothing; and inside the text one code point is
            // swapped, unless the new one is refused.
            if (cp == 0) {
                ModelErase(model, at, -1);
            } else if (at == length) {
                model += Encode(cp);
            } else if (at < length && !Encode(cp).empty()) {
                const size_t offset = OffsetOf(model, at);
                // Old and new code point may differ in byte length, so the tail can move. A
                // cut-short sequence is replaced as a whole.
                model.replace(offset, Step(model, offset), Encode(cp));
            }
            break;
        }
        case 12:
            if (in.ConsumeBool()) {
                s.ToLower();
                model = LowerAscii(model);
            } else {
                const TString lowered = s.Lowered();
                CheckString(lowered, LowerAscii(model), "Lowered", step);
            }
            break;
        case 13: {
            const int32_t index = Index(in, length);
            const int32_t at = Normalize(index, length);
            // Past the end and on a malformed sequence the expected answer is 0 alike.
            const uint32_t expected = at < length ? DecodeAt(model, OffsetOf(model, at)) : 0;
            Expect(s.CharAt(index) == expected, "CharAt", step);
            break;
        }
        case 14: {
            const std::string piece = Piece(in);
            const TString other(piece.c_str());
            const bool noCase = in.ConsumeBool();
            Expect(s.Compare(other, noCase ? TString::kNoCase : 0) == ModelCompare(model, piece, noCase), "Compare",
                   step);
            Expect((s == other) == (model == piece), "operator==", step);
            break;
        }
        case 15: {
            const std::string piece = Piece(in);
            if (in.ConsumeBool()) {
                s = s + TString(piece.c_str());
                model += piece;
            } else {
                s = TString(piece.c_str()) + s;
                model.insert(0, piece);
            }
            break;
        }
        case 16:
            // The string with itself: appended, inserted, or as its own replacement.
            if (!mayGrow)
                break;
            switch (in.ConsumeIntegralInRange<int>(0, 2)) {
            case 0:
                s.Append(s);
                model += model;
                break;
            case 1: {
                const int32_t index = Index(in, length);
                s.Insert(index, s);
                const int32_t at = Normalize(index, length);
                // The model inserts a copy of itself, so the inserted text is fixed before the
                // edit. The string gets itself as the argument, which is the case under test.
                model.insert(at >= length ? model.size() : OffsetOf(model, at), std::string(model));
                break;
            }
            default: {
                const std::string pattern = Piece(in);
                s.Replace(TString(pattern.c_str()), s, 0, TString::kDefaultStart);
                ModelReplace(model, pattern, std::string(model), 0, TString::kDefaultStart);
                break;
            }
            }
            break;
        case 17:
            saved = s;
            savedModel = model;
            break;
        case 18:
            // Builds the string anew from the model's bytes, so the next operations start from one
            // that was not reached by edits.
            s = TString(model.c_str());
            break;
        default:
            // Asks for 1 to 65 bytes more than the text has. The call must succeed, and the check
            // below then shows that the text is unchanged.
            Expect(s.Reserve(s.ByteLength() + 1 + in.ConsumeIntegralInRange<int32_t>(0, 64)), "Reserve", step);
            break;
        }
        // Checking after each operation ties a difference to the step that made it, instead of
        // letting it surface much later.
        CheckString(s, model, "the string", step);
        CheckString(saved, savedModel, "a saved copy", step);
        // A second limit is needed because `mayGrow` guards only the self-operations; a
        // replace-all can put up to 24 bytes in place of each matched byte. Past 65536 bytes the
        // run ends early.
        if (model.size() > kMaxModelBytes * 4)
            break;
    }
    return 0;
}
