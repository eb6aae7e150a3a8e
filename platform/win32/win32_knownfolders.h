// The base folders of the user's machine, after the XDG base-directory and user-directory
// rules. Each answers an absolute path without a trailing separator (the temporary folder
// keeps one), or the empty text when the system cannot tell it.
#pragma once

#include <string>

// $HOME when absolute, else the account's home folder from the password database.
std::string GetHomeFolderPath();

// Per-user application data: $XDG_DATA_HOME when absolute, else ~/.local/share.
std::string GetUserDataFolderPath();

// Application data shared by every player of this account: $XDG_STATE_HOME when absolute, else
// ~/.local/state. Linux has no folder that every account may write safely (a world-writable
// folder lets another account plant files the game would read), so the shared folder is kept
// per account, apart from the per-user one.
std::string GetCommonDataFolderPath();

// The user's desktop and documents folders: XDG_DESKTOP_DIR and XDG_DOCUMENTS_DIR of
// $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config), else ~/Desktop and ~/Documents.
std::string GetDesktopFolderPath();
std::string GetDocumentsFolderPath();

// The temporary folder with its trailing "/": $TMPDIR when absolute, else /tmp/.
std::string GetTempFolderPath();
