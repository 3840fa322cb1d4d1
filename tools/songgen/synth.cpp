// Instrument synthesis. Loops are made seamless by building every looped sound from partials
// that complete a whole number of cycles within the loop, with all parameters static there.
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
constexpr double kPalClock = 3546894.6;
constexpr double kLn2 = 0.69314718055994530942;

// Small deterministic noise source (xorshift), values in [-1, 1).
struct Noise {
  uint32_t state;
  double Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<double>(state) / 2147483648.0 - 1.0;
  }
};

// Deterministic stand-ins for the C library's tanh and log2, built on Exp and exact steps.
double Tanh(double x) {
  double e = Exp(2 * x);
  return (e - 1) / (e + 1);
}

double Log2(double x) {
  int exponent = 0;
  double m = std::frexp(x, &exponent);  // x = m * 2^exponent, m in [0.5, 1): exact
  double y = (m - 1) / (m + 1), y2 = y * y, term = y, sum = 0;
  for (int k = 1; k < 40; k += 2) {
    sum += term / k;
    term *= y2;
  }
  return exponent + 2 * sum / kLn2;
}

double SemitonesToRatio(double semitones) { return Exp(semitones / 12.0 * kLn2); }

// A factor that falls from 1 at n = 0 to exactly 0 at n = length, with the given curvature, so
// that whatever it shapes is truly static from there on.
double FallingCurve(int n, int length, int power) {
  if (n >= length) return 0;
  double x = 1.0 - static_cast<double>(n) / length;
  double y = 1;
  for (int i = 0; i < power; ++i) y *= x;
  return y;
}

// Short raised-cosine fade-in so no sound starts with a step.
double FadeIn(int n, int length) {
  if (n >= length) return 1;
  return 0.5 - 0.5 * Sine(kPi * n / length + kPi / 2);
}

std::vector<double> SineTable(int length) {
  std::vector<double> table(length);
  for (int i = 0; i < length; ++i) table[i] = Sine(kTwoPi * i / length);
  return table;
}

// The loop length (even, in samples) in which a tone of `frequency` at `rate` completes the
// nearest whole number of cycles with the smallest pitch error.
int FindLoopLength(double frequency, double rate, int minLength, int maxLength) {
  int best = minLength;
  double bestError = 1e9;
  for (int length = minLength; length <= maxLength; length += 2) {
    double cycles = frequency * length / rate;
    double whole = std::floor(cycles + 0.5);
    double error = std::abs(whole / cycles - 1.0);
    if (error < bestError - 1e-12) {
      bestError = error;
      best = length;
    }
  }
  return best;
}

int CyclesIn(double frequency, double rate, int length) {
  return static_cast<int>(std::floor(frequency * length / rate + 0.5));
}

// Scales to 8 bits with headroom; the first two bytes of one-shot sounds stay zero because
// trackers repeat them once a sound without a loop has ended.
std::vector<int8_t> ToSigned8(const std::vector<double>& wave, double peakFraction) {
  double peak = 1e-9;
  for (double v : wave) peak = std::max(peak, std::abs(v));
  double scale = peakFraction * 127.0 / peak;
  std::vector<int8_t> out(wave.size() + (wave.size() & 1), 0);
  for (size_t i = 0; i < wave.size(); ++i) {
    int v = static_cast<int>(std::floor(wave[i] * scale + 0.5));
    out[i] = static_cast<int8_t>(std::clamp(v, -127, 127));
  }
  return out;
}

void EndSilently(std::vector<double>& wave, int fadeLength) {
  int size = static_cast<int>(wave.size());
  for (int i = 0; i < fadeLength && i < size; ++i)
    wave[size - 1 - i] *= static_cast<double>(i) / fadeLength;
  wave[0] = 0;
  if (size > 1) wave[1] = 0;
}

}  // namespace

double Sine(double x) {
  double turns = std::floor(x / kTwoPi + 0.5);
  double r = x - turns * kTwoPi;
  if (r > kPi / 2) r = kPi - r;
  if (r < -kPi / 2) r = -kPi - r;
  double r2 = r * r;
  double term = r, sum = r;
  for (int k = 1; k <= 8; ++k) {
    term *= -r2 / ((2 * k) * (2 * k + 1));
    sum += term;
  }
  return sum;
}

