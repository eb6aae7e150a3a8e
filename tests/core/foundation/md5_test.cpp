// MD5 against the RFC 1321 test suite, split updates, the null digest of an unfinished
// context and a second MD5Final.
#include <gtest/gtest.h>

#include <string>

#include "core/foundation/tmd5.h"

using namespace LF50;

namespace {

struct TVector {
    const char* mInput;
    const char* mDigest;
};

const TVector kRfcSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(MD5Test, MatchesTheRfc1321Suite)
{
    for (const TVector& v : kRfcSuite) {
        EXPECT_STREQ(MD5HexDigest(MD5OfText(v.mInput)).CStr(), v.mDigest) << '"' << v.mInput << '"';
        // The same bytes fed one at a time cross every block boundary.
        TMD5Context context;
        MD5Init(context);
        for (const char* c = v.mInput; *c; ++c)
            MD5Update(context, c, 1);
        MD5Final(context);
        EXPECT_STREQ(MD5HexDigest(context).CStr(), v.mDigest) << '"' << v.mInput << '"';
    }
    EXPECT_STREQ(MD5HexDigest(MD5OfText(TString())).CStr(), kRfcSuite[0].mDigest) << "the null text";
}

TEST(MD5Test, PaddingAroundTheLengthField)
{
    // 55, 56 and 64 bytes put the bit count in the same block, force a second one, and fill
    // exactly one block.
    const struct {
        size_t mLength;
        const char* mDigest;
    } cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"},
        {56, "3b0c8ac703f828b04c6c197006d17218"},
        {64, "014842d480b571495a4a0363793f7367"},
    };
    for (const auto& c : cases) {
        const std::string bytes(c.mLength, 'a');
        EXPECT_STREQ(MD5HexDigest(MD5OfBytes(bytes.data(), bytes.size())).CStr(), c.mDigest) << c.mLength;
    }
}

TEST(MD5Test, AnUnfinishedContextHasNoDigest)
{
    TMD5Context context;
    MD5Init(context);
    MD5Update(context, "abc", 3);
    EXPECT_TRUE(MD5HexDigest(context).IsEmpty());
    EXPECT_FALSE(MD5DigestRecord(context).mValid);
}

TEST(MD5Test, ASecondFinalKeepsTheDigest)
{
    TMD5Context context = MD5OfText("abc");
    MD5Final(context);
    EXPECT_STREQ(MD5HexDigest(context).CStr(), "900150983cd24fb0d6963f7d28e17f72");

    const TMD5Digest record = MD5DigestRecord(TString("abc"));
    EXPECT_TRUE(record.mValid);
    EXPECT_EQ(record.mBytes[0], 0x90);
    EXPECT_EQ(record.mBytes[15], 0x72);
}

} // namespace
