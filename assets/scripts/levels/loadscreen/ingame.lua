-- The loading screen: starts the start screen's preload on the window script's loaders, whose
-- mean progress the engine reports as its load progress, and reads the chapter's first pictures
-- ahead behind it, so that the chapter's first frame finds them in.
Load("scripts/loaders/startscreen.lua", "StartScreen")
Load("scripts/loaders/chapterstart.lua", "ChapterStart")
DebugOut("Loading screen: start screen preload started")
ReadFile("scripts/base/playmetrics.lua")
