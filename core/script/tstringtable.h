// TStringTable: the player-visible texts by label, loaded from spreadsheet-XML files (plain or
// "ZXML"-packed) and expanded with up to five arguments and references to other labels.
#pragma once

#include <map>

#include "core/foundation/tstring.h"

namespace LF50 {

class TStringTable {
public:
    // What a failed lookup gives; game code tests for a "#" in the result.
    static constexpr const char* kMissingText = "#####";
    static constexpr int32_t kMaxArguments = 5;

    // Merges the rows of the logical file into the table, a later row of a label replacing the
    // earlier text. False, with the table unchanged, when the file cannot be opened or read, or
    // when its packed form is damaged.
    bool LoadFile(const TString& name);
    // Empties the table, then LoadFile.
    bool Reload(const TString& name);

    // The label's text with "%1%".."%5%" replaced by the arguments and "%label%" by the raw text
    // of that label; kMissingText (logged unless quiet) when the label, an argument or a
    // reference is missing.
    TString GetText(const TString& label, const TString& p1 = TString(), const TString& p2 = TString(),
                    const TString& p3 = TString(), const TString& p4 = TString(), const TString& p5 = TString());
    // The expander behind GetText, with count arguments (at most kMaxArguments are looked at).
    TString Expand(const TString& label, int32_t count, const TString* arguments);

    // While quiet, failed lookups are not logged; answers the previous value so that callers
    // probing several label forms can restore it.
    bool SetQuiet(bool quiet);

private:
    // Appends the expansion of text to result; false when an argument or reference fails.
    bool ExpandInto(const TString& label, const TString& text, int32_t count, const TString* arguments,
                    std::string& result) const;
    bool AppendArgument(const TString& argument, std::string& result) const;
    // The raw text of label, or null.
    const TString* Find(const TString& label) const;

    std::map<TString, TString> mTexts;
    bool mQuiet = false;
};

} // namespace LF50
