// Ogg Vorbis files made for the sound tests and benchmarks: a tone of a given length, encoded in
// memory with the Vorbis encoder.
#pragma once

#include <cstdint>
#include <string>

namespace WispTest {

// The bytes of an Ogg Vorbis stream of a sine tone (one frequency per channel) with exactly the
// given number of frames; empty when the encoder refuses the rate or channel count.
std::string EncodeOggTone(int channels, int rate, int64_t frames, float frequency = 440.0f);

} // namespace WispTest
