// The scenes' animation lists that the game's frame steps: the active scene's and the main
// scene's. The scene windows come later; until then there are none.
#pragma once

class TAniList;

// The ani list of the active scene; null when there is none.
TAniList* GetActiveSceneAniList();
// The ani list of the window "MainGameScene"; null when there is none.
TAniList* GetMainSceneAniList();
