// The program's version block, the empty registry and the UTF-16 conversions.
#include "tests/support/win32support.h"

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/win32/win32_text.h"

using namespace WispTest;

namespace {

// Runs three small parts of the Win32 layer the way a Windows program calls them: version
// resources, registry calls and text conversion. The version test finds the running executable
// through /proc, asks how large its version block is, loads the block into a buffer of that size
// and looks up strings in it. The registry and conversion tests use no state of the others, so the
// tests may run in any order.
std::u16string ProgramPath()
{
    return Utf8ToUtf16(std::filesystem::read_symlink("/proc/self/exe").string());
}

std::u16string QueryVersion(const std::vector<unsigned char>& block, const char16_t* name)
{
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), name, &value, &length))
        return u"<none>";
    EXPECT_GT(length, 0u);
    // The reported length counts the terminating zero, so one unit is taken off to leave the text
    // alone.
    return std::u16string(static_cast<const char16_t*>(value), length - 1);
}

TEST(VersionInfoTest, TheRunningProgramCarriesTheBuildsNameAndVersion)
{
    const std::u16string path = ProgramPath();
    // Starts at a value other than 0, so that the check below proves the call wrote to it.
    DWORD handle = 99;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    std::vector<unsigned char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    EXPECT_EQ(QueryVersion(block, u"\\StringFileInfo\\040904b0\\ProductName"), Utf8ToUtf16(WISP_PRODUCT_NAME));
    EXPECT_EQ(QueryVersion(block, u"\\StringFileInfo\\040904b0\\ProductVersion"), Utf8ToUtf16(WISP_PRODUCT_VERSION));
    EXPECT_EQ(QueryVersion(block, u"\\StringFileInfo\\040904b0\\CompanyName"), u"<none>");
    // A buffer size one byte below the reported one must make the call fail.
    EXPECT_FALSE(GetFileVersionInfoW(path.c_str(), 0, size - 1, block.data()));

    EXPECT_EQ(GetFileVersionInfoSizeW(u"/etc/hostname", &handle), 0u);
    EXPECT_EQ(GetFileVersionInfoSizeW(nullptr, &handle), 0u);
}

TEST(RegistryTest, NoKeyCanBeOpenedSoTheScreenSaverCannotBeInstalled)
{
    // Starts non-null to show that a failed open clears the key.
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", &key), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(key, nullptr);
    EXPECT_NE(RegSetValueExW(key, u"ScreenSaveActive", 0, REG_SZ, nullptr, 0), static_cast<LONG>(ERROR_SUCCESS));
}

TEST(WideTextTest, ConversionsKeepTextAndReplaceWhatIsMalformed)
{
    struct TCase {
        std::string mUtf8;
        std::u16string mUtf16;
    };
    const TCase roundTrips[] = {
        {"", u""},
        {"plain", u"plain"},
        {"\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
    };
    for (const TCase& c : roundTrips) {
        EXPECT_EQ(Utf8ToUtf16(c.mUtf8), c.mUtf16);
        EXPECT_EQ(Utf16ToUtf8(c.mUtf16), c.mUtf8);
    }
    // Each byte of a broken sequence gives its own U+FFFD: E2 82 gives two, F4 90 80 80 gives
    // four.
    const TCase malformedUtf8[] = {
        {"a\x80" "b", u"a\uFFFD" "b"},         // stray continuation byte
        {"\xC0\xAF", u"\uFFFD\uFFFD"},          // overlong form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // encoded surrogate
        {"\xE2\x82", u"\uFFFD\uFFFD"},           // cut short at the end
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
    };
    for (const TCase& c : malformedUtf8)
        EXPECT_EQ(Utf8ToUtf16(c.mUtf8), c.mUtf16);
    // A high surrogate without its low half becomes one U+FFFD, and the x after it is kept.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD83D') + u"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xDE00')), "\xEF\xBF\xBD");
    EXPECT_EQ(WideLength(u"abc"), 3u);
    EXPECT_EQ(WideLength(nullptr), 0u);
}

} // namespace
