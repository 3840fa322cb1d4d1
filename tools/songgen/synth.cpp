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

// A chord of detuned saws, band-limited, under a two-pole low-pass that opens during the swell
// and then breathes slowly once per loop. Played at C-2 it sounds a C chord from C3 up.
SongSample MakePad(const char* name, const int* intervals, int intervalCount) {
  const double rate = RateOfPeriod(428);
  const double root = 130.8128;
  const int loopLength = 32768;
  const int attack = 4096;
  const int size = attack + loopLength;
  const std::vector<double> table = SineTable(loopLength);
  static constexpr double kToneWeight[] = {1.0, 0.8, 0.7, 0.6, 0.5};

  struct Partial {
    int64_t cycles;  // per loop
    int64_t offset;  // starting phase, in table steps
    double amplitude;
    double frequency;  // Hz
  };
  std::vector<Partial> partials;
  Noise noise{0x5eed1234u + static_cast<uint32_t>(intervals[intervalCount - 1])};
  for (int t = 0; t < intervalCount; ++t) {
    double frequency = root * SemitonesToRatio(intervals[t]);
    int centre = CyclesIn(frequency, rate, loopLength);
    int spread = std::max(1, static_cast<int>(centre * 0.0035 + 0.5));
    const int voiceCycles[3] = {centre - spread, centre, centre + spread};
    const double voiceLevel[3] = {0.8, 1.0, 0.8};
    for (int v = 0; v < 3; ++v) {
      int64_t offset = static_cast<int64_t>((noise.Next() + 1) * 0.5 * loopLength);
      for (int h = 1; h * voiceCycles[v] < loopLength * 0.45; ++h) {
        partials.push_back({static_cast<int64_t>(h) * voiceCycles[v], offset * h,
                            kToneWeight[t] * voiceLevel[v] / h,
                            static_cast<double>(h) * voiceCycles[v] * rate / loopLength});
      }
    }
  }

  std::vector<double> wave(size);
  for (int n = 0; n < size; ++n) {
    double cutoff;
    if (n < attack) {
      cutoff = 900 - 400 * FallingCurve(n, attack, 2);
    } else {
      cutoff = 900 * (1 + 0.25 * Sine(kTwoPi * (n - attack) / loopLength));
    }
    double sum = 0;
    for (const Partial& p : partials) {
      double ratio = p.frequency / cutoff;
      double gain = 1 / std::sqrt(1 + ratio * ratio * ratio * ratio);
      sum += p.amplitude * gain * table[(p.cycles * n + p.offset) % loopLength];
    }
    wave[n] = sum * FadeIn(n, 300);
  }
  SongSample sample{name, ToSigned8(wave, 0.92), 64, attack, loopLength};
  return sample;
}

// A round bass: a few harmonics that are bright at the pluck and settle into a warm sustain.
// Played at C-2 it sounds C2 (65.4 Hz).
SongSample MakeBass() {
  const double rate = RateOfPeriod(428);
  const double frequency = 65.4064;
  const int loopLength = FindLoopLength(frequency, rate, 2000, 9000);
  const int cycles = CyclesIn(frequency, rate, loopLength);
  const int attack = 4800;
  const std::vector<double> table = SineTable(loopLength);
  static constexpr double kHarmonic[] = {1.0, 0.5, 0.28, 0.14, 0.08, 0.05, 0.03, 0.02};

  std::vector<double> wave(attack + loopLength);
  for (int n = 0; n < static_cast<int>(wave.size()); ++n) {
    double pluck = FallingCurve(n, attack, 4);
    double sum = 0;
    for (int h = 1; h <= 8; ++h) {
      double bright = 1 + 2.0 * pluck * (h - 1) / 4.0;
      sum += kHarmonic[h - 1] * bright * table[(static_cast<int64_t>(h) * cycles * n) % loopLength];
    }
    double level = 0.7 + 0.3 * FallingCurve(n, attack, 3);
    wave[n] = sum * level * FadeIn(n, 40);
  }
  return {"bass", ToSigned8(wave, 0.92), 64, attack, loopLength};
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

// A plucked string (Karplus-Strong with a fractional all-pass tuning). Played at C-3 it sounds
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
  return {"pluck", ToSigned8(wave, 0.9), 64, 0, 0};
}

// A kick from a sine whose pitch falls fast from 180 to 48 Hz, with a short click. Played at C-3.
SongSample MakeKick() {
  const double rate = RateOfPeriod(214);
  const int size = static_cast<int>(rate * 0.4);
  Noise noise{0x00c0ffeeu};
  std::vector<double> wave(size);
  double phase = 0;
  for (int n = 0; n < size; ++n) {
    double t = n / rate;
    phase += kTwoPi * (48 + 132 * Exp(-t / 0.028)) / rate;
    double body = Sine(phase) * Exp(-t / 0.17);
    double click = 0.25 * noise.Next() * Exp(-t / 0.003);
    wave[n] = (body + click) * FadeIn(n, 8);
  }
  EndSilently(wave, size / 5);
  return {"kick", ToSigned8(wave, 0.95), 64, 0, 0};
}

// A snare from band-passed noise over two short drum-head tones. Played at A-3.
SongSample MakeSnare() {
  const double rate = RateOfPeriod(127);
  const int size = static_cast<int>(rate * 0.3);
  Noise noise{0x5a4e2eu};
  std::vector<double> wave(size);
  double low = 0, previousLow = 0;
  for (int n = 0; n < size; ++n) {
    double t = n / rate;
    low += 0.45 * (noise.Next() - low);
    double band = low - previousLow;  // takes off the lowest rumble
    previousLow = low;
    double rattle = 1.6 * band * Exp(-t / 0.075);
    double head = (0.55 * Sine(kTwoPi * 185 * t) + 0.3 * Sine(kTwoPi * 330 * t)) * Exp(-t / 0.045);
    wave[n] = (rattle + head) * FadeIn(n, 8);
  }
  EndSilently(wave, size / 5);
  return {"snare", ToSigned8(wave, 0.9), 64, 0, 0};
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
