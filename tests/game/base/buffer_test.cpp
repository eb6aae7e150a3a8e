// The save buffer: growth, encodings, bounds-checked reads, window ids and the sprite record.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tmd5.h"
#include "core/gui/twindow.h"
#include "core/render/twindowtransform.h"
#include "game/base/tbuffer.h"
#include "game/base/tserializeentity.h"
#include "tests/support/logsupport.h"

using namespace LF50;

namespace {

// Takes the current position as the length, so it gives the whole contents only while the buffer
// still stands at its end; after SetPosition(0) the result would be empty.
std::vector<uint8_t> Bytes(const TBuffer& buffer)
{
    // With nothing written, the data pointer is not used at all.
    if (buffer.GetPosition() == 0)
        return {};
    return {buffer.GetData(), buffer.GetData() + buffer.GetPosition()};
}

// The index counts 32-bit words, not bytes: index 4 reads bytes 16 to 19. No bound is checked
// here, so the caller must know that the word was written. Copying with memcpy puts no alignment
// demand on the data pointer.
int32_t WordAt(const TBuffer& buffer, int index)
{
    int32_t word;
    std::memcpy(&word, buffer.GetData() + 4 * index, 4);
    return word;
}

// Capacity grows by whole chunks added to the current capacity, not by rounding up to a multiple
// of the chunk: with chunk 128 and capacity 100, a need of 101 gives 100 + 128 = 228, not 256.
TEST(BufferTest, ChunkGrowthIsLinearFromTheCurrentCapacity)
{
    struct Case {
        int32_t chunk;
        uint32_t current, needed, expected;
    };
    // A need already covered leaves the capacity alone, and one byte too many costs a whole chunk:
    // 65536 takes two chunks of 65535, or 131070. In the last row the next multiple of 64 would be
    // 2^32, which a uint32_t cannot hold, so the need itself is expected.
    const Case cases[] = {
        {65535, 0, 4, 65535},
        {65535, 0, 65536, 131070},
        {65535, 65535, 65535, 65535},
        {65535, 65535, 100, 65535},
        {128, 0, 129, 256},
        {128, 100, 101, 228},
        {1024, 0, 0, 0},
        {64, 0, UINT32_MAX, UINT32_MAX},
    };
    for (const Case& c : cases) {
        TBuffer::TChunkGrowthStrategy strategy(c.chunk);
        EXPECT_EQ(strategy.NextCapacity(c.current, c.needed), c.expected)
            << "chunk " << c.chunk << " current " << c.current << " needed " << c.needed;
    }
}

TEST(BufferTest, WritesGrowTheCapacityInChunks)
{
    struct Case {
        int32_t bytes;
        int32_t chunk; // 0: the default buffer
        int32_t capacity;
    };
    // The row of 0 bytes shows that a new buffer has no capacity until something is written. With
    // a chunk of 128, byte 129 is the one that brings the second chunk, giving 256.
    const Case cases[] = {{0, 0, 0}, {4, 0, 65535}, {65535, 0, 65535}, {65536, 0, 131070}, {129, 128, 256}};
    for (const Case& c : cases) {
        TBuffer buffer = c.chunk == 0 ? TBuffer() : TBuffer(c.chunk);
        // The cast wraps at 256; only the number of bytes matters to this test, not their values.
        for (int32_t i = 0; i < c.bytes; ++i)
            buffer.WriteChar(static_cast<uint8_t>(i));
        EXPECT_EQ(buffer.GetPosition(), c.bytes);
        EXPECT_EQ(buffer.GetCapacity(), c.capacity) << c.bytes << " bytes, chunk " << c.chunk;
        EXPECT_FALSE(buffer.HasError());
    }
}

TEST(BufferTest, EachWriteLaysOutItsLittleEndianBytes)
{
    WindowId id;
    // Sixteen different digest bytes, so a swapped or shifted byte shows. The valid flag follows
    // them as a 17th byte.
    for (int i = 0; i < 16; ++i)
        id.mDigest[i] = static_cast<uint8_t>(0xA0 + i);
    id.mValid = true;
    const int32_t four[4] = {1, -1, 0x01020304, 0};
    struct Case {
        const char* name;
        std::function<void(TBuffer&)> write;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"int", [](TBuffer& b) { b.WriteInt(0x12345678); }, {0x78, 0x56, 0x34, 0x12}},
        {"negative int", [](TBuffer& b) { b.WriteInt(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"float", [](TBuffer& b) { b.WriteFloat(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
        {"bool",
         [](TBuffer& b) {
             b.WriteBool(true);
             b.WriteBool(false);
         },
         {1, 0}},
        {"64", [](TBuffer& b) { b.Write64(0x1122334455667788ull); }, {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}},
        {"double", [](TBuffer& b) { b.WriteDouble(1.0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"int4", [&](TBuffer& b) { b.WriteInt4(four); }, {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 0, 0, 0, 0}},
        {"window id",
         [&](TBuffer& b) { b.WriteWindowId(id); },
         {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 1}},
        {"empty string", [](TBuffer& b) { b.WriteString(TString()); }, {0, 0, 0, 0}},
        {"ascii string", [](TBuffer& b) { b.WriteString("ab"); }, {2, 0, 0, 0, 'a', 'b'}},
        // Two code points, three bytes: the count is of bytes.
        {"utf-8 string", [](TBuffer& b) { b.WriteString("\xC3\xA9t"); }, {3, 0, 0, 0, 0xC3, 0xA9, 't'}},
        {"empty nested", [](TBuffer& b) { b.WriteBuffer(TBuffer(128)); }, {0, 0, 0, 0}},
        {"nested",
         [](TBuffer& b) {
             // The length written ahead of a nested buffer is its byte count, here 2, and not its
             // chunk of 64.
             TBuffer inner(64);
             inner.WriteChar(7);
             inner.WriteChar(9);
             b.WriteBuffer(inner);
         },
         {2, 0, 0, 0, 7, 9}},
    };
    for (const Case& c : cases) {
        // A fresh buffer for each row, so that the bytes compared are those of one write alone.
        TBuffer buffer;
        c.write(buffer);
        EXPECT_EQ(Bytes(buffer), c.bytes) << c.name;
        EXPECT_FALSE(buffer.HasError()) << c.name;
    }
}

// The bytes carry no type marks, so the reads have to follow the writes in the same order and with
// the same types; one read of the wrong width would shift all that come after it.
TEST(BufferTest, ReadsGiveBackWhatWasWrittenInOrder)
{
    TBuffer inner(64);
    inner.WriteInt(42);
    inner.WriteString("inner");
    // A null window gives an id that is not valid. One digest byte is changed to show that the
    // digest survives the trip even when the flag is false.
    WindowId id = ComputeWindowId(nullptr);
    id.mDigest[3] = 0x33;
    const int32_t four[4] = {5, 6, 7, 8};

    TBuffer buffer;
    buffer.WriteInt(-7);
    buffer.WriteFloat(2.5f);
    buffer.WriteBool(true);
    buffer.WriteDouble(-0.125);
    buffer.WriteInt4(four);
    buffer.WriteWindowId(id);
    buffer.WriteString("\xE2\x82\xAC uro");
    buffer.WriteString(TString());
    buffer.WriteBuffer(inner);
    // Kept to show at the end that the reads used up exactly as many bytes as the writes produced.
    const int32_t written = buffer.GetPosition();

    // Reading and writing share one position, so the buffer must be rewound before the first read.
    buffer.SetPosition(0);
    EXPECT_EQ(buffer.ReadInt(), -7);
    EXPECT_EQ(buffer.ReadFloat(), 2.5f);
    EXPECT_TRUE(buffer.ReadBool());
    EXPECT_EQ(buffer.ReadDouble(), -0.125);
    int32_t readFour[4];
    buffer.ReadInt4(readFour);
    EXPECT_EQ(std::vector<int32_t>(readFour, readFour + 4), std::vector<int32_t>(four, four + 4));
    const WindowId readId = buffer.ReadWindowId();
    EXPECT_EQ(readId.mDigest[3], 0x33);
    EXPECT_FALSE(readId.mValid);
    // Starts with text in it: the first read must replace that text, and the read of an empty
    // string must clear it.
    TString text("keep");
    buffer.ReadString(text);
    EXPECT_STREQ(text.CStr(), "\xE2\x82\xAC uro");
    buffer.ReadString(text);
    EXPECT_TRUE(text.IsEmpty());
    // The target's chunk differs from the 64 of the buffer written, which must not matter to the
    // contents. ReadBuffer leaves the target at position 0, ready to be read without a rewind.
    TBuffer readInner(128);
    buffer.ReadBuffer(readInner);
    EXPECT_EQ(readInner.GetPosition(), 0);
    EXPECT_EQ(readInner.ReadInt(), 42);
    readInner.ReadString(text);
    EXPECT_STREQ(text.CStr(), "inner");
    EXPECT_EQ(buffer.GetPosition(), written);
    EXPECT_FALSE(buffer.HasError());
    EXPECT_FALSE(readInner.HasError());
}

// Only the 4 bytes of the length are consumed. Unlike a nested buffer with contents, an empty one
// neither replaces the target's data nor rewinds it, so the target still stands at 4, behind its
// own int.
TEST(BufferTest, AZeroLengthNestedBufferLeavesTheTargetAsItWas)
{
    TBuffer buffer;
    buffer.WriteBuffer(TBuffer(64));
    buffer.SetPosition(0);
    TBuffer target(64);
    target.WriteInt(99);
    buffer.ReadBuffer(target);
    EXPECT_EQ(buffer.GetPosition(), 4);
    EXPECT_EQ(target.GetPosition(), 4);
    target.SetPosition(0);
    EXPECT_EQ(target.ReadInt(), 99);
}

// Data a loader fetched, then one bad read: zero or empty, the flag set and kept.
TEST(BufferTest, BadReadsYieldNothingAndMarkTheBuffer)
{
    // The function in each row makes the bad read itself and tells whether the result was the
    // empty value for its type.
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        std::function<bool(TBuffer&)> readGivesNothing;
    };
    // The sixteen bytes of the id row are one short of the 17 an id takes: the digest is there but
    // the flag is not. The lengths of four FF bytes and of FE FF FF FF read as -1 and -2, and must
    // be refused before they are used as a size.
    const Case cases[] = {
        {"int past the end", {1, 2, 3}, [](TBuffer& b) { return b.ReadInt() == 0; }},
        {"float past the end", {0, 0, 0x80}, [](TBuffer& b) { return b.ReadFloat() == 0.0f; }},
        {"char of nothing", {}, [](TBuffer& b) { return b.ReadChar() == 0; }},
        {"64 past the end", {1, 2, 3, 4}, [](TBuffer& b) { return b.Read64() == 0; }},
        {"id past the end", std::vector<uint8_t>(16, 1), [](TBuffer& b) { return !b.ReadWindowId().mValid; }},
        {"string longer than the data",
         {5, 0, 0, 0, 'a', 'b'},
         [](TBuffer& b) {
             // Filled beforehand, so that a read which fails without clearing the string is
             // caught.
             TString s("x");
             b.ReadString(s);
             return s.IsEmpty();
         }},
        {"string of negative length",
         {0xFF, 0xFF, 0xFF, 0xFF, 'a'},
         [](TBuffer& b) {
             TString s("x");
             b.ReadString(s);
             return s.IsEmpty();
         }},
        {"nested of negative length",
         {0xFE, 0xFF, 0xFF, 0xFF},
         [](TBuffer& b) {
             // For a negative length the target keeps what it had, so its position stays at 4.
             TBuffer target(64);
             target.WriteInt(3);
             b.ReadBuffer(target);
             return target.GetPosition() == 4;
         }},
        {"nested longer than the data",
         {9, 0, 0, 0, 1},
         [](TBuffer& b) {
             TBuffer target(64);
             b.ReadBuffer(target);
             return target.GetSize() == 0;
         }},
        {"span past the end", {1, 2, 3}, [](TBuffer& b) { return b.ReadSpan(4) == nullptr; }},
        {"span of negative length", {1, 2, 3}, [](TBuffer& b) { return b.ReadSpan(-1) == nullptr; }},
    };
    for (const Case& c : cases) {
        TBuffer buffer;
        // Reading starts at the first byte after Assign, with no rewind. The row without data also
        // needs Assign to accept a size of 0.
        ASSERT_TRUE(buffer.Assign(c.data.data(), static_cast<int32_t>(c.data.size())));
        EXPECT_TRUE(c.readGivesNothing(buffer)) << c.name;
        EXPECT_TRUE(buffer.HasError()) << c.name;
        // A failed read must not carry the position past the data.
        EXPECT_LE(buffer.GetPosition(), buffer.GetSize()) << c.name;
        // Sticky: a read that would fit still gives nothing.
        EXPECT_EQ(buffer.ReadChar(), 0) << c.name;
        EXPECT_TRUE(buffer.HasError()) << c.name;
    }
}

// A record written in one reservation, its length written ahead and put in afterwards, read back
// as one span.
TEST(BufferTest, SpansAndAWordPutOverOneWrittenAhead)
{
    // The int and the span make 4 + 3 = 7 bytes, which fit in one chunk of 8.
    TBuffer buffer(8);
    buffer.WriteInt(0);
    // The position moves past the three bytes as soon as they are reserved; the memcpy below only
    // fills them in.
    uint8_t* span = buffer.WriteSpan(3);
    ASSERT_NE(span, nullptr);
    std::memcpy(span, "abc", 3);
    // Takes a byte offset and leaves the position where it is, so the contents still count seven
    // bytes.
    buffer.OverwriteInt(0, 3);
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{3, 0, 0, 0, 'a', 'b', 'c'}));
    // Past the data, or over fewer than four bytes of it, nothing is put.
    for (const int32_t at : {-1, 4, 7, 100}) {
        // At offset 4 only 7 - 4 = 3 bytes follow, one too few for a word, so 3 is the last offset
        // that would do. A refused overwrite does not set the error flag, as the check after the
        // loop shows.
        buffer.OverwriteInt(at, -1);
        EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{3, 0, 0, 0, 'a', 'b', 'c'})) << at;
    }
    EXPECT_FALSE(buffer.HasError());

    buffer.SetPosition(0);
    EXPECT_EQ(buffer.ReadInt(), 3);
    const uint8_t* read = buffer.ReadSpan(3);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read), 3), "abc");
    EXPECT_EQ(buffer.GetBytesLeft(), 0);
    EXPECT_FALSE(buffer.HasError());

    // After an error neither a span nor a word goes in.
    TBuffer marked;
    marked.WriteInt(5);
    marked.MarkError();
    EXPECT_EQ(marked.WriteSpan(2), nullptr);
    marked.OverwriteInt(0, 9);
    EXPECT_EQ(WordAt(marked, 0), 5);
    EXPECT_EQ(marked.GetPosition(), 4);
}

