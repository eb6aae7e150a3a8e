// TWindowScript: the GUI script host that carries the GUI Lua API and the GUI library.
// Placeholder until the window script is built: it runs no Lua, and says so in the log. It
// keeps what the window manager hands it (the window-type registry, the parent stack, the
// functions meant for Lua) so that the calls stand in their final form; messages handed to it
// are dropped with a log line.
#pragma once

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "core/foundation/tlog.h"
#include "core/foundation/tstring.h"
#include "core/foundation/ttask.h"
#include "core/script/tmessage.h"

namespace LF50 {

class TLuaFunction;
class TWindow;

// Makes a new window of one type.
using TWindowCreator = TWindow* (*)();

class TWindowScript : public TAnimTask {
public:
    TWindowScript() { LogLine("[TWindowScript] Not built yet: no GUI Lua API, no GUI library."); }

    // Idle: nothing to resume.
    bool Animate() override { return true; }

    // Marks that the string tables loaded, so the GUI library may look labels up.
    void SetStringTableLoaded(bool loaded) { mStringTableLoaded = loaded; }
    bool IsStringTableLoaded() const { return mStringTableLoaded; }
    // Whether text windows look their labels up in the string tables; answers the previous value.
    bool SetLabelTranslation(bool on) { return std::exchange(mTranslateLabels, on); }
    bool IsLabelTranslation() const { return mTranslateLabels; }
    // Runs Lua text; false: nothing was run.
    bool DoLuaString(const TString& /*text*/) { return false; }

    // The window-type registry.
    void RegisterWindowType(const TString& name, TWindowCreator creator) { mWindowTypes[name] = creator; }
    TWindowCreator FindWindowType(const TString& name) const
    {
        const auto found = mWindowTypes.find(name);
        return found != mWindowTypes.end() ? found->second : nullptr;
    }

    // The windows new Lua windows attach to (the last entry).
    std::vector<TWindow*>& GetParentStack() { return mParents; }

    // Takes the message (and the command) for the GUI library's message loop.
    void PostMessage(TMessage* message, TLuaFunction* /*command*/)
    {
        LogLine(TString::Format("[TWindowScript::PostMessage] Not built yet: message type %d \"%s\" dropped.",
                                message->GetType(), message->GetName()));
        delete message;
    }
    // Resumes the script once.
    void Resume(int32_t /*nargs*/) { }

    // Defines a Lua global function of one boolean argument.
    void DefineBoolFunction(const TString& name, std::function<void(bool)> function)
    {
        mBoolFunctions[name] = std::move(function);
    }
    // Calls such a function as Lua would; false when none has that name.
    bool CallBoolFunction(const TString& name, bool value) const
    {
        const auto found = mBoolFunctions.find(name);
        if (found == mBoolFunctions.end())
            return false;
        found->second(value);
        return true;
    }

private:
    bool mStringTableLoaded = false;
    bool mTranslateLabels = true;
    std::map<TString, TWindowCreator> mWindowTypes;
    std::vector<TWindow*> mParents;
    std::map<TString, std::function<void(bool)>> mBoolFunctions;
};

} // namespace LF50
