// Version information of the running program: the product name and version come from the build
// (WISP_PRODUCT_NAME, WISP_PRODUCT_VERSION), presented through the Windows version-block calls.
// Only the running program has a version block; the values that can be queried are
// "\StringFileInfo\040904b0\ProductName" and "\StringFileInfo\040904b0\ProductVersion".
#pragma once

#include "platform/win32/win32_types.h"

// The product name of the running program's block: the saver's main hands in its own before
// anything reads the block, so that the two programs never share a single-instance lock. Null
// or empty puts the build's name (WISP_PRODUCT_NAME) back.
void SetProgramProductName(const char* name);

// Bytes needed for the version block of the file (the running program only), 0 for any other
// file (ERROR_RESOURCE_TYPE_NOT_FOUND). *handle is set to 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, DWORD* handle);
// Copies the version block into data, which holds length bytes.
BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD length, LPVOID data);
// Points *value at the UTF-16 text of a string value inside the block, *length its units
// including the terminator. FALSE for unknown names or a block not made by GetFileVersionInfoW.
BOOL VerQueryValueW(const void* block, LPCWSTR subBlock, LPVOID* value, UINT* length);
