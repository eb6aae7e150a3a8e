-- The player's way through the chapter from the menus: a new game, continuing the saved progress,
-- and leaving the game. The main menu, the pause dialog and the window's close call these.
local kChapterScript = "scripts/levels/lanternnight/level.lua"

-- The chapter from its start.
function StartNewGame()
    SwapToModal(kChapterScript)
end

-- The chapter as the current player left it.
function ContinueGame()
    SwapToModal(kChapterScript)
    LoadGameProgress()
end

-- Leaving goes through the quit verification, as the window's close does.
function LeaveGame()
    ReadFile("scripts/base/quitverify.lua")
end

-- Back from the chapter to the main menu, the progress saved first.
function ReturnToMenu()
    SaveGameProgress()
    SwapToModal("scripts/base/firstmenu.lua")
end
