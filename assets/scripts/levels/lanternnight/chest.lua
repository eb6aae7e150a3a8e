-- The cellar chest: the lid's lantern emblem lies in four quarters beside its recess. A quarter
-- released within 15 pixels of its place snaps in and glows; with all four in place the game
-- hears MiniGameDone("ChestLock"), the lid folds open and the chapter ends. The skip windows
-- under the lid end the board at once (SkipGame). The cellar search opens it (OpenChest).
skipTime = 20

function OpenChest()
    ShowWindow("ChestLock", true)
end

-- Every finished mini-game is counted by name; the chest's ends the chapter.
MiniGamesDone = MiniGamesDone or {}
local chapterMiniGameDone = MiniGameDone
function MiniGameDone(name)
    if chapterMiniGameDone then
        chapterMiniGameDone(name)
    end
    MiniGamesDone[name] = (MiniGamesDone[name] or 0) + 1
end

function ChestUnlocked()
    ChapterEnded = true
    DebugOut("Lantern Night ends: the chest is open")
end

local kSkipPictures = { "images/options/button_up", "images/options/button_down", "images/options/button_over" }

-- One quarter of the emblem: its place (x0, y0) in the recess, where it lies first, and its glow
-- as its own child, so that the board does not count it.
local function Quarter(index, x0, y0, x, y)
    return string.format([[
    GameItem {
        name = "emblem_%d"; x = %d; y = %d; x0 = %d; y0 = %d; w = 100; h = 100;
        image = "images/chapter/chest/emblem_%d"; state = 0x8;
        GameItem { name = "emblem_%d_glow"; x = -8; y = -8; w = 116; h = 116;
                   image = "images/chapter/chest/emblem_%d_glow"; state = 0x4; alpha = 0 },
    },
]], index, x, y, x0, y0, index, index, index)
end

-- The lid under the board, the skip windows, then the board (its skip windows exist before it),
-- made in this order as one entry of the game window's description.
function ChestCloseUp()
    local parts = {
    GameItem {
        name = "chestlid"; x = 312; y = 234; w = 400; h = 300; image = "images/chapter/chest/lid"; state = 0x4;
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
        OnShow = "AppearItem('chestlid', 0.25)"; OnHide = "DisappearItem('chestlid', 0.25)";
        OnDoneGame = "ChestUnlocked()";
        childrenItems = Quarter(1, 100, 50, 10, 190) .. Quarter(2, 200, 50, 290, 10) ..
            Quarter(3, 100, 150, 10, 10) .. Quarter(4, 200, 150, 290, 190);
    },
    }
    return function()
        for _, make in ipairs(parts) do
            make()
        end
    end
end
