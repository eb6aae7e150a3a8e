-- The square's extras: the opening movie replayed in the game window, and the lantern turning in
-- its own close-up. Each close-up builds its windows only while it shows, so neither the movie
-- window nor the model is there to take keys or clicks in the rest of the chapter.

-- The opening movie over the square. OpeningsPlayed counts the movies played to their end; at the
-- end the close-up hides, which lets its movie window go.
function OpeningScene()
    return ImageWindow {
        name = "openingscene"; x = 0; y = 0; w = 1024; h = 768;
        childrenItems = [[
            TheoraMovieWindow {
                name = "openingmovie"; x = 0; y = 0; w = 1024; h = 768;
                OnComplete = "OpeningEnded()";
            },
        ]];
    }
end

function PlayOpening()
    ShowWindow("openingscene", true)
    LoadGameSceneChildren("openingscene")
    Video_Play("openingmovie", "movies/fireflies.mkv", true)
end

function OpeningEnded()
    OpeningsPlayed = (OpeningsPlayed or 0) + 1
    ShowWindow("openingscene", false)
end

-- The lantern's close-up: the sample model in a window covering the screen (model units are the
-- screen's pixels, y down), turned a step about its upright axis each time TurnLantern is called.
function LanternCloseUp()
    return ImageWindow {
        name = "lanterncloseup"; x = 0; y = 0; w = 1024; h = 768;
        childrenItems = [[
            GameItem3D {
                name = "lantern3d"; x = 0; y = 0; w = 1024; h = 768;
                model = "models/lantern.p3d<lantern>";
                modelPos = { x = 512, y = 420, z = 0.5 }; scaleXYZ = { x = 120, y = -120, z = 0.2 };
            },
        ]];
    }
end

function ShowLanternCloseUp(show)
    ShowWindow("lanterncloseup", show)
    if show then
        LoadGameSceneChildren("lanterncloseup")
    else
        RemoveGameSceneChildren("lanterncloseup")
    end
end

function TurnLantern(degrees)
    GameItem3D_RotateY("lantern3d", degrees)
end
