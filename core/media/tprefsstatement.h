// TPrefsStatement: one prepared statement of the preferences store, finalised with its scope. A
// failed prepare leaves it empty, and every step of an empty statement answers SQLITE_ERROR.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace LF50 {

class TPrefsStatement {
public:
    TPrefsStatement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &mStatement, nullptr) != SQLITE_OK)
            mStatement = nullptr;
    }
    ~TPrefsStatement() { sqlite3_finalize(mStatement); }
    TPrefsStatement(const TPrefsStatement&) = delete;
    TPrefsStatement& operator=(const TPrefsStatement&) = delete;

    TPrefsStatement& Bind(int index, int64_t value)
    {
        sqlite3_bind_int64(mStatement, index, value);
        return *this;
    }
    TPrefsStatement& Bind(int index, std::string_view text)
    {
        sqlite3_bind_text(mStatement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    TPrefsStatement& BindBlob(int index, const std::vector<uint8_t>& bytes)
    {
        // A zero-length blob must still be a blob, not NULL.
        sqlite3_bind_blob(mStatement, index, bytes.empty() ? "" : static_cast<const void*>(bytes.data()),
                          static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    int Step() { return mStatement != nullptr ? sqlite3_step(mStatement) : SQLITE_ERROR; }
    int64_t Int(int column) const { return sqlite3_column_int64(mStatement, column); }
    std::vector<uint8_t> Blob(int column) const
    {
        const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(mStatement, column));
        const int size = sqlite3_column_bytes(mStatement, column);
        return data != nullptr ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
    }
    // The text of a column, empty when it is NULL.
    std::string_view Text(int column) const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mStatement, column));
        return text != nullptr ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(mStatement, column)))
                               : std::string_view();
    }

private:
    sqlite3_stmt* mStatement = nullptr;
};

} // namespace LF50
