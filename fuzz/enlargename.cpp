// Fuzz target: bytes as an item's OnLocate and OnClick texts, read by the hint search for the
// close-up they open. The name must lie inside the text, after "Show_Enlarge(" and between two
// quotes, with no quote inside it; a text without the call names nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/core/hintsearch.h"

namespace {

void CheckEnlargeName(std::string_view text)
{
    std::string_view name;
    if (!FindEnlargeName(text, name))
        return;
    const size_t call = text.find("Show_Enlarge");
    if (call == std::string_view::npos || name.data() < text.data() ||
        name.data() + name.size() >= text.data() + text.size())
        std::abort();
    const size_t at = static_cast<size_t>(name.data() - text.data());
    const char before = text[at - 1];
    const char after = text[at + name.size()];
    if (at <= call || (before != '\'' && before != '"') || (after != '\'' && after != '"') ||
        name.find_first_of("'\"") != std::string_view::npos ||
        text.substr(call, at - call).find('(') == std::string_view::npos)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The first NUL, when there is one, splits the input into the OnLocate and OnClick texts.
    const size_t split = bytes.find('\0');
    CheckEnlargeName(bytes.substr(0, split));
    if (split != std::string_view::npos)
        CheckEnlargeName(bytes.substr(split + 1));
    return 0;
}
