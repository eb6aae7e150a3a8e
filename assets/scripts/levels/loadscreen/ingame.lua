-- The loading screen: starts the start screen's preload on the window script's loaders, whose
-- mean progress the engine reports as its load progress; the faces' files go first.
Load("scripts/loaders/startscreen.lua", "StartScreenFaces")
Load("scripts/loaders/startscreen.lua", "StartScreen")
DebugOut("Loading screen: start screen preload started")
ReadFile("scripts/base/playmetrics.lua")
