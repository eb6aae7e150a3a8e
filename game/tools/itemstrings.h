// The item string workbooks: rows of item labels and their current texts, written by plain text
// substitution into a template (CreateStrings) or into the hidden-object workbook (UpdateStrings).
// Keys and texts are escaped for XML, so every workbook written loads as a string table.
#pragma once

#include <string>
#include <vector>

class TItemStrings {
public:
    struct TRecord {
        // The item's label, or its scene-qualified key when that key has a text of its own.
        std::string mName;
        // The scene-qualified key of a scene item whose key has no text of its own.
        std::string mSceneKey;
        // The display text; empty when it was too long for a row.
        std::string mText;
        // The text was longer than kMaxTextBytes: mText stands for no text, not an empty one.
        bool mTextCut = false;
    };

    // Texts longer than this get no row.
    static constexpr size_t kMaxTextBytes = 128;

    void Reset();

    // Adds the findable items of one hidden-object item script (any other path is skipped).
    void ScanItemScript(const std::string& path);
    // The same for the script's text.
    void ScanItemScriptText(const std::string& text);
    // Adds a record and, when its text fits, a row. False for a name with "layer", a key already
    // recorded, or a text too long.
    bool AddItemString(const std::string& name, const std::string& scene);
    // Adds the items of level 1's use table, run in the window manager's script.
    void CheckUseTables();
    // Replaces the rows by the items' names ("ispy_" labels), from the records kept.
    void NamesPass();

    // The template with the rows and their count filled in; false when the template has no text.
    bool FillTemplate(const std::string& templateText, std::string& result) const;
    // The workbook with each record's row found (re-keyed to its scene key, its text cell
    // rewritten) or added before the first "</Table>", and the row count raised. A record whose
    // text was cut leaves a found row's text cell as it is, with a log line.
    std::string UpdateWorkbook(std::string workbook) const;

    const std::vector<TRecord>& Records() const { return mRecords; }
    const std::string& Rows() const { return mRows; }
    int RowCount() const { return mRowCount; }

private:
    void AppendRow(const std::string& key, const std::string& text, bool hasText);

    std::vector<TRecord> mRecords;
    std::string mRows;
    int mRowCount = 0;
};

// The row text of a key and a text: style s62 when the label has a text, s63 when not.
std::string ItemStringRow(const std::string& key, const std::string& text, bool hasText);

// The bodies of the Lua commands, each checking developer mode first.
void CreateStringsWorkbooks();
void RunUpdateStrings();
