// TTextDrawSpec: the process-wide text draw-spec with its vertex buffer.
// Placeholder until text drawing is built: an empty object made and deleted at the right times.
#pragma once

namespace LF50 {

class TTextDrawSpec {
public:
    // The singleton, null when none exists.
    static TTextDrawSpec* Instance() { return Slot(); }
    // Makes the singleton when it does not exist.
    static void CreateIfMissing()
    {
        if (!Slot())
            Slot() = new TTextDrawSpec();
    }
    // Deletes the singleton with its buffer.
    static void Destroy()
    {
        delete Slot();
        Slot() = nullptr;
    }

private:
    static TTextDrawSpec*& Slot()
    {
        static TTextDrawSpec* instance = nullptr;
        return instance;
    }
};

} // namespace LF50