double Exp(double x) {
  if (x < -700) return 0;
  int halvings = 0;
  while (std::abs(x) > 0.25) {
    x /= 2;
    ++halvings;
  }
  double term = 1, sum = 1;
  for (int k = 1; k <= 12; ++k) {
    term *= x / k;
    sum += term;
  }
  for (int i = 0; i < halvings; ++i) sum *= sum;
  return sum;
}

double RateOfPeriod(int period) { return kPalClock / period; }

namespace {

// One sine component of a looped sound: a whole number of cycles per loop, so the loop wraps
// without a step.
struct Partial {
  int64_t cycles;
  int64_t offset;  // starting phase, in table steps
  double amplitude;
  double frequency;  // Hz at the sample's own rate
};

// Sums the partials over an attack and one loop. `gain` shapes each partial by time and
// frequency; it must not depend on the time from `attack` on, so the loop is static.
template <typename Gain>
std::vector<double> SumPartials(const std::vector<Partial>& partials, int attack, int loopLength,
                                Gain gain) {
  const std::vector<double> table = SineTable(loopLength);
  std::vector<double> wave(static_cast<size_t>(attack + loopLength));
  std::vector<double> static_gain(partials.size());
  for (size_t i = 0; i < partials.size(); ++i) static_gain[i] = gain(attack, partials[i].frequency);
  for (int n = 0; n < attack + loopLength; ++n) {
    double sum = 0;
    for (size_t i = 0; i < partials.size(); ++i) {
      const Partial& p = partials[i];
      double g = n < attack ? gain(n, p.frequency) : static_gain[i];
      sum += p.amplitude * g * table[static_cast<size_t>((p.cycles * n + p.offset) % loopLength)];
    }
    wave[static_cast<size_t>(n)] = sum;
  }
  return wave;
}

// The magnitude of a two-pole low-pass with cutoff fc and resonance q at frequency f.
double LowPass(double f, double fc, double q) {
  double x = f / fc;
  return 1 / std::sqrt((1 - x * x) * (1 - x * x) + x * x / (q * q));
}

// A bump of the given height around `centre`, `width` in octaves.
double Resonance(double f, double centre, double width) {
  double octaves = Log2(f / centre) / width;
  return Exp(-octaves * octaves);
}

// Partials of an ensemble: every tone of the chord played by several voices a few cents
// apart, each a harmonic series whose h-th partial has the amplitude `spectrum`(h).
template <typename Spectrum>
std::vector<Partial> Ensemble(double root, const int* intervals, int intervalCount, double rate,
                              int loopLength, const double* cents, int voiceCount,
                              Spectrum spectrum, uint32_t seed) {
  static constexpr double kToneWeight[] = {1.0, 0.8, 0.7, 0.6, 0.5};
  std::vector<Partial> partials;
  Noise noise{seed};
  for (int t = 0; t < intervalCount; ++t) {
    double frequency = root * SemitonesToRatio(intervals[t]);
    int centre = CyclesIn(frequency, rate, loopLength);
    int last = -1;
    for (int v = 0; v < voiceCount; ++v) {
      int cycles = CyclesIn(frequency * SemitonesToRatio(cents[v] / 100), rate, loopLength);
      if (cents[v] != 0 && cycles == centre) cycles += cents[v] > 0 ? 1 : -1;
      if (cycles <= last) cycles = last + 1;
      last = cycles;
      int64_t offset = static_cast<int64_t>((noise.Next() + 1) * 0.5 * loopLength);
      for (int h = 1; h * cycles < loopLength * 0.45; ++h)
        partials.push_back({static_cast<int64_t>(h) * cycles, offset * h,
                            kToneWeight[t] * spectrum(h) / voiceCount,
                            static_cast<double>(h) * cycles * rate / loopLength});
    }
  }
  return partials;
}

// A single voice's harmonic series, tuned by the loop length.
template <typename Spectrum>
std::vector<Partial> Harmonics(int cycles, double rate, int loopLength, Spectrum spectrum) {
  std::vector<Partial> partials;
  for (int h = 1; h * cycles < loopLength * 0.45; ++h)
    partials.push_back({static_cast<int64_t>(h) * cycles, 0, spectrum(h),
                        static_cast<double>(h) * cycles * rate / loopLength});
  return partials;
}

void ApplyEnvelope(std::vector<double>& wave, int fadeIn) {
  for (int n = 0; n < fadeIn && n < static_cast<int>(wave.size()); ++n)
    wave[static_cast<size_t>(n)] *= FadeIn(n, fadeIn);
}

}  // namespace

