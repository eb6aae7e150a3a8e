-- The chapter's part of the progress save: the HUD's task list as a window block, the chapter's
-- flags as a table of booleans, the time played and, once the chapter has ended, the time it
-- ended at. The load reads the blocks back in the order they were written; the variables come
-- back by themselves.
ChapterFlags = ChapterFlags or {}

function Common_Serialize()
    SerializeWindow("tasks")
    SerializeBoolTable("ChapterFlags")
    SerializeNumber("GameTotalTime")
    if ChapterEndTime ~= nil then
        SerializeNumber("ChapterEndTime")
    end
end

function Common_Deserialize()
    DeserializeWindow("tasks")
end

-- Before the progress is saved (back to the menu, leaving, the window's close), with the same
-- commit: the save keeps the active scene by itself, and a scene left was kept as it was left, so
-- only an open close-up (the square's, or the cellar's chest) is kept here.
function Common_PreSerialize()
    if ActiveGameEnlarge ~= nil then
        SaveBeforeSwitchingScenes(ActiveGameEnlarge)
    end
    if ChestIsOpen() then
        SaveBeforeSwitchingScenes("ChestLock")
    end
end

-- After Continue has loaded the progress over a fresh chapter: the square takes its saved state,
-- the signboard comes down again over a lit lantern, the close-up that was open opens again, and a
-- player who was down in the cellar goes down again. A chapter that has ended has nothing left to
-- play: its end card shows again.
function Common_Continue()
    local scene = ActiveGameScene
    ActiveGameScene = "village"
    ShowWindow("village", true)
    if ChapterFlags.lantern then
        StartAniQuad("signboard")
    end
    if ActiveGameEnlarge ~= nil then
        Show_Enlarge(ActiveGameEnlarge)
    end
    if scene == "Cellar" then
        GoDownToTheCellar()
    end
    if ChapterEndTime ~= nil then
        ShowEndCard()
    end
end
