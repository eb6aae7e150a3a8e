-- The hint: a warm glow that the game flies to the place of the hint, leaving a trail of sparks
-- behind it while it is active. The game moves it by its place (dLocus).
pSpeed = Allocate(2)
pAge = Allocate(1)
SetNumParticles(64)
SetTexture("images/fx/hint_glow")
SetBlendMode(kBlendAdditiveAlpha)

pPosition:Init(dLocus + fRange(Vec2(-6, -6), Vec2(6, 6)))
pSpeed:Init(fRange(Vec2(-12, -12), Vec2(12, 12)))
pAge:Init(0)
pScale:Init(fRange(Value(0.4), Value(0.9)))
pColor:Init(Color(1, 0.85, 0.45, 1))

pAge:Anim(pAge + fTimeScale(Value(1)))
pPosition:Anim(pPosition + fTimeScale(pSpeed))
pScale:Anim(pScale - fTimeScale(Value(0.8)))
pColor:Anim(fAlpha(pColor, Value(1) - pAge * 2))
Anim(fExpire(fLess(Value(0.5), pAge)))

local perSecond = NewParticleGenerator()
function Update(seconds)
    if gActive then
        CreateParticles(perSecond(90, seconds * 1000))
    end
end
