// Helpers of the preferences tests: a user folder and an assets folder in a temporary tree
// (the tree is the current folder, so "install.txt" is read from its assets folder), the
// settings the database reads, and a second SQLite connection that sees only what was
// committed.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/filesupport.h"

namespace WispTest {

class TPrefsTest : public ::testing::Test {
protected:
    static constexpr const char* kKey = "lanternsWISP";

    void SetUp() override;
    void TearDown() override;

    // Forgets the file layer's cached answers, as a new start of the program would.
    void Restart();
    // Writes "install.txt" with text, or removes it.
    void SetInstallFile(const std::optional<std::string>& text);
    std::string DatabasePath() const { return mTree.Path("user/prefsdb2.dat"); }
    // The first column of the first row of sql run on its own connection to the database file
    // (which rolls back a killed writer's transaction, as any opener does); "<none>" when there
    // is no row, "<error: ...>" when it fails.
    std::string Query(const std::string& sql) const;

    TTempTree mTree;

private:
    std::optional<TCurrentFolder> mFolder;
};

} // namespace WispTest
