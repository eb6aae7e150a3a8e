-- Run on every close request of the window: asks the game whether quitting is locked (not before
-- the game window exists), then quits.
if IsQuitLocked ~= nil and IsQuitLocked() then
    DebugOut("Quit asked while the game locks quitting: the game goes on")
    return
end
PostMessage(CreateNamedMessage(kQuitNow, "quit"))
