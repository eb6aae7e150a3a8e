-- The glitter over a found item: the game moves the effect to a random visible pixel of the item
-- every frame, and each place it visits lights a star that twinkles once and goes out.
pAge = Allocate(1)
SetNumParticles(40)
SetTexture("images/fx/glint")
SetBlendMode(kBlendAdditiveAlpha)

pPosition:Init(dLocus)
pAge:Init(0)
pScale:Init(fRange(Value(0.2), Value(0.5)))
pColor:Init(Color(1, 1, 0.9, 0))

pAge:Anim(pAge + fTimeScale(Value(1)))
-- Half a sine over the star's 0.4 s.
pColor:Anim(fAlpha(pColor, fSin(pAge * 7.85)))
Anim(fExpire(fLess(Value(0.4), pAge)))

local perSecond = NewParticleGenerator()
function Update(seconds)
    if gActive then
        CreateParticles(perSecond(50, seconds * 1000))
    end
end
