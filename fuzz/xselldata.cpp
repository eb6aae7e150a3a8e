// Fuzz target: the bytes as the cross-sell page's XML file. A page of entry texts, buttons and
// centre texts in a TrueType face is built for each input over a headless window manager and
// filled from the input (SetupXSell lays every text out); nothing is drawn.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <lua.hpp>

#include "core/foundation/tfileindex.h"
#include "core/foundation/tlog.h"
#include "core/foundation/ttasklist.h"
#include "core/gui/tfontregistry.h"
#include "core/gui/tglyphpages.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/gui/txsellwindow.h"
#include "platform/win32/win32_debugoutput.h"

using namespace LF50;

namespace {

std::string gFace;
TWindowManager* gManager = nullptr;
TScreen* gScreen = nullptr;
lua_State* gLua = nullptr;

// The page: eight entry texts and buttons, the centre texts and the logos.
std::string PageDescription()
{
    std::string page = "MakeDialog{ XSellWindow{ name='xsell'; x=0; y=0; w=800; h=600; config='xsell/fuzz.xml';";
    for (int i = 1; i <= 8; ++i) {
        const std::string n = std::to_string(i);
        page += "Text{ name='descrip" + n + "'; x=0; y=" + std::to_string(i * 40) +
            "; w=400; h=40; font={ 'fonts/face', 20 } },";
        page += "Button{ name='xsellbutton" + n + "'; x=500; y=" + std::to_string(i * 40) + "; w=100; h=40 },";
    }
    return page + "Text{ name='centertext1'; x=0; y=500; w=200; h=20; font={ 'fonts/face', 20 } },"
                  "Text{ name='centertext2'; x=0; y=520; w=200; h=20; font={ 'fonts/face', 20 } },"
                  "Window{ name='gamesite'; x=600; y=500; w=60; h=20 }, Window{ name='sitelogo'; x=10; y=10; "
                  "w=21; h=11 }, Window{ name='makerlogo'; x=700; y=10; w=40; h=40 } } }";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    SetDebugOutputSink([](const char16_t*) { });
    std::ifstream file(std::string(WISP_SAMPLE_FONTS_DIR) + "/default.ttf", std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    gFace = bytes.str();
    if (gFace.empty())
        __builtin_trap(); // the build copies the sample faces; without them nothing is fuzzed
    RegisterMemoryFile("fonts/face.ttf", gFace.data(), gFace.size());
    RegisterMemoryFile("fonts/default.ttf", gFace.data(), gFace.size());

    // The manager and its script live for the whole run; pages and fonts live for one input.
    static auto* tasks = new TTaskList();
    gManager = new TWindowManager();
    TWindowManagerLinks links;
    links.mTaskList = tasks;
    links.mQuit = [] { };
    // No opener runs: each link opens as if the desktop took it.
    links.mShellOpen = [](const TString&) { return true; };
    links.mFrameDelta = [] { return 0.0f; };
    gManager->SetLinks(std::move(links));
    gScreen = new TScreen();
    gManager->SetScreen(gScreen);
    gScreen->SetSize(1024, 768);
    auto* script = new TWindowScript();
    gManager->SetScript(script); // the task list owns it
    gLua = script->GetOwnLuaState();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RegisterMemoryFile("xsell/fuzz.xml", data, size);
    {
        TFontRegistry registry;
        if (luaL_dostring(gLua, PageDescription().c_str()) != 0)
            __builtin_trap();
        auto* page = dynamic_cast<TXSellWindow*>(gScreen->FindByName("xsell"));
        if (page == nullptr)
            __builtin_trap();
        page->SetupXSell();
        gManager->SafeDestroyWindow(page);
        gManager->DestroyPendingWindows();
    }
    ReleaseGlyphPages();
    // The page's Lua garbage goes now: an input that ends with its allocations freed needs no
    // leak scan, which would otherwise run after every input.
    lua_gc(gLua, LUA_GCCOLLECT, 0);
    RegisterMemoryFile("xsell/fuzz.xml", nullptr, 0);
    CloseLogFile();
    return 0;
}
