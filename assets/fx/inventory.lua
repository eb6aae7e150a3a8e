-- The trail of an item flying into the inventory: small glints left behind where the item
-- passes, fading out as they fall a little. The game moves it with the item.
pSpeed = Allocate(2)
pAge = Allocate(1)
SetNumParticles(48)
SetTexture("images/fx/trail")
SetBlendMode(kBlendAdditiveAlpha)

pPosition:Init(dLocus + fRange(Vec2(-10, -10), Vec2(10, 10)))
pSpeed:Init(fRange(Vec2(-8, 4), Vec2(8, 24)))
pAge:Init(0)
pScale:Init(fRange(Value(0.3), Value(0.7)))
pColor:Init(Color(0.9, 0.95, 1, 1))

pAge:Anim(pAge + fTimeScale(Value(1)))
pPosition:Anim(pPosition + fTimeScale(pSpeed))
pColor:Anim(fAlpha(pColor, Value(1) - pAge * 1.6))
Anim(fExpire(fLess(Value(0.6), pAge)))

local perSecond = NewParticleGenerator()
function Update(seconds)
    if gActive then
        CreateParticles(perSecond(60, seconds * 1000))
    end
end
