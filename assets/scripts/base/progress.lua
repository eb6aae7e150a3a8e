-- The player's way through the chapter from the menus: a new game, continuing the saved progress,
-- going back to the menu and leaving the game. The main menu, the pause dialog and the window's
-- close call these.
local kChapterScript = "scripts/levels/lanternnight/level.lua"
-- The main window's modal: it holds the menus and the chapter in turn.
local kMenuModal = "scripts/base/firstmenu.lua"

-- The chapter from its start: the current player's saved progress goes.
function StartNewGame()
    SwapToModal(kChapterScript)
    ResetGameProgress()
end

-- The chapter as the current player left it. The level builds its scenes as on a new start;
-- the load brings back the common part (inventory, tasks, flags, the saved scenes' names) and the
-- chapter's hook then lays the saved scenes over the fresh ones.
function ContinueGame()
    SwapToModal(kChapterScript)
    if LoadGameProgress() and Common_Continue ~= nil then
        Common_Continue()
    end
end

-- Leaving goes through the quit verification, as the window's close does.
function LeaveGame()
    ReadFile("scripts/base/quitverify.lua")
end

-- Back from the chapter to the main menu, the progress saved first. Dialogs still open over the
-- chapter (the pause dialog) close with it: the menu takes the place of the chapter's window.
function ReturnToMenu()
    if IsGameRunning() then
        SaveGameProgress()
    end
    while GetTopModalName() ~= kMenuModal and GetWindowDepth() > 2 do
        PopModal(GetTopModalName())
    end
    SwapToModal(kMenuModal)
end
