-- The sounds every set starts from, run before a level's own set script: the menu's music and no
-- ambients. A level's set script replaces what its scenes play.
Musics = { { music = "mainmenumusic" } }
Ambients = {}
ISpyMusics = {}
ISpyAmbients = {}
