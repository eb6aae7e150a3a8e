-- What the main menu reads ahead for the chapter's first frame: the square's backdrop and sky and
-- the pictures of the bar, the meters and the buttons drawn over it. They decode on the loader
-- while the menu shows, so that New game or Continue finds them in and shows the square without
-- first holding the frame for them. The chapter's windows take them over once it is built. Read
-- ahead, they never hold the menu's own first frame.
ReadAhead()
ChapterStart = {
    "images/chapter/square.png", "images/chapter/clouds.png", "images/chapter/signboard.png",
    "images/chapter/lock.png", "images/chapter/wellwater.png", "images/chapter/hint_meter",
    "images/chapter/inventory/*", "images/chapter/items/lantern_trace.png",
    "images/pause/menu_", "images/pause/guide_", "images/pause/button_", "images/pause/shade.png",
    "images/common/progress_",
    "images/fireflies/*", "images/chapter/moth",
}
