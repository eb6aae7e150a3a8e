-- Lantern Night's sound sets, one per scene; the level names the scene it enters in SoundScene
-- before it morphs. The square and the cellar share nothing: the morph cross-fades.
local kSets = {
    square = {
        musics = { { music = "village" } },
        ambients = {
            { sound = "wind", volume = 0.6 },
            { sound = "owl", period = 9, volume = 0.8, phase = 3 },
        },
    },
    cellar = {
        musics = { { music = "cellar" } },
        ambients = {},
    },
}

local set = kSets[SoundScene or "square"] or kSets.square
Musics = set.musics
Ambients = set.ambients
