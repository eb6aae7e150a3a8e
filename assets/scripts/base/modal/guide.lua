-- The guide book (guide.xml), from the HUD's guide button: the guide's contents, its chapter
-- titles with the one being read lit, beside a page with its chapter's title, its lines and its
-- pictures where the guide places them. Previous and Next leaf through the pages across the
-- chapters. Its GamePause window holds the game while it is open; Close and Escape close it.
local kPanelX, kPanelY, kPanelW, kPanelH = 112, 94, 800, 580
-- The page's area on the panel: a picture's position in guide.xml counts from its top left.
local kPageX, kPageY, kPageW, kPageH = 284, 116, 480, 390
-- The lines run below the pictures, each in a slot of two rows of text.
local kLinesY, kLineH = 234, 52
local kTitleFont = { "fonts/title", 20, { 1, 0.88, 0.62, 1 } }
local kLineFont = { "fonts/body", 17, { 0.93, 0.90, 0.82, 1 } }
local kContentsFont = { "fonts/default", 16, { 0.62, 0.64, 0.75, 1 } }
local kContentsReadFont = { "fonts/default", 16, { 1, 0.82, 0.45, 1 } }
local kButtonFont = { "fonts/default", 16, { 1, 0.93, 0.80, 1 } }
local kButtonPictures = { "images/guide/button_up", "images/guide/button_down", "images/guide/button_over" }

-- Every page of the guide in reading order, as (chapter, page) counted from 0.
local pages = {}
for chapter = 0, GetChaptersCount() - 1 do
    for page = 0, GetChapterPagesCount(chapter) - 1 do
        pages[#pages + 1] = { chapter = chapter, page = page }
    end
end
local guideTitle = LoadGuideContentsIntoTable("GuideChapterTitles")
local chapterTitles = GuideChapterTitles or {}
local current = 1

local function PanelButton(name, x, label, command, extra)
    local button = {
        name = name; x = x; y = 516; w = 150; h = 40; graphics = kButtonPictures;
        rolloversound = "sounds/click"; command = command;
        Text {
            name = "label"; x = 0; y = 0; w = 150; h = 40; flags = kHAlignCenter + kVAlignCenter;
            font = kButtonFont; label = label;
        },
    }
    for key, value in pairs(extra or {}) do
        button[key] = value
    end
    return Button(button)
end

-- The contents and the page are built anew for each page: the chapter being read is lit, and a
-- page has as many lines and pictures as the guide gives it.
local function ShowPage(index)
    current = math.max(1, math.min(index, #pages))
    local spot = pages[current]
    local title = ""
    GuidePageLines, GuidePagePictures = {}, {}
    if spot ~= nil then
        title = LoadChapterPageIntoTables("GuidePageLines", "GuidePagePictures", spot.chapter, spot.page)
    end
    local page = {
        name = "guide_page"; x = kPageX; y = 0; w = kPageW; h = kPageH;
        Text {
            name = "guide_page_title"; x = 0; y = 0; w = kPageW; h = 36; flags = kVAlignCenter; font = kTitleFont;
            label = "#" .. title;
        },
    }
    for i, picture in ipairs(GuidePagePictures or {}) do
        local pos = type(picture.pos) == "table" and picture.pos or {}
        page[#page + 1] = Bitmap {
            name = "guide_picture" .. i; x = tonumber(pos[1]) or 0; y = tonumber(pos[2]) or 0; image = picture.src;
        }
    end
    for i, line in ipairs(GuidePageLines or {}) do
        page[#page + 1] = Text {
            name = "guide_line" .. i; x = 0; y = kLinesY + (i - 1) * kLineH; w = kPageW; h = kLineH;
            font = kLineFont; label = "#" .. line;
        }
    end
    local sheet = { name = "guide_sheet"; x = kPanelX; y = kPanelY + kPageY; w = kPanelW; h = kPageH }
    for i, chapterTitle in ipairs(chapterTitles) do
        local read = spot ~= nil and spot.chapter == i - 1
        sheet[#sheet + 1] = Text {
            name = "guide_chapter" .. i; x = 44; y = 40 + (i - 1) * 44; w = 200; h = 44;
            font = read and kContentsReadFont or kContentsFont; label = "#" .. chapterTitle;
        }
    end
    sheet[#sheet + 1] = Window(page)
    DestroyWindow("guide_sheet")
    MakeDialog { Window(sheet) }
    SetLabel("guide_page_number", GetString("guide_page", current, #pages))
    SetWindowVisible("guide_previous", current > 1)
    SetWindowVisible("guide_next", current < #pages)
end

MakeDialog {
    GamePause { name = "guide_hold" },
    Bitmap { name = "guide_shade"; x = 0; y = 0; image = "images/pause/shade"; scale = 16 },
    Window {
        name = "guide"; x = kPanelX; y = kPanelY; w = kPanelW; h = kPanelH;
        Bitmap { name = "guide_panel"; x = 0; y = 0; image = "images/guide/panel" },
        Text {
            name = "guide_title"; x = 0; y = 52; w = kPanelW; h = 40; flags = kHAlignCenter + kVAlignCenter;
            font = { "fonts/title", 24, { 1, 0.88, 0.62, 1 } }; label = "#" .. guideTitle;
        },
        Text {
            name = "guide_contents"; x = 44; y = kPageY; w = 200; h = 32; flags = kVAlignCenter;
            font = { "fonts/title", 16, { 0.86, 0.70, 0.42, 1 } }; label = "guide_contents";
        },
        Text {
            name = "guide_page_number"; x = kPageX + 150; y = 516; w = kPageW - 300; h = 40;
            flags = kHAlignCenter + kVAlignCenter; font = kContentsFont; label = "#";
        },
        PanelButton("guide_close", 60, "guide_close", nil, { close = true; cancel = true }),
        PanelButton("guide_previous", kPageX, "guide_previous", function() ShowPage(current - 1) end),
        PanelButton("guide_next", kPageX + kPageW - 150, "guide_next", function() ShowPage(current + 1) end),
    },
}
ShowPage(1)
