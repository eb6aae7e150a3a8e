// The clipboard over SDL2's UTF-8 clipboard text, through the Windows clipboard calls.
// Text set as CF_UNICODETEXT (UTF-16) or CF_TEXT (taken as UTF-8) reaches the desktop when the
// clipboard is closed; CF_UNICODETEXT wins when both are set. Reading gives the desktop's text in
// either format (CF_TEXT as UTF-8 bytes). Display thread only (the clipboard belongs to the
// desktop connection); other formats are not available.
#pragma once

#include "platform/win32/win32_types.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_UNICODETEXT = 13;

// FALSE while another thread has it open, or without a display.
BOOL OpenClipboard(HWND owner);
// Hands the data set since opening to the desktop; FALSE when it was not open by this thread or
// the desktop refused the text.
BOOL CloseClipboard();
// Drops the clipboard's text (the desktop's clipboard becomes empty at close unless new data is set).
BOOL EmptyClipboard();
// True for CF_TEXT and CF_UNICODETEXT while the desktop clipboard holds text. Needs no open.
BOOL IsClipboardFormatAvailable(UINT format);
// A global block (win32_memory.h) holding the NUL-terminated text; it belongs to the clipboard
// and stays valid until the next EmptyClipboard or GetClipboardData of that format.
HANDLE GetClipboardData(UINT format);
// Takes ownership of a global block holding NUL-terminated text of the format and answers it;
// null for other formats or an unknown block (the block then stays the caller's).
HANDLE SetClipboardData(UINT format, HANDLE data);