TEST(BufferTest, AWritePastTheSizeLimitWritesNothingAndLogs)
{
    // Set up before the call that fails, so that its message is caught.
    WispTest::TLogCapture log;
    TBuffer buffer;
    buffer.WriteInt(1);
    // The 4 bytes already written plus INT32_MAX - 3 make 2147483648, one more than an int32_t
    // holds.
    EXPECT_FALSE(buffer.Reserve(INT32_MAX - 3));
    EXPECT_TRUE(buffer.HasError());
    EXPECT_TRUE(log.Contains("[TBuffer::Reserve]"));
    // The failed reservation marked the buffer, so even this small write is dropped and the
    // position stays at 4.
    buffer.WriteInt(2);
    EXPECT_EQ(buffer.GetPosition(), 4);
}

// Alpha, blend mode and flags take one word each, the origin two, the matrix nine, the source
// rectangle and the tint four each: 22 words, or 88 bytes. Callers that store this record depend
// on the order of the words as well as on their number.
TEST(BufferTest, SpriteStateIsTwentyTwoWordsInTheRecordOrder)
{
    TWindowTransform transform;
    transform.mAlpha = 0.5f;
    transform.mBlendMode = -1;
    transform.mOrigin = {10.0f, 20.0f};
    transform.mFlags = TWindowTransform::kUseSourceRect | TWindowTransform::kFlipVertical;
    // Nine different values, so a transposed or shifted matrix cannot pass.
    for (int i = 0; i < 9; ++i)
        transform.mMatrix.m[i] = static_cast<float>(i + 1);
    // Given as left, top, right, bottom, while the record holds left, right, top, bottom; so 1, 2,
    // 3, 4 is expected as 1, 3, 2, 4.
    transform.mSourceRect = TRect(1, 2, 3, 4);
    transform.mTint = TColor(0.25f, 0.5f, 0.75f, 1.0f);

    TBuffer buffer;
    WriteSpriteState(transform, buffer);
    ASSERT_EQ(buffer.GetPosition(), 88);
    EXPECT_EQ(WordAt(buffer, 1), -1);
    EXPECT_EQ(WordAt(buffer, 4), transform.mFlags);
    // Words 15-18 (1-based): left, right, top, bottom.
    EXPECT_EQ((std::vector<int32_t>{WordAt(buffer, 14), WordAt(buffer, 15), WordAt(buffer, 16), WordAt(buffer, 17)}),
              (std::vector<int32_t>{1, 3, 2, 4}));
    // The record puts alpha before red, green and blue, so the tint's last component, 1.0, comes
    // first.
    float tint[4];
    std::memcpy(tint, buffer.GetData() + 18 * 4, 16);
    EXPECT_EQ((std::vector<float>(tint, tint + 4)), (std::vector<float>{1.0f, 0.25f, 0.5f, 0.75f}));

    buffer.SetPosition(0);
    TWindowTransform read;
    ASSERT_TRUE(ReadSpriteState(buffer, read));
    EXPECT_EQ(read.mAlpha, 0.5f);
    EXPECT_EQ(read.mBlendMode, -1);
    EXPECT_EQ(read.mOrigin.y, 20.0f);
    EXPECT_EQ(read.mFlags, transform.mFlags);
    EXPECT_EQ(std::memcmp(read.mMatrix.m, transform.mMatrix.m, sizeof read.mMatrix.m), 0);
    EXPECT_EQ(read.mSourceRect.top, 2);
    EXPECT_EQ(read.mSourceRect.right, 3);
    EXPECT_TRUE(read.mTint == transform.mTint);

    // A short record leaves the transform as it was.
    TBuffer shortRecord;
    // One byte short of 88, so only the last word is incomplete; a reader that filled fields as it
    // went would already have changed most of the transform.
    shortRecord.Assign(buffer.GetData(), 87);
    TWindowTransform untouched;
    EXPECT_FALSE(ReadSpriteState(shortRecord, untouched));
    // These are the values of a new transform; the record holds 0.5 and 3 in these places.
    EXPECT_EQ(untouched.mAlpha, 1.0f);
    EXPECT_EQ(untouched.mSourceRect.right, 0);
}

