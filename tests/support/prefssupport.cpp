// Helpers of the preferences tests.
#include "tests/support/prefssupport.h"

#include <sqlite3.h>

#include <filesystem>

#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"

using namespace LF50;

namespace WispTest {

void TPrefsTest::SetUp()
{
    mTree.MakeFolder("user");
    mTree.MakeFolder("assets");
    mFolder.emplace(mTree.Root());
    TSettingsStore::Instance().Clear();
    SetConfigValue(SettingKeys::kEncryptionKey, kKey);
    Restart();
}

void TPrefsTest::TearDown()
{
    ResetFileLayer();
    TSettingsStore::Instance().Clear();
    mFolder.reset();
}

void TPrefsTest::Restart()
{
    ResetFileLayer();
    const std::string user = mTree.Path("user");
    SetFileFolders(user.c_str(), mTree.Path("common").c_str(), mTree.Path("desktop").c_str(),
                   mTree.Path("temp/").c_str(), mTree.Path("documents").c_str());
}

void TPrefsTest::SetInstallFile(const std::optional<std::string>& text)
{
    if (text)
        mTree.Write("assets/install.txt", *text);
    else
        std::filesystem::remove(mTree.Path("assets/install.txt"));
}

std::string TPrefsTest::Query(const std::string& sql) const
{
    sqlite3* db = nullptr;
    std::string result = "<none>";
    if (sqlite3_open_v2(DatabasePath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        result = std::string("<error: ") + sqlite3_errmsg(db) + ">";
    } else {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            result = std::string("<error: ") + sqlite3_errmsg(db) + ">";
        } else if (const int step = sqlite3_step(statement); step == SQLITE_ROW) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, 0));
            result.assign(bytes != nullptr ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
        } else if (step != SQLITE_DONE) {
            result = std::string("<error: ") + sqlite3_errmsg(db) + ">";
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

} // namespace WispTest