// A string section playing a chord: five bowed voices per tone a few cents apart, saw-like,
// through the resonances of a wooden body; the bow's bite opens the tone during the attack.
// Played at C-2 it sounds a C chord from C3 up.
SongSample MakeStrings(const char* name, const int* intervals, int intervalCount) {
  const double rate = RateOfPeriod(428);
  const int loopLength = 32768, attack = 6144;
  static constexpr double kCents[] = {-11, -5, 0, 5, 11};
  std::vector<Partial> partials =
      Ensemble(130.8128, intervals, intervalCount, rate, loopLength, kCents, 5,
               [](int h) { return 1.0 / h; }, 0x5eed1234u + static_cast<uint32_t>(intervals[intervalCount - 1]));
  auto gain = [&](int n, double f) {
    double body = 1 + 0.9 * Resonance(f, 420, 0.35) + 0.6 * Resonance(f, 1250, 0.4) +
                  0.3 * Resonance(f, 2600, 0.3);
    double cutoff = 2300 - 1100 * FallingCurve(n, attack, 2) + 900 * FallingCurve(n, attack / 6, 2);
    return body * LowPass(f, cutoff, 0.8);
  };
  std::vector<double> wave = SumPartials(partials, attack, loopLength, gain);
  ApplyEnvelope(wave, 2400);
  return {name, ToSigned8(wave, 0.92), 64, attack, loopLength};
}

// A choir singing "ah" on a chord: six voices per tone, a soft glottal series shaped by the
// vowel's three formants. Played at C-2 it sounds a C chord from C3 up.
SongSample MakeChoir(const char* name, const int* intervals, int intervalCount) {
  const double rate = RateOfPeriod(428);
  const int loopLength = 32768, attack = 4096;
  static constexpr double kCents[] = {-16, -9, -3, 3, 9, 16};
  std::vector<Partial> partials =
      Ensemble(130.8128, intervals, intervalCount, rate, loopLength, kCents, 6,
               [](int h) { return 1 / std::sqrt(static_cast<double>(h)); },
               0xc401u + static_cast<uint32_t>(intervals[intervalCount - 1]));
  auto gain = [](int, double f) {
    auto formant = [f](double centre, double width) {
      double x = (f - centre) / width;
      return 1 / (1 + x * x);
    };
    double glottal = 1 / (1 + f / 300);
    double chest = 0.35 / (1 + (f / 260) * (f / 260));  // the low voices' fundamentals
    return glottal * (0.05 + chest + formant(760, 110) + 0.55 * formant(1180, 130) +
                      0.22 * formant(2650, 200));
  };
  std::vector<double> wave = SumPartials(partials, attack, loopLength, gain);
  ApplyEnvelope(wave, 3000);
  return {name, ToSigned8(wave, 0.92), 64, attack, loopLength};
}

