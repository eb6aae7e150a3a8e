-- The glint of an item that may be taken: stars twinkling on and off just above and below the
-- item's middle while it is active, the ones above drifting up, the ones below drifting down.
pSpeed = Allocate(2)
pAge = Allocate(1)
SetNumParticles(16)
SetTexture("images/fireflies/firefly3")
SetBlendMode(kBlendAdditiveAlpha)

pPosition:Init(dLocus + fRange(Vec2(-24, -24), Vec2(24, 24)))
-- Up (against dUp) above the locus, down below it.
pSpeed:Init(fConditionVal(fVec2YLess(pPosition - dLocus, 0), dUp * 8, dUp * -8))
pAge:Init(0)
pScale:Init(fRange(Value(0.3), Value(0.7)))
pColor:Init(Color(1, 0.95, 0.7, 0))

pAge:Anim(pAge + fTimeScale(Value(1)))
pPosition:Anim(pPosition + fTimeScale(pSpeed))
pColor:Anim(fAlpha(pColor, fSin(pAge * 3.14)))
Anim(fExpire(fLess(Value(1), pAge)))

local perSecond = NewParticleGenerator()
function Update(seconds)
    if gActive then
        CreateParticles(perSecond(6, seconds * 1000))
    end
end
