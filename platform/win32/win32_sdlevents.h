// The desktop's events, as SDL reports them, turned into window messages (see win32_input.h for
// what each event becomes). Internal to platform/win32; display thread only.
#pragma once

namespace Win32Internal {

// Collects the desktop's events into SDL's queue.
void PumpSdlEvents();
// Translates one waiting SDL event, if any, into messages. False when SDL had none.
bool TranslateOneSdlEvent();

} // namespace Win32Internal
