-- The player's way through the chapter from the menus: a new game, continuing the saved progress,
-- going back to the menu and leaving the game. The main menu, the pause dialog and the window's
-- close call these.
local kChapterScript = "scripts/levels/lanternnight/level.lua"
-- The main window's modal: it holds the menus and the chapter in turn.
local kMenuModal = "scripts/base/firstmenu.lua"
-- The pictures of the chapter's first frame, which the menu reads ahead (ReadChapterAhead).
local kChapterAhead = "scripts/loaders/chapterstart.lua"
-- The pictures of the square's close-ups and of the cellar below (ReadCloseUpsAhead).
local kCloseUpsAhead = "scripts/loaders/closeups.lua"

-- The parts the chapter's level reads in this order once its first state is set: one list for
-- the level and for the menu, which compiles them ahead.
function ChapterParts()
    return {
        -- The inventory road (the bar, the takes and the uses), the square's physics field and
        -- signboard and its animations.
        "scripts/levels/lanternnight/inventory.lua", "scripts/levels/lanternnight/wellfield.lua",
        "scripts/levels/lanternnight/squarelife.lua", "scripts/levels/lanternnight/signboard.lua",
        "scripts/levels/lanternnight/squareanis.lua",
        -- The hint button and its search of the square's close-ups.
        "scripts/levels/lanternnight/hints.lua",
        -- The puzzles: the well's winch and the cellar chest's emblem.
        "scripts/levels/lanternnight/winch.lua", "scripts/levels/lanternnight/chest.lua",
        -- The cellar's hidden-object search.
        "scripts/levels/lanternnight/cellar.lua",
        -- Use tables, cursors and the wrong-use line.
        "scripts/levels/lanternnight/carry.lua",
        -- The notices of an earned achievement and of a refused save.
        "scripts/base/achievementnotice.lua", "scripts/base/refusalnotice.lua",
    }
end

