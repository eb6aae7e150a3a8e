// Win32-shaped declarations that the engine calls, implemented over POSIX, std and SDL2.
// Only what the engine uses is declared; each area lives in its own header below.
#pragma once

#include "platform/win32/win32_types.h"
#include "platform/win32/win32_timer.h"
#include "platform/win32/win32_thread.h"