// A window that can also cache its id, which a plain TWindow cannot. The overrides do nothing, as
// only the id matters here.
class TSerialWindow : public TWindow, public TSerializeEntity {
public:
    void Serialize(TBuffer&) override { }
    bool Deserialize(TBuffer&) override { return true; }
};

// The names are joined without a separator, the window's own first and the root's last: "p", "q"
// and "r" give the digest of "pqr".
TEST(BufferTest, WindowIdIsTheDigestOfTheNamePathUpwards)
{
    auto root = std::make_unique<TWindow>();
    root->SetName("r");
    auto* parent = new TWindow();
    parent->SetName("q");
    root->AddChild(parent, false);
    auto* window = new TSerialWindow();
    window->SetName("p");
    parent->AddChild(window, false);
    auto* unnamed = new TWindow();
    parent->AddChild(unnamed, false);

    const TMD5Digest pqr = MD5DigestRecord(TString("pqr"));
    const WindowId id = ComputeWindowId(window);
    EXPECT_TRUE(id.mValid);
    EXPECT_EQ(std::memcmp(id.mDigest, pqr.mBytes, 16), 0);
    // Without a cached id the window's id is computed.
    EXPECT_TRUE(GetWindowId(window).Matches(id));
    // A window without a name adds nothing to the path.
    const TMD5Digest qr = MD5DigestRecord(TString("qr"));
    EXPECT_EQ(std::memcmp(ComputeWindowId(unnamed).mDigest, qr.mBytes, 16), 0);
    EXPECT_FALSE(ComputeWindowId(nullptr).mValid);

    // From here on the two functions differ: renaming the parent makes the computed path "psr",
    // while GetWindowId keeps giving the cached id of "pqr".
    window->SetCachedId(id);
    parent->SetName("s");
    EXPECT_FALSE(ComputeWindowId(window).Matches(id));
    EXPECT_TRUE(GetWindowId(window).Matches(id));
    // A plain window has no cache: its id follows the rename.
    EXPECT_EQ(std::memcmp(ComputeWindowId(unnamed).mDigest, MD5DigestRecord(TString("sr")).mBytes, 16), 0);
}

// New ids have equal digests, so the first two comparisons fail on the flags alone.
TEST(BufferTest, IdsMatchOnlyWhenBothAreValid)
{
    WindowId a;
    WindowId b;
    EXPECT_FALSE(a.Matches(b));
    a.mValid = true;
    EXPECT_FALSE(a.Matches(b));
    b.mValid = true;
    EXPECT_TRUE(a.Matches(b));
    // The last of the sixteen bytes, so a comparison that stopped short would not notice it.
    b.mDigest[15] = 1;
    EXPECT_FALSE(a.Matches(b));
}

} // namespace