// An analogue-style bass: a saw under a resonant low-pass that snaps shut after the attack,
// with a sine an octave down for weight. Played at C-2 it sounds C2 (65.4 Hz).
SongSample MakeSynthBass() {
  const double rate = RateOfPeriod(428);
  const double frequency = 65.4064;
  const int loopLength = FindLoopLength(frequency, rate, 2000, 9000);
  const int cycles = CyclesIn(frequency, rate, loopLength);
  const int attack = 3600;
  std::vector<Partial> partials = Harmonics(cycles, rate, loopLength, [](int h) { return 1.0 / h; });
  partials[0].amplitude += 0.6;
  auto gain = [&](int n, double f) {
    double snap = FallingCurve(n, attack, 3);
    double cutoff = 320 + 2200 * snap;
    double level = 0.75 + 0.45 * snap;
    return level * LowPass(f, cutoff, 1.4 + 1.8 * snap);
  };
  std::vector<double> wave = SumPartials(partials, attack, loopLength, gain);
  ApplyEnvelope(wave, 30);
  return {"synth bass", ToSigned8(wave, 0.92), 64, attack, loopLength};
}

// A fingered bass: a round tone whose upper harmonics ring for a moment after the pluck.
// Played at C-2 it sounds C2.
SongSample MakeFingerBass() {
  const double rate = RateOfPeriod(428);
  const double frequency = 65.4064;
  const int loopLength = FindLoopLength(frequency, rate, 2000, 9000);
  const int cycles = CyclesIn(frequency, rate, loopLength);
  const int attack = 5200;
  std::vector<Partial> partials =
      Harmonics(cycles, rate, loopLength, [](int h) { return 1.0 / (h * h) + (h < 12 ? 0.08 / h : 0); });
  auto gain = [&](int n, double f) {
    double pluck = FallingCurve(n, attack, 4);
    double fade = FallingCurve(n, attack / 4, 2);
    double cutoff = 260 + 1400 * fade;
    return (0.7 + 0.5 * pluck) * LowPass(f, cutoff, 0.9);
  };
  std::vector<double> wave = SumPartials(partials, attack, loopLength, gain);
  ApplyEnvelope(wave, 24);
  return {"finger bass", ToSigned8(wave, 0.92), 64, attack, loopLength};
}

// A lead of three saws a few cents apart, bright at the strike and settling a little; the
// player's vibrato gives it its life. Played at C-2 it sounds middle C.
SongSample MakeSawLead() {
  const double rate = RateOfPeriod(428);
  const int loopLength = 32768, attack = 2400;
  static constexpr int kSemitones[] = {0};
  static constexpr double kCents[] = {-7, 0, 7};
  std::vector<Partial> partials =
      Ensemble(261.6256, kSemitones, 1, rate, loopLength, kCents, 3,
               [](int h) { return (h % 2 ? 1.0 : 0.7) / h; }, 0x1eadu);
  auto gain = [&](int n, double f) {
    double strike = FallingCurve(n, attack, 2);
    return (0.8 + 0.35 * strike) * LowPass(f, 2300 + 1600 * strike, 1.3);
  };
  std::vector<double> wave = SumPartials(partials, attack, loopLength, gain);
  ApplyEnvelope(wave, 40);
  return {"saw lead", ToSigned8(wave, 0.92), 64, attack, loopLength};
}

// A flute: a nearly pure tone with a breathy chiff at the start. Played at C-2 it sounds
// middle C.
SongSample MakeFlute() {
  const double rate = RateOfPeriod(428);
  const double frequency = 261.6256;
  const int loopLength = FindLoopLength(frequency, rate, 3000, 12000);
  const int cycles = CyclesIn(frequency, rate, loopLength);
  const int attack = 3200;
  static constexpr double kLevels[] = {1.0, 0.32, 0.14, 0.06, 0.03};
  std::vector<Partial> partials =
      Harmonics(cycles, rate, loopLength, [](int h) { return h <= 5 ? kLevels[h - 1] : 0.0; });
  auto gain = [&](int n, double f) {
    double chiff = FallingCurve(n, attack / 3, 2);
    return f > frequency * 1.5 ? 1 + 1.5 * chiff : 1.0;
  };
  std::vector<double> wave = SumPartials(partials, attack, loopLength, gain);
  Noise noise{0xf107eu};
  double breath = 0;
  for (int n = 0; n < attack; ++n) {
    breath += 0.3 * (noise.Next() - breath);
    wave[static_cast<size_t>(n)] += 0.35 * breath * FallingCurve(n, attack / 2, 3);
  }
  ApplyEnvelope(wave, 900);
  return {"flute", ToSigned8(wave, 0.92), 64, attack, loopLength};
}

