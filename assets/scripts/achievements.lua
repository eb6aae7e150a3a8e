-- The sample's achievements, read by the achievements registry: "Quick eyes" counts a step when
-- eight hidden items are found within a minute of game time; "Lamplighter" is completed by the
-- chapter's lantern (scripts/levels/lanternnight/level.lua). Their labels are in strings.xml. An
-- earned achievement shows its notice over the game (scripts/base/achievementnotice.lua).
local function Earned(id)
    ShowAchievementNotice(id)
end

Achievements = {
    TimedAchievement {
        id = "QuickEyes"; maxTime = 60; maxEventsCount = 8;
        defaultTextId = "ach_quick_eyes"; completedTextId = "ach_quick_eyes_done";
        alertCompletedTextId = "ach_quick_eyes_alert";
        events = { ISpyItemFound = kGameEventActionDefault };
        onComplete = Earned;
    },
    Achievement {
        id = "Lamplighter";
        defaultTextId = "ach_lamplighter"; completedTextId = "ach_lamplighter_done";
        alertCompletedTextId = "ach_lamplighter_alert";
        onComplete = Earned;
    },
}
