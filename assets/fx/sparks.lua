-- Sparks rising from the lantern of the start screen: born on a small circle about it,
-- drifting up while they spin, turning red and fading out.
pSpeed = Allocate(2)
pSpin = Allocate(1)
SetNumParticles(64)
SetTexture("images/fireflies/firefly1")
SetBlendMode(kBlendAdditiveAlpha)

pPosition:Init(f2dRadius(10))
pSpeed:Init(fRange(Vec2(-12, -60), Vec2(12, -30)))
pSpin:Init(fRange(Value(0), Value(6.28)))
pScale:Init(fRange(Value(0.5), Value(0.9)))
pColor:Init(Color(1, 0.85, 0.4, 1))

pPosition:Anim(pPosition + fTimeScale(pSpeed))
pSpin:Anim(pSpin + fTimeScale(Value(3)))
pUp:Anim(f2dRotation(pSpin))
pColor:Anim(pColor - fTimeScale(Color(0, 0.3, 0.2, 0.7)))
Anim(fExpire(fLess(pColor[4], Value(0))))

local perSecond = NewParticleGenerator()
function Update(seconds)
    CreateParticles(perSecond(20, seconds * 1000))
end
