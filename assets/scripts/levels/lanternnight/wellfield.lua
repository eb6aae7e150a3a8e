-- The well's pebble on a physics field: the rim of the well's mouth (a chain), the bucket (a
-- static chain) and the pebble (a dynamic circle carrying the pebble item), which tumbles off
-- the rim into the bucket. Clicking the pebble throws it over the rim into the water, whose
-- surface is a sensor: the splash plays and rings the water once. Pixels of the square; 100
-- pixels make a metre.

-- Up and to the left, in pixels per second, times the pebble's mass (a 7-pixel disc of density 1).
local kThrow = { x = -200, y = -700 }
local kPebbleMass = 3.14159265 * 0.07 * 0.07

function ThrowPebble()
    local field = box2d.world.WellField
    local pebble = field and field.bodies.pebble
    if pebble then
        pebble:ApplyLinearImpulse({ x = kThrow.x * kPebbleMass, y = kThrow.y * kPebbleMass },
            pebble:GetPosition(), true)
    end
end

-- Called with the surface first, then the pebble's fixture.
function PebbleSplash(surface, pebble)
    PlaySound("audio/common/splash.ogg")
    local at = pebble:GetBody():GetPosition()
    if WaterAddWave then
        WaterAddWave("wellwater", at.x, at.y)
    end
end

-- The winch raised, the square's bucket hangs under the well's roof: the bucket's chain goes up
-- with its picture, and a pebble lying in it rides along. Both positions are kept by the square's
-- save.
local kBucketRise = { x = -36, y = -88 }

function RaiseSquareBucket()
    local left, top = GetItemPos("bucket", 0), GetItemPos("bucket", 1)
    local right, bottom = left + GetItemSize("bucket", 0), top + GetItemSize("bucket", 1)
    SetItemPosDelta("bucket", kBucketRise.x, kBucketRise.y)
    local field = box2d.world.WellField
    if field == nil then
        return
    end
    local chain = field.bodies.bucket
    local at = chain:GetPosition()
    chain:SetTransform({ x = at.x + kBucketRise.x, y = at.y + kBucketRise.y }, 0)
    local pebble = field.bodies.pebble
    at = pebble:GetPosition()
    if at.x > left and at.x < right and at.y > top and at.y < bottom then
        pebble:SetTransform({ x = at.x + kBucketRise.x, y = at.y + kBucketRise.y }, pebble:GetAngle())
        pebble:SetAwake(true)
    end
end

function WellField()
    return PhysicsField {
        name = "WellField"; x = 0; y = 0; w = 1024; h = 768;
        GameItem {
            name = "pebble"; x = 532; y = 470; w = 16; h = 16; image = "images/chapter/items/pebble";
            state = itAvailable + itTrigger; OnClick = "ThrowPebble()";
        },
        world = {
            gravity = { x = 0, y = 980 },
            bodies = {
                { name = "rim", shapes = { { type = 3, { x = 490, y = 484 }, { x = 530, y = 508 }, { x = 568, y = 540 } } } },
                { name = "bucket",
                  shapes = { { type = 3, { x = 570, y = 544 }, { x = 578, y = 576 }, { x = 592, y = 580 }, { x = 606, y = 576 }, { x = 614, y = 544 } } } },
                { name = "pebble", type = 2, position = { x = 540, y = 478 }, angularDamping = 10, linearDamping = 1,
                  fixtures = { { shape = { type = 0, radius = 7 }, friction = 0.8 } },
                  attachedEntities = { { name = "pebble" } } },
                { name = "water", position = { x = 452, y = 532 },
                  fixtures = { { name = "surface", shape = { type = 2, hx = 30, hy = 4 }, isSensor = true } } },
            },
        },
        onBeginContact = {
            { call = PebbleSplash, { body = "pebble" }, { body = "water", fixture = "surface" } },
        },
    }
end
