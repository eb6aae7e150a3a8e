// Global memory blocks, the currency of the clipboard calls.
#pragma once

#include "platform/win32/win32_types.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;

// A block of the given size (zero-filled); null when it cannot be allocated.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's bytes (null for an empty block or an unknown handle); blocks never move here, so
// locking only counts.
LPVOID GlobalLock(HGLOBAL block);
// TRUE while the block is still locked after this unlock.
BOOL GlobalUnlock(HGLOBAL block);
SIZE_T GlobalSize(HGLOBAL block);
// Frees the block; null on success, the handle itself when it is unknown.
HGLOBAL GlobalFree(HGLOBAL block);
