// TRVNLib: the publisher-services object behind the scripts' "RVN" functions.
// Placeholder until publisher services are built: an empty singleton made and deleted at the
// right times; no Lua function is registered.
#pragma once

namespace LF50 {

class TRVNLib {
public:
    // The singleton, made on first call.
    static TRVNLib* Instance()
    {
        if (!Slot())
            Slot() = new TRVNLib();
        return Slot();
    }
    static bool Exists() { return Slot() != nullptr; }
    // Deletes the singleton and clears it.
    static void Destroy()
    {
        delete Slot();
        Slot() = nullptr;
    }

private:
    static TRVNLib*& Slot()
    {
        static TRVNLib* instance = nullptr;
        return instance;
    }
};

} // namespace LF50
