// The game's global Lua functions until they are built.
#include "game/core/gameglobals.h"

#include "game/core/notbuilt.h"

// Answers four calls by handing each function's name and a short note to LogNotBuiltOnce; nothing
// is registered, loaded or shown, and SendGameMessage uses its argument only in the note's text.
void RegisterGameGlobalFunctions()
{
    LogNotBuiltOnce("RegisterGameGlobalFunctions", "no global game functions");
}

void LoadAllStringTables()
{
    LogNotBuiltOnce("LoadAllStringTables", "only the engine's string tables are loaded");
}

void SetWelcomeName()
{
    LogNotBuiltOnce("SetWelcomeName", "no welcome name");
}

void SendGameMessage(const LF50::TString& message)
{
    LogNotBuiltOnce("SendGameMessage", LF50::TString::Format("the message \"%s\" goes nowhere", message.CStr()));
}
