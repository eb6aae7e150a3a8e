-- The inn's signboard on the house front left of the well: lying flat towards the player, it folds
-- down into view over one second, accelerating as it falls, once the lantern is lit (LightLantern),
-- and its painted arrow points the way to the cellar door. In cheat mode the quad editor sits on it
-- (scripts/base/debug/quadeditor.lua).
function Signboard()
    local board = {
        name = "signboard"; image = "images/chapter/signboard"; mode3d = true; accel = true; animTime = 1;
        startLUX = 280; startLUY = 260; startLUZ = 0; startRUX = 400; startRUY = 260; startRUZ = 0;
        startRDX = 400; startRDY = 260; startRDZ = 120; startLDX = 280; startLDY = 260; startLDZ = 120;
        finishLUX = 280; finishLUY = 260; finishLUZ = 0; finishRUX = 400; finishRUY = 260; finishRUZ = 0;
        finishRDX = 400; finishRDY = 380; finishRDZ = 0; finishLDX = 280; finishLDY = 380; finishLDZ = 0;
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
