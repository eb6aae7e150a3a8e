-- What the start-up reads ahead for the chapter's first frame: the square's backdrop and sky and
-- the pictures of the bar, the meters and the buttons drawn over it. They decode on the loader
-- behind the start screen's atlas while the menu shows, so that New game or Continue finds them
-- in and shows the square without first holding the frame for them; they stay for the whole run
-- (the chapter draws them whenever it is in play), so a return to the menu decodes nothing again.
-- Read ahead, they never hold a frame of the menu.
ReadAhead()
ChapterStart = {
    "images/chapter/square.png", "images/chapter/clouds.png", "images/chapter/signboard.png",
    "images/chapter/lock.png", "images/chapter/wellwater.png", "images/chapter/hint_meter",
    "images/chapter/inventory/*", "images/chapter/items/lantern_trace.png",
    "images/pause/menu_up.png", "images/pause/guide_up.png", "images/common/progress_",
    "images/fireflies/*",
}
