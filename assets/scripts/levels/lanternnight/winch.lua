-- The well winch in the well close-up: the crank "it_wheel1" turns by itself, the small iron gear
-- lies loose beside it (drag-only) and the drum "it_wheel3" waits for it. Dropped onto its
-- slot between them, the gear meshes, the drum turns with the crank and the bucket rises once.
-- The puzzle covers the close-up's top band only, so a click below it still closes the close-up.

-- Run on every update of the puzzle ("mProcess"): the crank turns a little each time.
function TurnWinchCrank()
    WinchCrankAngle = WinchCrankAngle + 0.02
    SetItemAngle("it_wheel1", WinchCrankAngle)
end

-- The bucket rises in the close-up, and on the square the well's bucket hangs up with it
-- (wellfield.lua).
function RaiseBucket()
    DisappearItem("wellbucket", 0.5)
    AppearItem("wellbucket_up", 0.5)
    RaiseSquareBucket()
    SaveMilestone()
end

-- The close-up's content for the winch: the raised bucket under the drum (shown when the winch is
-- done) and the puzzle, left of the task list. Gear sizes ("userdata"): crank 20, gear 12, drum 28;
-- neighbouring gears overlap by 6 pixels.
function WellWinch()
    return [[
    GameItem {
        name = "wellbucket_up"; x = 494; y = 222; w = 128; h = 128; image = "images/chapter/items/bucket";
        state = itHidden; alpha = 0;
    },
    GameWheels {
        name = "Winch"; x = 0; y = 0; w = 1024; h = 280; show = true;
        mProcess = "TurnWinchCrank()"; OnDone = "RaiseBucket()";
        GameItem { name = "it_wheel1"; x = 340; y = 100; w = 100; h = 100; image = "images/chapter/winch/crank"; userdata = 20 },
        GameItem {
            name = "it_wheel2"; x = 200; y = 190; x0 = 434; y0 = 120; w = 60; h = 60;
            image = "images/chapter/winch/gear"; userdata = 12; state = itOnlyDrag;
        },
        GameItem { name = "it_wheel3"; x = 488; y = 80; w = 140; h = 140; image = "images/chapter/winch/drum"; userdata = 28 },
    },
]]
end
