// Fuzz target: a string-table file's bytes, packed or plain, through the unpacker and the row
// scan; each row's label and text must be whole text the table can hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/script/stringtablefile.h"

using namespace LF50;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string text;
    if (bytes.substr(0, kPackedMagic.size()) == kPackedMagic) {
        if (!UnpackStringTable(bytes, "fuzz", text))
            return 0;
    } else {
        text.assign(bytes);
    }
    for (const TStringRow& row : ScanStringTableRows(text, "fuzz")) {
        (void)row.first.Length();
        (void)row.second.Length();
    }
    return 0;
}
