// The text-input object's instance.
#include "core/foundation/ttextinputhelper.h"

namespace LF50 {

namespace {

// Returns the pointer by reference so that Instance and Destroy can replace it.
TTextInputHelper*& Slot()
{
    static TTextInputHelper* helper = nullptr;
    return helper;
}

} // namespace

TTextInputHelper* TTextInputHelper::Instance()
{
    if (!Slot())
        Slot() = new TTextInputHelper();
    return Slot();
}

bool TTextInputHelper::Exists()
{
    return Slot() != nullptr;
}

void TTextInputHelper::Destroy()
{
    delete Slot();
    // Without this reset Exists would stay true and Instance would return the deleted object.
    Slot() = nullptr;
}

} // namespace LF50
