-- The spec language of the asset loader, run into every loader's own Lua state before the
-- spec file. The loader binds GetNextFile, _AddFiles, _NamesNoFile, SetFlags, _StartAtlas,
-- _EndAtlas and ReadAhead (the spec's assets then load behind whatever a shown window waits for).

-- Adds (or excludes) every index name below files, one name at a time. A mask that adds nothing
-- is said: a file renamed or gone would otherwise silently drop out of the group.
function DoAddFiles(files, exclude, recurse)
    local found = false
    file = ""
    repeat
        file = GetNextFile(files, file, recurse)
        if file ~= "" then
            found = true
            _AddFiles(file, exclude, false)
        end
    until file == ""
    if not found and not exclude then
        _NamesNoFile(files)
    end
end

-- A folder mask without its one trailing "*".
function CleanFiles(files)
    return (string.gsub(files, "%*$", "", 1))
end

function Add(files) DoAddFiles(CleanFiles(files), false, false) end
function AddTree(files) DoAddFiles(CleanFiles(files), false, true) end
function Exclude(files) DoAddFiles(CleanFiles(files), true, false) end
function ExcludeTree(files) DoAddFiles(CleanFiles(files), true, true) end

-- A group whose images are packed into one texture atlas.
function AsAtlas(t)
    return function()
        _StartAtlas(t.name or "")
        Load(t)
        _EndAtlas()
    end
end

-- A mask of a spec: "-" in front excludes; masks always take subfolders too.
function HandleMask(mask)
    local exclude = false
    if string.sub(mask, 1, 1) == "-" then
        exclude = true
        mask = string.sub(mask, 2)
    end
    DoAddFiles(CleanFiles(mask), exclude, true)
end

function Load(t)
    for _, v in ipairs(t) do
        if type(v) == "table" then
            Load(v)
        elseif type(v) == "function" then
            v()
        else
            HandleMask(tostring(v))
        end
    end
end

-- A spec is a global table of masks, nested tables and atlas groups:
--   SetFlags("chars/hero/", "alpha")
--   HeroScene = {
--       "chars/hero/*",
--       "-chars/hero/unused/*",
--       AsAtlas{ name = "heroparts", "ui/parts/*" },
--   }
