-- The spline editor of the developer tools, bound to the square's moth: the description text
-- that follows the moth in the square's items, since its set-up looks the moth up. It loads the
-- moth's shipped path, so the moth flies on untouched until the path is edited; saves go to the
-- desktop. Focus it from the F4 console with SetFocus('SplineEditor'), then E opens it.
function SplineEditorItems()
    return [[
    SplineEditor { name = "SplineEditor"; gameitem = "moth"; UseDesktopForLoad = false; DefaultMorphTime = 0.2 },
]]
end
