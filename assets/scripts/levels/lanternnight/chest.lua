-- The cellar chest: the lid's lantern emblem lies in four quarters beside its recess. A quarter
-- released within 15 pixels of its place snaps in and glows; with all four in place the board is
-- done (ChestUnlocked): the lid swings open and the chapter ends with its end card. The skip
-- windows under the lid show as the board opens: the disabled look while the bar fills over
-- skipTime, then Skip, which puts every quarter home (SkipGame). The cellar search opens the
-- close-up (OpenChest).
skipTime = 20

ReadFile("scripts/levels/lanternnight/chestscene.lua")

-- The chapter's achievements, as the end card lists them.
local kChapterAchievements = { "Lamplighter", "QuickEyes" }

-- The end of the search: the chest close-up, once its window exists.
function OpenChest()
    ShowWindow("ChestLock", true)
end

-- The close-up belongs to the finished search and shows while the cellar does: leaving the cellar
-- closes it with its board kept as it was left, and coming back (or continuing down there) opens
-- it again. Once the chapter has ended its card stands over the cellar instead.
function CellarSearchDone()
    return GetFoundISpyItemsCount("Cellar") >= MaxISpyItemsCount
end

function ChestIsOpen()
    return ActiveGameScene == "Cellar" and CellarSearchDone() and ChapterEndTime == nil
end

function CloseChest()
    if ChestIsOpen() then
        ShowWindow("ChestLock", false)
    end
end

function ReopenChest()
    if ChestIsOpen() then
        OpenChest()
    end
end

-- The game's word that a mini-game is finished, which it sends whether or not the chapter
-- listens: the chest's board ends the chapter through its own OnDoneGame, so nothing is left to do.
function MiniGameDone(name)
end

-- The board is done: the lid with its emblem swings up and away over the opened chest, then the
-- end card comes.
-- The chapter has ended at the game time kept in ChapterEndTime, which the progress saved here
-- keeps, so that the end card comes again whatever ends the program before it shows.
local kLidSeconds = 0.8
function ChestUnlocked()
    ChapterEndTime = GameTotalTime
    SaveMilestone()
    AppearItem("chestinside", kLidSeconds)
    local lifted = { "chestlid", "emblem_1", "emblem_2", "emblem_3", "emblem_4" }
    for _, name in ipairs(lifted) do
        StartAni { type = "move"; target = name; owner = 2; pos = { x = 0, y = -260 }; time = kLidSeconds;
                   acc = true; absolute = false }
        StartAniAlpha(name, 0, kLidSeconds)
    end
    DelayedCommand(kLidSeconds + 0.4, "ShowEndCard()")
end

local function PlayTime(seconds)
    local whole = math.floor(seconds or 0)
    return string.format("%d:%02d", math.floor(whole / 60), whole % 60)
end

-- The end card over the scene: the chapter's end, the time played and the achievements earned.
function ShowEndCard()
    local earned = {}
    for _, id in ipairs(kChapterAchievements) do
        if Achievement_IsCompleted(id) then
            earned[#earned + 1] = GetString("ach_name_" .. string.lower(id))
        end
    end
    local list = #earned > 0 and table.concat(earned, ", ") or GetString("endcard_no_achievements")
    SetTextLabel("endcard_time", GetString("endcard_time", PlayTime(ChapterEndTime)))
    SetTextLabel("endcard_achievements", GetString("endcard_achievements", list))
    ShowWindow("endcard", true)
end

local kSkipPictures = { "images/options/button_up", "images/options/button_down", "images/options/button_over" }

-- The opened chest and the lid under the board, the skip windows, then the board (its skip windows
-- exist before it), made in this order as one entry of the game window's description.
function ChestCloseUp()
    local parts = {
    GameItem {
        name = "chestinside"; x = 312; y = 234; w = 400; h = 300; image = "images/chapter/chest/inside";
        state = itHidden; alpha = 0;
    },
    GameItem {
        name = "chestlid"; x = 312; y = 234; w = 400; h = 300; image = "images/chapter/chest/lid"; state = itHidden;
        alpha = 0;
    },
    Button {
        name = "skip_ChestLock"; x = 592; y = 548; w = 120; h = 36; graphics = kSkipPictures;
        command = function() SkipGame("ChestLock") end;
        Text {
            name = "label"; x = 0; y = 0; w = 120; h = 36; flags = kHAlignCenter + kVAlignCenter;
            font = { "fonts/default", 16, { 1, 1, 1, 1 } }; label = "chest_skip";
        },
    },
    Button {
        name = "skip_dis_ChestLock"; x = 592; y = 548; w = 120; h = 36; graphics = kSkipPictures;
        alpha = 0.5;
        Text {
            name = "label"; x = 0; y = 0; w = 120; h = 36; flags = kHAlignCenter + kVAlignCenter;
            font = { "fonts/default", 16, { 0.6, 0.6, 0.6, 1 } }; label = "chest_skip";
        },
    },
    Progress {
        name = "skip_prog_ChestLock"; x = 592; y = 590; w = 120; h = 8;
        image = "images/common/progress_bar"; backImage = "images/common/progress_back"; sizeFromImage = false;
    },
    GameJoinPieces {
        name = "ChestLock"; x = 312; y = 234; w = 400; h = 300;
        OnShow = "AppearItem('chestlid', 0.25) ShowSkipButton('ChestLock') EnableSkipButton('ChestLock', true)";
        OnHide = "DisappearItem('chestlid', 0.25) HideSkipButton('ChestLock')";
        OnDoneGame = "ChestUnlocked()";
        childrenItems = EmblemQuarters();
    },
    }
    return function()
        for _, make in ipairs(parts) do
            make()
        end
    end
end

-- One line of the end card, centred across its panel.
local function CardText(name, y, h, size, colour, label)
    return Text {
        name = name; x = 242; y = y; w = 540; h = h; flags = kHAlignCenter + kVAlignCenter;
        font = { "fonts/default", size, colour }; label = label;
    }
end

-- The card that ends the chapter, over the scene and its HUD; its button goes back to the menu
-- with the progress saved. It is the card's Enter and Escape: made after the HUD, it is found
-- before the menu button while the card shows, so Escape opens no pause over the card.
function EndCard()
    return ImageWindow {
        name = "endcard"; x = 0; y = 0; w = 1024; h = 768; showTime = 0.5;
        Bitmap { name = "endcard_shade"; x = 0; y = 0; image = "images/pause/shade"; scale = 16 },
        Bitmap { name = "endcard_panel"; x = 242; y = 150; image = "images/dialog/endcard" },
        CardText("endcard_title", 320, 40, 30, { 1, 0.88, 0.62, 1 }, "endcard_title"),
        CardText("endcard_line", 364, 28, 18, { 0.96, 0.92, 0.82, 1 }, "endcard_line"),
        CardText("endcard_time", 410, 28, 18, { 1, 0.82, 0.45, 1 }, "#"),
        CardText("endcard_achievements", 440, 28, 18, { 1, 0.82, 0.45, 1 }, "#"),
        Button {
            name = "endcard_menu"; x = 382; y = 490; w = 260; h = 44; default = true; cancel = true;
            graphics = { "images/pause/button_up", "images/pause/button_down", "images/pause/button_over" };
            command = function() ReturnToMenu() end;
            Text {
                name = "label"; x = 0; y = 0; w = 260; h = 44; flags = kHAlignCenter + kVAlignCenter;
                font = { "fonts/default", 18, { 1, 0.93, 0.80, 1 } }; label = "endcard_menu";
            },
        },
    }
end
