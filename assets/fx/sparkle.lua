-- One sparkle: a burst of small stars flying out from the effect's place and shrinking away.
-- It bursts each time it is switched on (the game's item sparkle is one effect that every item
-- shares and switches on again at the next item), then switches itself off; switched on from the
-- start, it bursts on its first update.
pSpeed = Allocate(2)
pAge = Allocate(1)
SetNumParticles(12)
SetTexture("images/fireflies/firefly4")
SetBlendMode(kBlendAdditiveAlpha)

pPosition:Init(dLocus)
pSpeed:Init(f2dRadius(fRange(Value(20), Value(50))))
pAge:Init(0)
pScale:Init(fRange(Value(0.3), Value(0.6)))
pColor:Init(Color(1, 1, 0.85, 1))

pAge:Anim(pAge + fTimeScale(Value(1)))
pPosition:Anim(pPosition + fTimeScale(pSpeed))
pScale:Anim(pScale - fTimeScale(Value(0.6)))
Anim(fExpire(fLess(pScale, Value(0))))

function Update(seconds)
    if gActive then
        CreateParticles(12)
        gActive = false
    end
end
