-- particles.lua: the library every particle spec runs on. Operators on member handles and on
-- values build expression nodes; Init and Anim compile them into the birth and update streams.
--
-- A spec allocates members (pX = Allocate(2)), sizes the pool (SetNumParticles(n)), picks a
-- texture and blend mode, and files statements:
--   pX:Init(Vec2(0, 0))                      set a member when a particle is born
--   pX:Anim(pX + fTimeScale(pSpeed))         change it on every update
--   Anim(fExpire(fLess(Value(2), pAge)))     a statement that is not an assignment
-- Its Update(seconds) decides the births with CreateParticles(n).
--
-- Members every record starts with: pPosition (2), pUp (2, the quad's up direction and scale),
-- pScale (1), pColor (4, 0..1), pFrame (1, the frame of an animated texture).
--
-- Particle functions (each builds a node): fTimeScale(v) v per second; fAge() the update's
-- milliseconds; fPick(a, b, ...) one at random; fSelect(n, a, b, ...) the n-th from 0;
-- fFade(age, s1, t1, s2, t2, s3, ...) states over times; fHsl(Color(h, s, l, a));
-- fOpenCycle(lo, hi, steps), fClosedCycle(lo, hi, steps); fAlpha(colour, a); fDebug(...) logs;
-- fDistance(a, b); f2dRadius(r) a random point on the circle; f2dRotation(radians) an up
-- vector; fVec(x, y, ...); fRange(a, b) random between; fExpire(t) kills when t is not 0;
-- fLess, fLessEqual, fGreater, fGreaterEqual give 1 or 0.
--
-- Engine functions: Allocate, SetNumParticles, CreateParticles, GetParticleCount, Done,
-- RandomRange, RandomFloat, SetRendererOption1..4, CompileParam, GetParticleMemberParts,
-- AccumulateInitStream, AccumulateAnimStream.

-- Blend modes for SetBlendMode.
kBlendNormal = 0
kBlendOpaque = 1 -- keeps the destination alpha; no alpha test
kBlendAdditiveAlpha = 2
kBlendSubtractive = 3
kBlendMultiplicative = 4
kBlendMode = "blendmode"

ValueMT = {}

-- An expression node: a command and its parameters.
function CreateValue(name, args)
    local node = { cmd = name, params = args }
    setmetatable(node, ValueMT)
    return node
end

local function Binary(name)
    return function(a, b) return CreateValue(name, { a, b }) end
end

-- Lua hands __unm the operand twice; the node keeps one.
local function Negate(a)
    return CreateValue("unm", { a })
end

for _, mt in ipairs({ ValueMT, ParticleMemberMT }) do
    mt.__lt = Binary("lt")
    mt.__le = Binary("le")
    mt.__add = Binary("add")
    mt.__sub = Binary("sub")
    mt.__div = Binary("div")
    mt.__mul = Binary("mul")
    mt.__unm = Negate
end

-- value[k]: component k (from 1) of a computed value.
ValueMT.__index = function(value, key)
    if type(key) == "number" then
        return CreateValue("vindex", { value, key })
    end
    return ValueMT[key]
end

-- member[k]: float k (from 1) of a member; other keys find the member methods.
ParticleMemberMT.__index = function(handle, key)
    if type(key) == "number" then
        local base = GetParticleMemberParts(handle)
        return CreateValue("index", { base, key })
    end
    return ParticleMemberMT[key]
end

-- The sizes of the compiled parameters. The table is local: CompileParam calls back in for
-- nested commands while it is being filled.
function CompileParameters(list)
    local sizes = {}
    table.foreachi(list, function(i, p) sizes[i] = CompileParam(p) end)
    return sizes
end

local function Assign(handle, p)
    local base, size = GetParticleMemberParts(handle)
    CompileParameters({ CreateValue("assign", { p, base, size }) })
end

-- pX:Init(expression): the member's value at birth.
function ParticleMemberMT.Init(handle, p)
    Assign(handle, p)
    AccumulateInitStream()
end

-- pX:Anim(expression): the member's value after every update.
function ParticleMemberMT.Anim(handle, p)
    Assign(handle, p)
    AccumulateAnimStream()
end

function fGreater(a, b) return fLess(b, a) end
function fGreaterEqual(a, b) return fLessEqual(b, a) end

-- A statement run at birth (Init) or on every update (Anim), such as fExpire or fDebug.
function Init(statement)
    CompileParameters({ statement })
    AccumulateInitStream()
end

function Anim(statement)
    CompileParameters({ statement })
    AccumulateAnimStream()
end

-- Creates num particles, then calls the spec's own Create.
function Spawn(num)
    CreateParticles(num)
    Create()
end

-- Constants with operators: Value(100) - pAge, Vec2(x, y), Color(r, g, b, a) (0..1).
function Value(x) return setmetatable({ x }, ValueMT) end
function Vec2(x, y) return setmetatable({ x, y }, ValueMT) end
function Vec3(x, y, z) return setmetatable({ x, y, z }, ValueMT) end
function Color(r, g, b, a) return setmetatable({ r, g, b, a }, ValueMT) end

function SetBlendMode(mode)
    SetRendererOption1(kBlendMode, mode)
end

-- f(perSecond, elapsedMs): whole particles owed for the elapsed milliseconds; the remainder
-- is kept for later calls. A rate of 0 or less owes nothing.
function NewParticleGenerator()
    local accumulated = 0
    local generator = function(pps, elapsed)
        if not (pps > 0) then
            return 0
        end
        accumulated = accumulated + elapsed
        local n = math.floor((accumulated / 1000) * pps)
        accumulated = accumulated - math.floor(n * 1000 / pps)
        return n
    end
    ParticlesPerSecond = generator
    return generator
end

-- f(elapsed): true once the seconds have run out (on the call after they did).
function NewTimeout(seconds)
    local duration = seconds
    return function(elapsed)
        if duration < 0 then
            return true
        end
        duration = duration - elapsed
        return false
    end
end

function SetTexture(texture)
    _SetTexture(texture)
end

function RequireVelocity()
    if not pVelocity then
        pVelocity = Allocate(2)
    end
end

-- pVelocity's y grows by accel per second.
function SetUpGravity(accel)
    RequireVelocity()
    pVelocity:Anim(pVelocity + fTimeScale(Vec2(0, accel)))
end

function Update() end

-- Editor hooks: outside the editor they answer their defaults.
function GUI_Slider(default) return default end
function GUI_Texture(default) return default end
function GUI_Select(default) return default end
function GUI_PickTexture(default) return default end
function GUI_ColorPick(r, g, b, a) return r, g, b, a end
function GUI_Graph(t) return t end
