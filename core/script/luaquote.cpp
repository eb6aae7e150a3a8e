// Quoting engine text as Lua string literals.
#include "core/script/luaquote.h"

namespace LF50 {

std::string QuoteForLua(const TString& text)
{
    std::string quoted = "'";
    const char* bytes = text.CStr();
    for (int32_t i = 0; i < text.ByteLength(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\'' || byte == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(byte);
        } else if (byte < 0x20 || byte == 0x7f) {
            // Three digits always, so a digit that follows is not read into the escape.
            quoted += '\\';
            quoted += static_cast<char>('0' + byte / 100);
            quoted += static_cast<char>('0' + byte / 10 % 10);
            quoted += static_cast<char>('0' + byte % 10);
        } else {
            quoted += static_cast<char>(byte);
        }
    }
    quoted += '\'';
    return quoted;
}

} // namespace LF50
