-- The cellar's hidden objects, which the chapter's search and the screen saver's show both use:
-- three dark covers, seven items in the open, the crate that hides two more, the list's twelve
-- text entries and the five sparkles of a find.

-- The three dark areas of the window "Cellar", in its own coordinates (the covers' rectangles).
CellarPolygons = {
    { 100, 150, 100, 450, 400, 450, 400, 150 },
    { 420, 150, 420, 450, 720, 450, 720, 150 },
    { 740, 150, 740, 450, 1000, 450, 1000, 150 },
}

local function Object(name, x, y, state, extra)
    return string.format('GameItem { name = "%s"; x = %d; y = %d; w = 48; h = 48; image = "images/chapter/cellar/%s"; '
        .. 'state = %d; %s },\n', name, x, y, name, state, extra or "")
end

local function Cover(number, x, y, w, h)
    return string.format('GameItem { name = "it_back_%d"; x = %d; y = %d; w = %d; h = %d; '
        .. 'image = "images/chapter/cellar/back_%d" },\n', number, x, y, w, h, number)
end

local function HudText(i)
    return string.format('Text { name = "ITEM%d"; x = %d; y = %d; w = 150; h = 20; '
        .. 'font = { "fonts/default", 16, { 1, 0.88, 0.62, 1 } }; label = "#" },\n',
        i, 40 + (i % 6) * 160, 4 + math.floor(i / 6) * 22)
end

-- The items in the order they stand in the scene: the seven in the open, then the crate's two.
CellarObjectNames = { "bottle", "candle", "horseshoe", "spoon", "book", "cup", "bell", "coin", "ring" }

function CellarObjects()
    local text = Cover(1, 100, 150, 300, 300) .. Cover(2, 420, 150, 300, 300) .. Cover(3, 740, 150, 260, 300)
        .. Object("bottle", 150, 300, itAvailable) .. Object("candle", 300, 180, itAvailable) .. Object("horseshoe", 470, 420, itAvailable)
        .. Object("spoon", 640, 240, itAvailable) .. Object("book", 790, 390, itAvailable) .. Object("cup", 220, 560, itAvailable)
        .. Object("bell", 560, 600, itAvailable)
        .. 'GameItem { name = "crate"; x = 830; y = 540; w = 120; h = 96; image = "images/chapter/cellar/crate"; '
        .. 'state = itTrigger; OnClick = "OpenCrate()" },\n'
        .. Object("coin", 860, 560, itAvailable + itHidden, 'linked_trigger = "crate";')
        .. Object("ring", 900, 600, itAvailable + itHidden, 'linked_trigger = "crate";')
    for i = 0, 11 do
        text = text .. HudText(i)
    end
    for i = 1, 5 do
        text = text .. string.format('FxEmitter { name = "ISpyHUDFx_%d"; fx = "ispyhud"; active = false },\n', i)
    end
    return text
end

-- The crate's use: what it hides comes out and it takes no more clicks.
function OpenCrate()
    AppearItem("coin", 0.5)
    AppearItem("ring", 0.5)
    ResetItemState("crate", itAvailable)
end
