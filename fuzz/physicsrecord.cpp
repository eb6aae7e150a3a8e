// Fuzz target: the bytes are read as a physics field's record into a field built once from a
// description (named and unnamed bodies and fixtures, a chain with its twin, attachments to two
// scene items), after the field was put back to its built state. Box2D asserts on values it
// cannot take, so nothing the reader lets through may reach it unchecked; after a load the field
// steps, and its own record must load again. With WISP_FUZZ_FLAVOUR=saver the field is the
// screen saver's: its record has no window part, and it steps by its own timer too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <lua.hpp>

#include "core/foundation/tlog.h"
#include "core/gui/twindowstyle.h"
#include "core/script/tluatable.h"
#include "fuzz/fuzzflavour.h"
#include "fuzz/fuzzwindowtree.h"
#include "game/base/tbuffer.h"
#include "game/core/tgame.h"
#include "game/minigames/tphysicsfield.h"
#include "game/scene/tgameitem.h"
#include "platform/win32/win32_debugoutput.h"

using namespace LF50;

namespace {

constexpr const char* kFieldDescription = R"(return { name = 'field', world = { gravity = {y = 500}, bodies = {
    { name = 'floor', position = {x = 300, y = 400},
      fixtures = { {name = 'top', shape = {type = 2, hx = 200, hy = 10}, filter = {categoryBits = 2}},
                   {shape = {type = 3, {x = -100, y = -50}, {x = 0, y = -60}, {x = 100, y = -50}}} } },
    { name = 'ball', type = 2, position = {x = 100, y = 200},
      shapes = { {type = 0, radius = 10}, {type = 0, radius = 4, name = 'core'} },
      attachedEntities = { {name = 'pebble', offset = {x = 3, y = -4}} } },
    { type = 2, position = {x = 200, y = 100}, shapes = { {type = 2, hx = 8, hy = 8} },
      attachedEntities = { {name = 'leaf'} } } } } })";

// Kept for the run, as the field's description handle is: an input that keeps memory is then a
// leak libFuzzer reports.
lua_State* gFuzzRecordState = nullptr;
TPhysicsField* gFuzzField = nullptr;
TBuffer* gFuzzBuilt = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    SetDebugOutputSink([](const char16_t*) { });
    InstallFuzzFlavour();
    TScreen* screen = MakeFuzzScreen();
    auto* game = AddFuzzWindow<TGame>(screen, "GameField");
    AddFuzzWindow<TGameItem>(game, "pebble");
    AddFuzzWindow<TGameItem>(game, "leaf");
    gFuzzRecordState = luaL_newstate();
    luaL_dostring(gFuzzRecordState, kFieldDescription);
    {
        TLuaTable description(gFuzzRecordState);
        TWindowStyle style(&description);
        gFuzzField = AddFuzzWindow<TPhysicsField>(game, "field");
        gFuzzField->PostChildrenInit(style);
    }
    gFuzzBuilt = new TBuffer();
    gFuzzField->Serialize(*gFuzzBuilt);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TBuffer built;
    built.Assign(gFuzzBuilt->GetData(), gFuzzBuilt->GetSize());
    if (!gFuzzField->Deserialize(built))
        abort();
    TBuffer input;
    input.Assign(data, static_cast<int32_t>(size));
    gFuzzField->Deserialize(input);
    gFuzzField->Advance(3.0f * TPhysicsField::kStep);
    TBuffer written;
    gFuzzField->Serialize(written);
    TBuffer again;
    again.Assign(written.GetData(), written.GetSize());
    if (!gFuzzField->Deserialize(again))
        abort();
    CloseLogFile();
    return 0;
}
