-- The chapter's part of the progress save: the HUD's task list as a window block, the chapter's
-- flags as a table of booleans, the time played and, once the chapter has ended, the time it
-- ended at. The load reads the blocks back in the order they were written; the variables come
-- back by themselves.

-- The chapter's state: every global its scripts change in play, at its first value. One Lua state
-- runs every game of the run, another player's too, so each start of the chapter sets them all
-- here: a new game begins from this whatever an earlier game left, and Continue lays the save over
-- it, so that a global the save does not hold comes back as it first was.
function SetChapterFirstState()
    -- What the player has done that no window shows by itself: the lantern lit.
    ChapterFlags = {}
    -- The game time played, and the time the chapter ended at (nil while it is played).
    GameTotalTime = 0
    ChapterEndTime = nil
    -- The scene in view, the close-up open over it and the sound set of the scene entered.
    ActiveGameScene = "village"
    ActiveGameEnlarge = nil
    SoundScene = nil
    -- The item the last hint pointed at, and the search's answer to it (hints.lua).
    HintTarget = ""
    HintISpy = nil
    -- The well winch's crank, turning while the close-up shows (winch.lua).
    WinchCrankAngle = 0
    -- The search's contour mode, which the search window sets as it is made.
    IsISpyContours = nil
end

-- A milestone (the lantern lit, the well's winch turned, the search finished, the chest opened) is
-- kept at once, so that a crash never costs a finished step: the progress is saved at the end of
-- the frame that reached it, once the click or the puzzle that reached it has returned.
function SaveMilestone()
    SaveGameProgressAtFrameEnd()
end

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
