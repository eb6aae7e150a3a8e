-- The square comes alive once its items stand: the chapter's opening runs as a global action, the
-- fireflies drift over the well on their path, the moth sets off on its own, the inn's sign sways
-- on its chains, and a knock on the cellar door rattles it.

-- The fireflies' drift: offsets from where their emitter stands, each point's time the way to the
-- next one, round and round.
FireflyPath = {
    loop = true;
    { x = 0; y = 0; time = 2 },
    { x = 40; y = -30; time = 2 },
    { x = -30; y = -50; time = 2 },
}

-- One swing of the sign by degrees over seconds; then it swings back through its rest, as far to
-- the other side.
local kSwing = 8

function SwayInnSign(degrees, seconds)
    StartAniRotate("innsign", degrees, seconds)
    SceneDelayedCommand(seconds, "SwayInnSign(" .. (degrees > 0 and -kSwing or kSwing) .. ", 1.5)")
end

function SquareComesAlive()
    StartGlobalAction("ChapterOpening")
    StartAniPathMove("village:fireflies", FireflyPath)
    StartSplineMove("moth")
    SwayInnSign(kSwing / 2, 0.75)
end

-- A knock: the door's rattle shows over it, shakes for a second and a half and goes.
function KnockCellarDoor()
    StartAniQuake("cellardoor_rattle", 3, 25, 1.5)
end
