// TMessage: the message record between windows and scripts, and its Lua form.
#pragma once

#include <cstdint>
#include <utility>

#include <lua.hpp>

#include "core/foundation/tstring.h"
#include "core/foundation/ttypeprotocol.h"

namespace LF50 {

class TWindow;

// {type, name, target window}. Engine code owns a message until it is pushed into Lua, which
// then owns it and deletes it when the message userdata is collected.
class TMessage : public TTypedObject {
public:
    // Message types; the GUI Lua library defines the same names as globals.
    enum : int32_t {
        kGeneric = 0,            // a generic message
        kCloseWindow = 1,        // close the window whose id is the name
        kDefaultAction = 2,      // the default window action
        kButtonPress = 3,        // a button was pressed
        kPressAnyKey = 4,        // an "any key" was pressed
        kQuitNow = 5,            // end the application at once
        kModalClosed = 6,        // a modal window was closed
        kTextEditChanged = 7,    // text typed into or removed from a text edit field
        kCommandOnly = 8,        // an empty message carrying a command to the script
        kSliderValChanged = 9,   // a slider value changed
        kSliderMouseUp = 10,     // the mouse was released on a slider
        kSliderPageUp = 11,      // a click above a slider handle
        kSliderPageDown = 12,    // a click below a slider handle
        kLowMemoryWarning = 13,  // low memory warning
        kUserMessageBase = 1000, // first value of the game's own message types
    };

    // target may be null; the message does not own it.
    TMessage(int32_t type, TString name, TWindow* target);
    ~TMessage() override = default;

    // A new message of type 0 with an empty name and no target; its address is the class id.
    static TMessage* Create();

    LF50_CLASS_PROTOCOL

    int32_t GetType() const { return mType; }
    const TString& GetName() const { return mName; }
    TWindow* GetTarget() const { return mTarget; }
    void SetType(int32_t type) { mType = type; }
    void SetName(TString name) { mName = std::move(name); }
    void SetTarget(TWindow* target) { mTarget = target; }

private:
    int32_t mType;
    TString mName;
    TWindow* mTarget;
};

// The registry name of the message userdata's metatable.
inline constexpr const char* kMessageMetatableName = "cvMessageMetatable";

// Creates (or completes) the registry metatable "cvMessageMetatable": `__index` answers "type"
// with the message type and "name" with its name, any other key nil; `__gc` deletes the
// message. Leaves the stack unchanged.
void RegisterMessageMetatable(lua_State* L);

// Pushes a new message userdata for message; Lua owns the message from then on. The metatable
// is registered first when the state has none yet, so the collector always deletes the
// message. A null message pushes nil.
void PushMessage(lua_State* L, TMessage* message);

// The message held by the message userdata at index; null for any other value (also for a
// userdata whose message its `__gc` has already deleted).
TMessage* LuaToMessage(lua_State* L, int index);

} // namespace LF50
