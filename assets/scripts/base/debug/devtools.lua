-- The developer tools of the chapter, run when the game window is built in cheat mode (or from
-- the F4 console): F-keys stay with the console, so the tools are reached through Lua there.
-- DevtoolsPlaced counts the runs for the tests. The quad editor (quadeditor.lua) is placed in
-- the signboard's own description, since it must be built with the quad it edits.
DevtoolsPlaced = (DevtoolsPlaced or 0) + 1
DebugInGameOut("Developer tools placed")
