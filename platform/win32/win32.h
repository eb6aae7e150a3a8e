// Win32-shaped declarations that the engine calls, implemented over POSIX, std and SDL2.
// Only what the engine uses is declared; each area lives in its own header below. Inside
// platform/win32, each source declares its functions in the header of its own name; a source
// that serves the engine keeps its internal functions apart, in <name>_internal.h.
#pragma once

#include "platform/win32/win32_types.h"
#include "platform/win32/win32_error.h"
#include "platform/win32/win32_timer.h"
#include "platform/win32/win32_thread.h"
#include "platform/win32/win32_handle.h"
#include "platform/win32/win32_window.h"
#include "platform/win32/win32_screen.h"
#include "platform/win32/win32_message.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_cursor.h"
#include "platform/win32/win32_memory.h"
#include "platform/win32/win32_clipboard.h"
#include "platform/win32/win32_shell.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_version.h"
#include "platform/win32/win32_instance.h"
#include "platform/win32/win32_present.h"
#include "platform/win32/win32_file.h"
#include "platform/win32/win32_foldersearch.h"
#include "platform/win32/win32_knownfolders.h"
#include "platform/win32/win32_module.h"
