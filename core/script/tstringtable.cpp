// TStringTable: loading the files and expanding the texts.
#include "core/script/tstringtable.h"

#include <algorithm>
#include <string>

#include "core/foundation/tlog.h"
#include "core/foundation/tsettings.h"
#include "core/script/stringtablefile.h"

namespace LF50 {

namespace {

// The "stringtest" switch, decided once per process on the first text found: testers then see
// every text the player would read as x's, and any text that never came from a table stands out.
bool StringTestOn()
{
    static const bool on = GetConfigBool(SettingKeys::kStringTest);
    return on;
}

// Every code point but the space becomes "x".
std::string Crossed(const std::string& text)
{
    std::string crossed;
    crossed.reserve(text.size());
    for (const char c : text) {
        if (c == ' ')
            crossed += ' ';
        else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            crossed += 'x';
    }
    return crossed;
}

bool IsArgumentNumber(std::string_view token)
{
    for (const char c : token) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace

bool TStringTable::LoadFile(const TString& name)
{
    std::string text;
    switch (ReadStringTableText(name, text)) {
    case TStringFileResult::kOk:
        break;
    case TStringFileResult::kNotFound:
        LogLine(TString::Format("[TStringTable::LoadFile] %s: not found", name));
        return false;
    default:
        return false;
    }
    for (auto& [label, value] : ScanStringTableRows(text, name))
        mTexts[label] = std::move(value);
    return true;
}

bool TStringTable::Reload(const TString& name)
{
    mTexts.clear();
    return LoadFile(name);
}

TString TStringTable::GetText(const TString& label, const TString& p1, const TString& p2, const TString& p3,
                              const TString& p4, const TString& p5)
{
    const TString arguments[kMaxArguments] = {p1, p2, p3, p4, p5};
    return Expand(label, kMaxArguments, arguments);
}

TString TStringTable::Expand(const TString& label, int32_t count, const TString* arguments)
{
    std::string result;
    const TString* text = Find(label);
    if (text != nullptr && ExpandInto(label, *text, std::min(count, kMaxArguments), arguments, result)) {
        if (StringTestOn())
            result = Crossed(result);
        return TString(result.data(), result.size());
    }
    if (!mQuiet)
        LogLine(TString(" ##### : Missing string for label '") + label + "'");
    return kMissingText;
}

bool TStringTable::ExpandInto(const TString& label, const TString& text, int32_t count, const TString* arguments,
                              std::string& result) const
{
    const std::string_view source = text.View();
    size_t at = 0;
    while (at < source.size()) {
        const size_t percent = source.find('%', at);
        result.append(source.substr(at, percent == std::string_view::npos ? std::string_view::npos : percent - at));
        if (percent == std::string_view::npos)
            break;
        const size_t close = source.find('%', percent + 1);
        if (close == std::string_view::npos) {
            // A lone "%" stays as it is and the text after it is read as text.
            LogLine(TString("Non-matched percent (%) escape found in string ") + label + ", '" + text + "'");
            result += '%';
            at = percent + 1;
            continue;
        }
        const std::string_view token = source.substr(percent + 1, close - percent - 1);
        at = close + 1;
        if (token.empty()) {
            result += '%';
        } else if (IsArgumentNumber(token)) {
            // Leading zeros count for nothing; a value past the arguments stops growing, so a
            // long digit run cannot overflow.
            int32_t number = 0;
            for (const char digit : token) {
                if (number <= kMaxArguments)
                    number = number * 10 + (digit - '0');
            }
            if (number < 1 || number > count || !AppendArgument(arguments[number - 1], result))
                return false;
        } else {
            const TString* referenced = Find(TString(token.data(), token.size()));
            if (referenced == nullptr)
                return false;
            result.append(referenced->View());
        }
    }
    return true;
}

bool TStringTable::AppendArgument(const TString& argument, std::string& result) const
{
    const std::string_view value = argument.View();
    if (value.empty() || value.front() != '%') {
        result.append(value);
        return true;
    }
    if (value.size() == 2) {
        if (value[1] != '%')
            return false;
        result += '%';
        return true;
    }
    if (value.back() != '%')
        return false;
    // "%name%" stands for the raw text of that label ("%" alone names the empty label).
    const std::string_view name = value.size() > 1 ? value.substr(1, value.size() - 2) : std::string_view();
    const TString* referenced = Find(TString(name.data(), name.size()));
    if (referenced == nullptr)
        return false;
    result.append(referenced->View());
    return true;
}

const TString* TStringTable::Find(const TString& label) const
{
    const auto found = mTexts.find(label);
    return found != mTexts.end() ? &found->second : nullptr;
}

bool TStringTable::SetQuiet(bool quiet)
{
    const bool previous = mQuiet;
    mQuiet = quiet;
    return previous;
}

} // namespace LF50
