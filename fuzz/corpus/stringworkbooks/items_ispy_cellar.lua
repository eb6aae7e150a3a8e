-- The cellar's hidden-object items, as the string workbooks and the picture collector read them.
function AddISpyItems_cellar(t)
    GameItem { name = "it_spoon", state = itAvailable, image = "spoon" }
    GameItem { name = "it_Cup", state = itAvailable, image = "cup.png" }
    GameItem { name = "it_spoon", state = itAvailable, image = "spoon" }
    GameItem { name = "it_lamp", state = itAvailable, image = "lamp" }
    GameItem { name = "it_lamp", state = itAvailable, image = "lamp" }
    GameItem { name = "it_gate", state = itAvailable + itTrigger, image = "gate" }
    GameItem { name = "it_pair", state = itAvailable + itTrigger, countableName = "pairs", image = "pair" }
    GameItem { name = "it_layer_bg", state = itAvailable, image = "bg" }
    GameItem { name = "it_for_later", state = itAvailable, image = "later" }
    GameItem { name = "it_hidden", state = itDisabled, image = "hidden" }
    GameItem { name = "it_plain", state = itAvailable }
    GameItem { name = "it_long", state = itAvailable, image = "long" }
    GameItem { name = "it_fish", state = itAvailable, image = "fish" }
end
