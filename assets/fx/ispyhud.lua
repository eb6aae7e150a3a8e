-- The hidden-object list's effect when an item is found: a ring of glows spinning about the
-- list entry and, above it, a sparkle burst of its own (sparkle.lua, a child effect). The list's
-- five effects are used in turn: each switch-on makes one ring, and the effect then switches
-- itself off, so that it is not kept lit with its scene and the next find lights it again.
pAngle = Allocate(1)
pAge = Allocate(1)
SetNumParticles(24)
SetTexture("images/fireflies/firefly1")
SetBlendMode(kBlendAdditiveAlpha)

pAngle:Init(fRange(Value(0), Value(6.28)))
pAge:Init(0)
pPosition:Init(dLocus)
pUp:Init(dUp)
pScale:Init(Value(0.5))
pColor:Init(Color(1, 0.9, 0.5, 1))

pAge:Anim(pAge + fTimeScale(Value(1)))
pAngle:Anim(pAngle + fTimeScale(Value(4)))
pPosition:Anim(dLocus + fVec(fCos(pAngle), fSin(pAngle)) * 30)
pColor:Anim(fAlpha(pColor, Value(1) - pAge))
Anim(fExpire(fLess(Value(1), pAge)))

CreateFx({spec = "sparkle.lua", x = 0, y = -20, layer = 1})

function Update(seconds)
    if gActive then
        CreateParticles(24)
        gActive = false
    end
end
