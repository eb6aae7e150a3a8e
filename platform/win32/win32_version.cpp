// The version block of the running program, built from the build's product name and version.
// Layout: the tag "WVIB", the total size (uint32), then the product name and the product
// version as NUL-terminated UTF-16 texts.
#include "platform/win32/win32_version.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win32/win32_error.h"
#include "platform/win32/win32_text.h"

namespace {

// Builds a small version block in memory and reads single texts back out of it. Callers ask for
// the size, pass a buffer of at least that size to be filled, then query the filled buffer by
// name. The texts are built anew for each call from the shared product name, so a name set between
// the first two calls can change the size; the copy then fails if the buffer has become too short.
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr char kTag[4] = {'W', 'V', 'I', 'B'};
constexpr std::size_t kHeaderBytes = 8;

std::string& ProductName()
{
    static std::string name = WISP_PRODUCT_NAME;
    return name;
}

std::u16string Block()
{
    // The order here fixes the indices that VerQueryValueW looks for: name 0, version 1. A name
    // "AB" and a version "1.0" give 3 + 4 = 7 units, so the block takes 8 + 14 = 22 bytes.
    std::u16string texts = Utf8ToUtf16(ProductName());
    texts.push_back(u'\0');
    texts += Utf8ToUtf16(WISP_PRODUCT_VERSION);
    texts.push_back(u'\0');
    return texts;
}

bool IsRunningProgram(LPCWSTR fileName)
{
    if (!fileName || !fileName[0])
        return false;
    std::error_code error;
    const std::filesystem::path path(Utf16ToUtf8(std::u16string_view(fileName, WideLength(fileName))));
    // Compares the files themselves, not their spelling, so a relative path or a symbolic link to
    // the executable matches too. A missing file sets error and counts as no match.
    return std::filesystem::equivalent(path, "/proc/self/exe", error) && !error;
}

bool SameName(LPCWSTR a, std::u16string_view b)
{
    const std::size_t length = WideLength(a);
    if (length != b.size())
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

} // namespace

void SetProgramProductName(const char* name)
{
    ProductName() = name != nullptr && name[0] != '\0' ? name : WISP_PRODUCT_NAME;
}

DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, DWORD* handle)
{
    if (handle)
        *handle = 0;
    if (!IsRunningProgram(fileName)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    return static_cast<DWORD>(kHeaderBytes + Block().size() * sizeof(char16_t));
}

BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD length, LPVOID data)
{
    if (!data || !IsRunningProgram(fileName)) {
        SetLastError(data ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::u16string texts = Block();
    const auto total = static_cast<std::uint32_t>(kHeaderBytes + texts.size() * sizeof(char16_t));
    if (length < total) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* bytes = static_cast<unsigned char*>(data);
    std::memcpy(bytes, kTag, sizeof(kTag));
    std::memcpy(bytes + 4, &total, sizeof(total));
    std::memcpy(bytes + kHeaderBytes, texts.data(), texts.size() * sizeof(char16_t));
    return TRUE;
}

BOOL VerQueryValueW(const void* block, LPCWSTR subBlock, LPVOID* value, UINT* length)
{
    if (!block || !subBlock || !value || !length)
        return FALSE;
    const auto* bytes = static_cast<const unsigned char*>(block);
    std::uint32_t total = 0;
    std::memcpy(&total, bytes + 4, sizeof(total));
    // The lower bound is tested before the subtraction, which would otherwise wrap around for a
    // size below 8.
    if (std::memcmp(bytes, kTag, sizeof(kTag)) != 0 || total < kHeaderBytes || (total - kHeaderBytes) % 2 != 0)
        return FALSE;
    int wanted = -1;
    if (SameName(subBlock, u"\\StringFileInfo\\040904b0\\ProductName"))
        wanted = 0;
    else if (SameName(subBlock, u"\\StringFileInfo\\040904b0\\ProductVersion"))
        wanted = 1;
    if (wanted < 0)
        return FALSE;
    // Walk the NUL-terminated texts without passing the recorded size.
    auto* texts = reinterpret_cast<const char16_t*>(bytes + kHeaderBytes);
    const std::size_t units = (total - kHeaderBytes) / 2;
    std::size_t start = 0;
    for (int index = 0; start < units; ++index) {
        std::size_t end = start;
        while (end < units && texts[end] != 0)
            ++end;
        if (end == units)
            return FALSE;
        // With "AB" and "1.0", index 1 starts at unit 3 and ends at 6, so the length is 4. The
        // pointer leads into the caller's block and lasts only as long as that does.
        if (index == wanted) {
            *value = const_cast<char16_t*>(texts + start);
            *length = static_cast<UINT>(end - start + 1);
            return TRUE;
        }
        start = end + 1;
    }
    return FALSE;
}
