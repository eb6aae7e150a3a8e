-- The inn's signboard over the square: lying flat towards the player, it folds down into view over
-- one second, accelerating as it falls, once the lantern is lit (LightLantern), and its painted
-- arrow points the way to the cellar door. In cheat mode the quad editor sits on it
-- (scripts/base/debug/quadeditor.lua).
function Signboard()
    local board = {
        name = "signboard"; image = "images/chapter/signboard"; mode3d = true; accel = true; animTime = 1;
        startLUX = 412; startLUY = 200; startLUZ = 0; startRUX = 612; startRUY = 200; startRUZ = 0;
        startRDX = 612; startRDY = 200; startRDZ = 200; startLDX = 412; startLDY = 200; startLDZ = 200;
        finishLUX = 412; finishLUY = 200; finishLUZ = 0; finishRUX = 612; finishRUY = 200; finishRUZ = 0;
        finishRDX = 612; finishRDY = 400; finishRDZ = 0; finishLDX = 412; finishLDY = 400; finishLDZ = 0;
    }
    -- The board covers the screen: it takes no clicks, which go on to the scenes, unless its
    -- editor needs them.
    board.enabled = GetConfig("cheatmode") == "1"
    if board.enabled then
        ReadFile("scripts/base/debug/quadeditor.lua")
        board[#board + 1] = QuadEditor()
    end
    return Window3D(board)
end
