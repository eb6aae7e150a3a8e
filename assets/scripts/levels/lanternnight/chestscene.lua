-- The chest close-up's emblem, which the chapter's close-up (chest.lua) and the screen saver's show
-- both use: the lid's lantern emblem in four quarters, each lying beside its place in the recess.

-- One quarter of the emblem: its place (x0, y0) in the recess, where it lies first, and its glow
-- as its own child, so that the board does not count it.
local function Quarter(index, x0, y0, x, y)
    return string.format([[
    GameItem {
        name = "emblem_%d"; x = %d; y = %d; x0 = %d; y0 = %d; w = 100; h = 100;
        image = "images/chapter/chest/emblem_%d"; state = itOnlyDrag;
        GameItem { name = "emblem_%d_glow"; x = -8; y = -8; w = 116; h = 116;
                   image = "images/chapter/chest/emblem_%d_glow"; state = itHidden; alpha = 0 },
    },
]], index, x, y, x0, y0, index, index, index)
end

-- The four quarters as the children of the emblem board ("ChestLock", 400 x 300 over the lid).
function EmblemQuarters()
    return Quarter(1, 100, 50, 10, 190) .. Quarter(2, 200, 50, 290, 10) .. Quarter(3, 100, 150, 10, 10) ..
        Quarter(4, 200, 150, 290, 190)
end
