-- The well's pebble on a physics field: the rim of the well's mouth (a chain), the bucket (a
-- static chain) and the pebble (a dynamic circle carrying the pebble item), which tumbles off
-- the rim into the bucket. Pixels of the square; 100 pixels make a metre.
function WellField()
    return PhysicsField {
        name = "wellfield"; x = 0; y = 0; w = 1024; h = 768;
        GameItem {
            name = "pebble"; x = 532; y = 470; w = 16; h = 16; image = "images/chapter/items/pebble";
            state = 1;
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
            },
        },
    }
end
