// The exclusion list as a set of names.
#include "core/foundation/texclusionlist.h"

#include <cstring>
#include <set>

#include "core/foundation/tfilelocks.h"

namespace LF50 {

namespace {

// Keeps the excluded names in one set, built on first use. ParseExclusionList adds to it and
// FileNotExcluded looks names up; both take the exclusion lock first, since this accessor locks
// nothing.
std::set<TString>& Names()
{
    static std::set<TString> names;
    return names;
}

} // namespace

bool ParseExclusionList(const TString& text)
{
    TMutexLock lock(FileSystemLock().mExclusion);
    bool emptied = false;
    const char* cursor = text.CStr();
    const char* separators = " \t\r\n";
    while (*cursor != '\0') {
        cursor += std::strspn(cursor, separators);
        const size_t length = std::strcspn(cursor, separators);
        // Only separators were left at the end of the text.
        if (length == 0)
            break;
        TString token(cursor, length);
        cursor += length;
        if (token == TString("-*")) {
            // Order matters: "a -* b" leaves only b.
            Names().clear();
            emptied = true;
            continue;
        }
        token.Replace("\\", "/", TString::kAll);
        Names().insert(token);
    }
    return emptied;
}

bool FileNotExcluded(const TString& name)
{
    TMutexLock lock(FileSystemLock().mExclusion);
    // An exact match: a name spelled with "\" does not find its stored "/" form.
    return Names().count(name) == 0;
}

} // namespace LF50