// A square wave of a quarter duty cycle, band-limited: the bright chip tone that carries the
// arpeggiated chords. Played at C-2 it sounds middle C.
SongSample MakeChip() {
  const double rate = RateOfPeriod(428);
  const double frequency = 261.6256;
  const int loopLength = FindLoopLength(frequency, rate, 1000, 4000);
  const int cycles = CyclesIn(frequency, rate, loopLength);
  std::vector<Partial> partials = Harmonics(cycles, rate, loopLength, [](int h) {
    return std::abs(Sine(kPi * h * 0.25)) / h;
  });
  std::vector<double> wave = SumPartials(partials, 0, loopLength, [](int, double f) {
    return LowPass(f, 3000, 0.7);
  });
  return {"chip", ToSigned8(wave, 0.9), 64, 0, loopLength};
}

// An electric bell: an FM tone whose brightness falls to a soft sustain, with inharmonic bell
// partials that ring out during the attack. Played at C-2 it sounds middle C.
SongSample MakeBell() {
  const double rate = RateOfPeriod(428);
  const double frequency = 261.6256;
  const int loopLength = FindLoopLength(frequency, rate, 3000, 12000);
  const int cycles = CyclesIn(frequency, rate, loopLength);
  const int attack = 7400;
  const std::vector<double> table = SineTable(loopLength);
  static constexpr struct {
    double ratio, level;
    int decayFraction;  // of the attack, in eighths
  } kBellPartials[] = {
      {2.76, 0.30, 8},
      {5.40, 0.16, 5},
      {8.93, 0.08, 3},
  };

  std::vector<double> wave(attack + loopLength);
  for (int n = 0; n < static_cast<int>(wave.size()); ++n) {
    int64_t step = (static_cast<int64_t>(cycles) * n) % loopLength;
    double index = 0.6 + 1.4 * FallingCurve(n, attack, 3);
    double modulator = table[step];
    double sum = Sine(kTwoPi * step / loopLength + index * modulator);
    double level = 0.35 + 0.65 * FallingCurve(n, attack, 3);
    sum *= level;
    for (const auto& p : kBellPartials) {
      double envelope = FallingCurve(n, attack * p.decayFraction / 8, 4);
      if (envelope > 0) sum += p.level * envelope * Sine(kTwoPi * frequency * p.ratio * n / rate);
    }
    wave[n] = sum * FadeIn(n, 24);
  }
  return {"bell lead", ToSigned8(wave, 0.92), 64, attack, loopLength};
}

// A harp string (Karplus-Strong with a fractional all-pass tuning). Played at C-3 it sounds
// C5; it rings out to silence, so it has no loop.
SongSample MakePluck() {
  const double rate = RateOfPeriod(214);
  const double frequency = 523.2511;
  const int size = static_cast<int>(rate * 1.4);
  double delay = rate / frequency - 0.5;
  int whole = static_cast<int>(delay);
  double fraction = delay - whole;
  if (fraction < 0.1) {
    whole -= 1;
    fraction += 1;
  }
  const double allpass = (1 - fraction) / (1 + fraction);

  Noise noise{0x0b1ec7u};
  std::vector<double> line(whole);
  double smooth = 0;
  for (double& v : line) {
    smooth = 0.6 * smooth + 0.4 * noise.Next();  // a softer pick
    v = smooth;
  }
  std::vector<double> wave(size);
  double previous = 0, allpassIn = 0, allpassOut = 0;
  for (int n = 0; n < size; ++n) {
    double current = line[n % whole];
    double averaged = 0.4985 * (current + previous);
    previous = current;
    double tuned = allpass * averaged + allpassIn - allpass * allpassOut;
    allpassIn = averaged;
    allpassOut = tuned;
    line[n % whole] = tuned;
    wave[n] = current * FadeIn(n, 16);
  }
  EndSilently(wave, size / 4);
  return {"harp", ToSigned8(wave, 0.9), 64, 0, 0};
}

