// Animation-action fixtures.
#include "tests/support/anisupport.h"

#include <cstring>

#include <lua.hpp>

using namespace LF50;

namespace WispTest {

namespace {

// Lets the animation-action tests run Lua against a real window script and be called back from it.
// Set-up creates the script, gives it to the window manager and registers a Lua function that runs
// whatever C++ function the static holder here contains. Running text, reading a global and
// fetching a table all use that same script. The record builder stands apart and only collects
// expected bytes.
std::function<void()>& LuaHook()
{
    static std::function<void()> hook;
    return hook;
}

int RunLuaHook(lua_State* /*L*/)
{
    // With no hook set the Lua function does nothing; the 0 returned tells Lua that there are no
    // results.
    if (LuaHook())
        LuaHook()();
    return 0;
}

} // namespace

void TAniFixture::SetUp()
{
    TGuiTest::SetUp();
    mScript = new TWindowScript();
    mManager->SetScript(mScript);
    // The function is registered in this script's own Lua state, so each new script needs it
    // again.
    lua_register(mScript->GetLuaState(), "TestHook", &RunLuaHook);
}

void TAniFixture::TearDown()
{
    // The hook is static and outlives the fixture, so it is cleared before anything its captures
    // may refer to goes away.
    SetLuaHook(nullptr);
    // The script is a task of the fixture's task list, which deletes it.
    TGuiTest::TearDown();
    mScript = nullptr;
}

TWindow* TAniFixture::Plain(const char* name, int32_t x, int32_t y, TWindow* parent)
{
    auto* window = new TWindow();
    window->SetName(name);
    (parent != nullptr ? parent : mScreen)->AddChild(window, false);
    window->SetPosition(x, y);
    window->SetSize(10, 10);
    window->ModifyFlags(TWindow::kFlagVisible | TWindow::kFlagEnabled, true);
    return window;
}

void TAniFixture::DestroyPlain(TWindow* window)
{
    delete window;
}

std::unique_ptr<TLuaTable> TAniFixture::Table(const std::string& expression)
{
    // The handle is fetched by name, so the value is first stored in a global, which every call
    // reuses.
    Run("AniFixtureValue_ = " + expression);
    return mScript->GetGlobalTable("AniFixtureValue_");
}

void TAniFixture::Run(const std::string& lua)
{
    mScript->DoLuaString(TString::FromView(lua));
}

double TAniFixture::Global(const char* name)
{
    return mScript->GetGlobalNumber(name);
}

void TAniFixture::SetLuaHook(std::function<void()> hook)
{
    LuaHook() = std::move(hook);
}

TRecordBytes& TRecordBytes::Int(int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    // Shifting puts the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03
    // 02 01.
    for (int i = 0; i < 4; ++i)
        mBytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return *this;
}

TRecordBytes& TRecordBytes::Float(float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    return Int(bits);
}

TRecordBytes& TRecordBytes::Byte(uint8_t value)
{
    mBytes.push_back(value);
    return *this;
}

TRecordBytes& TRecordBytes::Str(const std::string& text)
{
    Int(static_cast<int32_t>(text.size()));
    mBytes.insert(mBytes.end(), text.begin(), text.end());
    return *this;
}

TRecordBytes& TRecordBytes::Id(const WindowId& id)
{
    // An id takes 17 bytes: the 16 of the digest, then 1 or 0 for its validity.
    mBytes.insert(mBytes.end(), id.mDigest, id.mDigest + 16);
    return Byte(id.mValid ? 1 : 0);
}

} // namespace WispTest
