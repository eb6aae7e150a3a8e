-- The developer tools of the chapter, run when the game window is built in cheat mode (or from
-- the F4 console): F-keys stay with the console, so the tools are reached through Lua there.
-- The quad editor (quadeditor.lua) is placed in the signboard's own description, since it must be
-- built with the quad it edits.
DebugInGameOut("Developer tools placed")
