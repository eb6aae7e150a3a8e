// The fixture of the content tools' tests: a temporary working folder holding a copy of the
// fixture level's assets (tests/fixtures/generators), with developer mode on, which the tools
// require.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/foundation/tsettings.h"
#include "tests/support/gamesupport.h"

namespace WispTest {

inline const std::filesystem::path kGeneratorFixture = std::filesystem::path(WISP_FIXTURES_DIR) / "generators";

// A file's bytes, or "<none>" when it cannot be read.
inline std::string BytesOrNone(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return "<none>";
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

class TGeneratorTreeTest : public TGameTest {
protected:
    void SetUp() override
    {
        TGameTest::SetUp();
        std::filesystem::copy(kGeneratorFixture / "assets", mFiles.Root() / "assets",
                              std::filesystem::copy_options::recursive);
        LF50::SetConfigValue(LF50::SettingKeys::kCheatMode, "1");
    }
    void TearDown() override
    {
        LF50::SetConfigValue(LF50::SettingKeys::kCheatMode, "0");
        TGameTest::TearDown();
    }

    // A file below the working folder.
    std::string Read(const std::string& relative) const { return BytesOrNone(mFiles.Root() / relative); }
    // One of the fixture's expected outputs.
    static std::string Golden(const std::string& name) { return BytesOrNone(kGeneratorFixture / "goldens" / name); }
};

} // namespace WispTest