// A kick with body: a sine whose pitch falls from 160 to 46 Hz, its second harmonic for the
// knock, driven into soft saturation, with a short beater click. Played at C-3.
SongSample MakeKick() {
  const double rate = RateOfPeriod(214);
  const int size = static_cast<int>(rate * 0.45);
  Noise noise{0x00c0ffeeu};
  std::vector<double> wave(static_cast<size_t>(size));
  double phase = 0;
  for (int n = 0; n < size; ++n) {
    double t = n / rate;
    phase += kTwoPi * (46 + 114 * Exp(-t / 0.035)) / rate;
    double body = (Sine(phase) + 0.25 * Sine(2 * phase) * Exp(-t / 0.04)) * Exp(-t / 0.2);
    double click = 0.35 * noise.Next() * Exp(-t / 0.0025);
    wave[static_cast<size_t>(n)] = Tanh(1.8 * (body + click)) * FadeIn(n, 8);
  }
  EndSilently(wave, size / 5);
  return {"kick", ToSigned8(wave, 0.95), 64, 0, 0};
}

// A snare with body: two drum-head tones under band-passed noise, whose rattle rings on in a
// quieter tail. Played at A-3.
SongSample MakeSnare() {
  const double rate = RateOfPeriod(127);
  const int size = static_cast<int>(rate * 0.38);
  Noise noise{0x5a4e2eu};
  std::vector<double> wave(static_cast<size_t>(size));
  double low = 0, previousLow = 0;
  for (int n = 0; n < size; ++n) {
    double t = n / rate;
    low += 0.5 * (noise.Next() - low);
    double band = low - previousLow;  // takes off the lowest rumble
    previousLow = low;
    double rattle = 1.5 * band * (0.8 * Exp(-t / 0.05) + 0.25 * Exp(-t / 0.16));
    double pitch = 1 + 0.25 * Exp(-t / 0.01);
    double head = (0.75 * Sine(kTwoPi * 182 * pitch * t) + 0.4 * Sine(kTwoPi * 331 * pitch * t)) *
                  Exp(-t / 0.055);
    wave[static_cast<size_t>(n)] = Tanh(1.4 * (rattle + head)) * FadeIn(n, 6);
  }
  EndSilently(wave, size / 5);
  return {"snare", ToSigned8(wave, 0.9), 64, 0, 0};
}

// A tom: a sine that drops a fifth as the head settles, with a little stick noise. Played at
// C-3 it sounds 150 Hz; the fills play it lower.
SongSample MakeTom() {
  const double rate = RateOfPeriod(214);
  const int size = static_cast<int>(rate * 0.5);
  Noise noise{0x7011u};
  std::vector<double> wave(static_cast<size_t>(size));
  double phase = 0;
  for (int n = 0; n < size; ++n) {
    double t = n / rate;
    phase += kTwoPi * (150 + 75 * Exp(-t / 0.05)) / rate;
    double body = (Sine(phase) + 0.2 * Sine(1.5 * phase)) * Exp(-t / 0.16);
    double stick = 0.3 * noise.Next() * Exp(-t / 0.006);
    wave[static_cast<size_t>(n)] = Tanh(1.3 * (body + stick)) * FadeIn(n, 8);
  }
  EndSilently(wave, size / 5);
  return {"tom", ToSigned8(wave, 0.92), 64, 0, 0};
}

// A closed hi-hat from twice high-passed noise with a very short decay. Played at B-3.
SongSample MakeHat() {
  const double rate = RateOfPeriod(113);
  const int size = static_cast<int>(rate * 0.09);
  Noise noise{0x4a7u};
  std::vector<double> wave(size);
  double previous = 0, previousHigh = 0;
  for (int n = 0; n < size; ++n) {
    double t = n / rate;
    double x = noise.Next();
    double high = x - previous;
    previous = x;
    double higher = high - 0.5 * previousHigh;
    previousHigh = high;
    wave[n] = higher * Exp(-t / 0.02) * FadeIn(n, 6);
  }
  EndSilently(wave, size / 4);
  return {"hihat", ToSigned8(wave, 0.85), 64, 0, 0};
}