-- The scripts the chapter runs as it starts, which the menu compiles ahead: the level, what it
-- reads before its parts, its parts, what those read in turn, and the sound sets its first scene
-- runs.
function ChapterScripts()
    local scripts = { kChapterScript, "scripts/levels/lanternnight/saves.lua" }
    for _, part in ipairs(ChapterParts()) do
        scripts[#scripts + 1] = part
    end
    scripts[#scripts + 1] = "scripts/levels/lanternnight/chestscene.lua"
    scripts[#scripts + 1] = "scripts/levels/lanternnight/cellaritems.lua"
    scripts[#scripts + 1] = "scripts/base/common/default_sounds.lua"
    scripts[#scripts + 1] = "scripts/levels/lanternnight/sounds.lua"
    return scripts
end

-- Every file the chapter reads as it plays and on the way back to the menu, which the menu has
-- the loader read ahead before it prepares anything else, so that the main thread reads none of
-- them: the scripts above, which it then compiles from those bytes, the specs of the loader lists,
-- the effects of the chapter's emitters, items and hints, the moth's path, and the menu's own
-- scripts and dialogs, which the menu runs again when the chapter ends.
function ChapterFiles()
    local files = ChapterScripts()
    local more = {
        kChapterAhead, kCloseUpsAhead,
        "fx/fireflies.lua", "fx/inventory.lua", "fx/sparkle.lua", "fx/sparkling.lua", "fx/sparkling_op.lua",
        "fx/ispyhud.lua", "fx/hint/hint.lua",
        "splines/moth_path.xml",
        kMenuModal, "scripts/base/progress.lua", "scripts/achievements.lua", "scripts/base/ask.lua",
        "scripts/base/chooseplayer.lua", "scripts/base/options.lua", "scripts/base/achievementlist.lua",
        "scripts/base/credits.lua", "scripts/xsell/xsellpage.lua", "scripts/base/modal/pause.lua",
        "scripts/base/modal/guide.lua", "scripts/base/quitverify.lua",
    }
    for _, file in ipairs(more) do
        files[#files + 1] = file
    end
    return files
end

-- The fonts and sizes of the chapter's first frames, whose glyphs the menu draws ahead: the
-- large ones only for the text they show, the others for any text.
function ChapterFonts()
    return {
        { "fonts/default", 24 }, { "fonts/default", 16 }, { "fonts/default", 18 }, { "fonts/title", 18 },
        { "fonts/default", 30, GetString("endcard_title") }, { "fonts/default", 48, GetString("chapter_title") },
    }
end

-- From the menu, once it is on screen: the chapter's first pictures decode while it shows.
function ReadChapterAhead()
    Load(kChapterAhead, "ChapterStart")
end

-- The chapter built: its windows hold those pictures now, and the menu's hold on them and on
-- the scripts the chapter did not run goes.
local function LetGoOfChapterAhead()
    Unload(kChapterAhead, "ChapterStart")
    DropCompiledAhead()
end

-- The pictures of the square's close-ups and, once its door is open, of the cellar below
-- (loaders/closeups.lua), read ahead while the player looks at the square; they go when the
-- player leaves it for the cellar or the chapter for the menu.

function ReadCloseUpsAhead()
    if ActiveGameScene == "village" then
        Load(kCloseUpsAhead, "SquareCloseUps")
        ReadCellarAhead()
    end
end

function ReadCellarAhead()
    if ActiveGameScene == "village" and GetSwitchScenesTriggerAvailibility("village", "cellardoor") then
        Load(kCloseUpsAhead, "CellarBelow")
    end
end

function LetGoOfCloseUpsAhead()
    Unload(kCloseUpsAhead, "SquareCloseUps")
    Unload(kCloseUpsAhead, "CellarBelow")
end

-- Down in the cellar: the cellar's windows and the effects they make in their first frames take
-- its pictures over, so those go a second later.
function LetGoOfCloseUpsGoingDown()
    Unload(kCloseUpsAhead, "SquareCloseUps")
    SceneDelayedCommand(1, "LetGoOfCloseUpsAhead()")
end

-- The chapter from its start: the current player's saved progress goes.
function StartNewGame()
    SwapToModal(kChapterScript)
    LetGoOfChapterAhead()
    ResetGameProgress()
end

-- The chapter as the current player left it. The level builds its scenes as on a new start;
-- the load brings back the common part (inventory, tasks, flags, the saved scenes' names) and the
-- chapter's hook then lays the saved scenes over the fresh ones.
function ContinueGame()
    SwapToModal(kChapterScript)
    LetGoOfChapterAhead()
    if LoadGameProgress() and Common_Continue ~= nil then
        Common_Continue()
    end
end

-- Leaving goes through the quit verification, as the window's close does.
function LeaveGame()
    ReadFile("scripts/base/quitverify.lua")
end

-- The refusal of saves the player was last told of.
local toldRefusal = 0

-- Saves the chapter in play before the player leaves it: true when the progress is kept, or when
-- the player, told that the disk refused it, asks again while the refusal lasts. Told, the player
-- stays in the chapter, the pause dialog closed, and the chapter's notice says so over the top of
-- whatever scene or card is in view.
function SaveBeforeLeaving()
    if not IsGameRunning() or SaveGameProgress() then
        return true
    end
    local refusal = GetSaveRefusal()
    if refusal == 0 or refusal == toldRefusal then
        return true
    end
    toldRefusal = refusal
    if GetTopModalName() == "scripts/base/modal/pause.lua" then
        PopModal("scripts/base/modal/pause.lua")
    end
    if ShowRefusalNotice ~= nil then
        ShowRefusalNotice()
    end
    return false
end

-- Back from the chapter to the main menu, the progress saved first. Dialogs still open over the
-- chapter (the pause dialog) close with it: the menu takes the place of the chapter's window.
function ReturnToMenu()
    if not SaveBeforeLeaving() then
        return
    end
    while GetTopModalName() ~= kMenuModal and GetWindowDepth() > 2 do
        PopModal(GetTopModalName())
    end
    SwapToModal(kMenuModal)
    LetGoOfCloseUpsAhead()
end
