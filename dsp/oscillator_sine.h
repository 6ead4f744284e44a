// The oscillator's sine and square samples for a run of angles, fast and yet
// exactly the samples of the scalar formula
//   sine:   int16(float(sin(double(a)) * 15000.0))
//   square: float(sin(double(a)) * 15000.0) < 0 ? -15000 : +15000
// for every float angle a. No globals: tests and other builds run it alone.
#pragma once
#include <cstdint>

// Angles the error bound was checked for: every float from 0 up to this. The
// oscillator forms at most 16383 * 11025 Hz * 2 pi / 22050 + 2 pi, about 51474.
constexpr float kSineDomainEnd = 51500.0f;

// Bound on |ApproxSine(x) - sin(x)| over the domain, and on that difference
// divided by x for x below 1: the series' first omitted term at pi/2 (6.0e-12)
// plus rounding. Checked against the library over every angle of the domain.
constexpr double kApproxSineError = 7e-12;

// A sine in plain IEEE double steps, nothing contracted: the same bits on every
// machine and at every vector width. Reduced by multiples of pi into
// [-pi/2, pi/2], then the odd Taylor series up to r^15.
double ApproxSine(double x);

// Writes the sine (square false) or square samples of `count` angles and
// returns how many of them the scalar formula made: those whose approximate
// value lies so close to a rounding boundary that the error bound could move
// it across, and angles outside the checked domain.
int32_t OscillatorSamples(const float* angles, int16_t* out, int32_t count, bool square);

// The same, by one named instruction-set variant; OscillatorSamples uses the
// chosen one (dsp/block_loop.h). Every variant performs the same IEEE steps.
struct SineVariant {
  const char* name;
  int32_t (*run)(const float* angles, int16_t* out, int32_t count, bool square);
};
// The variants this processor can run, best first; returns their count.
int32_t SineVariants(const SineVariant** variants);

// The scalar formula itself, one sample.
int16_t ReferenceSample(float angle, bool square);
