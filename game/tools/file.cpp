// Plain files of the working folder for the content generators.
#include "game/tools/file.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string>

#include "platform/win32/win32_file.h"

namespace {

// The stream's file size, or -1 when the system cannot tell.
long StreamSize(FILE* stream)
{
    struct stat status {};
    if (::fstat(::fileno(stream), &status) != 0)
        return -1;
    return static_cast<long>(status.st_size);
}

// Anything that is not a folder passes, and links are followed to what they point at.
bool IsRegularFile(const char* path)
{
    struct stat status {};
    return ::stat(path, &status) == 0 && !S_ISDIR(status.st_mode);
}

} // namespace

uint32_t File::Read(void* buffer, uint32_t count)
{
    if (mStream == nullptr)
        return 0;
    if ((mFlags & kSkipReads) != 0 || buffer == nullptr) {
        // Seeking past the end is no error for fseek, so the position answered can lie beyond the
        // file's size.
        if (std::fseek(mStream, static_cast<long>(count), SEEK_CUR) != 0)
            return static_cast<uint32_t>(-1);
        return static_cast<uint32_t>(std::ftell(mStream));
    }
    return static_cast<uint32_t>(std::fread(buffer, 1, count, mStream));
}

uint32_t File::Write(const void* buffer, uint32_t count)
{
    if (mStream == nullptr || buffer == nullptr)
        return 0;
    return static_cast<uint32_t>(std::fwrite(buffer, 1, count, mStream));
}

uint32_t File::ReadString(char* buffer, size_t capacity)
{
    if (buffer == nullptr || capacity == 0 || mStream == nullptr)
        return 0;
    // Set before anything is read, so a file that ends within the length still leaves an empty
    // text.
    buffer[0] = '\0';
    std::array<unsigned char, 4> bytes{};
    const size_t lengthBytes = std::fread(bytes.data(), 1, bytes.size(), mStream);
    if (lengthBytes != bytes.size())
        return static_cast<uint32_t>(lengthBytes);
    // Lowest byte first: 05 01 00 00 is 5 + 256 = 261. The top byte is made unsigned before its
    // shift because it could otherwise reach the sign bit of an int.
    const uint32_t length = bytes[0] | (bytes[1] << 8) | (bytes[2] << 8 * 2) | (static_cast<uint32_t>(bytes[3]) << 8 * 3);
    // Room for the text's bytes; a cut text keeps the last byte for its NUL.
    const size_t kept = length <= capacity ? length : capacity - 1;
    // With capacity 8, a length of 6 is read whole, while a length of 20 reads 7 bytes and leaves
    // the eighth for the NUL.
    const size_t read = std::fread(buffer, 1, kept, mStream);
    // Always a terminated text, also from bytes that did not carry their NUL.
    buffer[std::min(read, capacity - 1)] = '\0';
    // Fewer bytes than asked for means the data ended, so there is no rest to skip.
    if (read < kept)
        return static_cast<uint32_t>(lengthBytes + read);
    // The rest of a longer text is skipped, no further than the file's end.
    size_t skipped = 0;
    if (length > kept) {
        const long here = std::ftell(mStream);
        const long size = StreamSize(mStream);
        const long rest = static_cast<long>(length - kept);
        // The seek alone would run past the end, so the step is cut to what the file holds. For
        // length 20 with 7 bytes kept, 13 remain; if the file has only 5 more, 5 are skipped and
        // the answer is 4 + 7 + 5 = 16. An unknown position or size skips nothing.
        const long step = here >= 0 && size >= here ? std::min(rest, size - here) : 0;
        if (step > 0 && std::fseek(mStream, step, SEEK_CUR) == 0)
            skipped = static_cast<size_t>(step);
    }
    return static_cast<uint32_t>(lengthBytes + read + skipped);
}

uint32_t File::WriteString(const char* text)
{
    if (text == nullptr)
        text = "";
    // The NUL is counted: "abc" has length 4 and takes 8 bytes in the file. A null text is stored
    // like an empty one, with length 1.
    const uint32_t length = static_cast<uint32_t>(std::char_traits<char>::length(text)) + 1;
    // Splitting by shifts fixes the byte order in the file whatever the machine's own order is.
    const std::array<unsigned char, 4> bytes = {static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
                                                static_cast<unsigned char>(length >> 8 * 2),
                                                static_cast<unsigned char>(length >> 8 * 3)};
    return Write(bytes.data(), 4) + Write(text, length);
}

bool File::Exists(const char* path)
{
    FILE* stream = OpenFileStream(path, "rb");
    if (stream == nullptr)
        return false;
    std::fclose(stream);
    // Opening shows that the path is readable, but some systems also open a folder for reading,
    // hence the second test.
    return IsRegularFile(path);
}

uint64_t FileSize(const char* path)
{
    FILE* stream = OpenFileStream(path, "rb");
    if (stream == nullptr)
        return 0;
    const long size = IsRegularFile(path) ? StreamSize(stream) : 0;
    std::fclose(stream);
    // A failed size query (-1) also becomes 0, so callers cannot tell an empty file from one that
    // is missing or unreadable.
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

bool IsDirectory(const char* path)
{
    struct stat status {};
    return path != nullptr && ::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}
