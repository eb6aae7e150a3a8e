-- The night square's living pieces that the chapter and the screen saver both show: the water in
-- the well's mouth, the lamp under the well's roof and the moth on its path.
function SquareLife()
    return [[
    -- The water in the well's mouth ripples, and rings where the player clicks it.
    Water {
        name = "wellwater"; image = "images/chapter/wellwater"; x = 422; y = 514;
        amplitudeX = 0.6; phaseShiftX = 0.3; enabled = true;
        waves = true; waveX = 422; waveY = 514; waveW = 180; waveH = 32;
        waveAmplitude = 3; waveLenght = 12; waveDecayRadius = 40;
    },
    -- The moth flies its path turning with its heading; the lamp under the well's roof burns
    -- with frames that blend into each other.
    GameItemEx { name = "wellflame"; x = 512; y = 438; image = "images/chapter/flame"; morphTime = 60; start = true },
    GameItemEx { name = "moth"; image = "images/chapter/moth"; spline = "moth_path.xml" },
]]
end
