-- Fireflies about a scene emitter: born on a ring around the effect's place, swaying sideways
-- with the effect's time, pushed by the scene's "wind" (x, y in pixels per second), glowing up
-- and fading out. They are born while the emitter is active.
RegisterDataSource("wind", 2, 0)

pSpeed = Allocate(2)
pPhase = Allocate(1)
pAge = Allocate(1)
SetNumParticles(48)
SetTexture("images/fireflies/firefly2")
SetBlendMode(kBlendAdditiveAlpha)

pPosition:Init(dLocus + f2dRadius(fRange(Value(10), Value(60))))
pSpeed:Init(fRange(Vec2(-6, -10), Vec2(6, 4)))
pPhase:Init(fRange(Value(0), Value(6.28)))
pAge:Init(0)
pScale:Init(fRange(Value(0.4), Value(0.8)))
pColor:Init(Color(0.8, 1, 0.4, 0))

pAge:Anim(pAge + fTimeScale(Value(1)))
pPosition:Anim(pPosition + fTimeScale(pSpeed + wind + fVec(fSin(dTotalTime * 1.5 + pPhase) * 12, 0)))
-- Half a sine over the four seconds of a firefly's life.
pColor:Anim(fAlpha(pColor, fSin(pAge * 0.785)))
Anim(fExpire(fLess(Value(4), pAge)))

local perSecond = NewParticleGenerator()
function Update(seconds)
    if gActive then
        CreateParticles(perSecond(8, seconds * 1000))
    end
end
