// The composition. A hymn in D and G that follows the show: a quiet swell under the title,
// the creation, a turn to B minor for the fall, "so loved" and the healing in G, the verse of
// greater love, a bridge into E minor for the crosses, the calm of the sky, a bright glory in
// D, a reflective interlude, the last verse, a full chorus and a plagal amen that fades out.
//
// Sections give one chord per bar ("|" between bars; two chords in a bar share it) and
// 16-step patterns for the accompaniment. Phrases give the melody: where it begins as
// "bar:row" and its notes as "NOTE:rows", "...:rows" being a rest. Lines of the song begin
// where the show puts up their words, so each lyric phrase starts on the row nearest its cue.
#include "score.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string_view>

namespace {

constexpr int kLeadChannel = 0;    // left
constexpr int kPadChannel = 1;     // right
constexpr int kBassChannel = 2;    // right
constexpr int kRhythmChannel = 3;  // left: drums, or the plucked arpeggio where there are none

enum SampleSlot {
  kPadMajor = 1,
  kPadMinor,
  kPadSus,
  kBass,
  kBell,
  kPluck,
  kKick,
  kSnare,
  kHat,
};

// Notes at which each sound is played at its own pitch.
constexpr int kNoteC2 = 12;
constexpr int kNoteC3 = 24;
constexpr int kNoteA3 = 33;
constexpr int kNoteB3 = 35;

struct Level {
  int from, to;  // channel volume at the section's first and last row
};
constexpr Level Hold(int v) { return {v, v}; }
constexpr Level Ramp(int from, int to) { return {from, to}; }

struct Section {
  const char* name;
  int firstBar;
  const char* chords;
  const char* drums;     // K kick, k soft kick, S snare, s ghost snare, H hat, h soft hat
  const char* arp;       // 1..6: root, third, fifth, octave, tenth, twelfth of the chord
  const char* bassline;  // R root (or the slash note), F fifth, O octave
  Level pad, bass, rhythm, lead;
};

// Levels give the shape of the song: quiet verses over a soft pluck, fuller choruses with drums,
// a bridge of pad and melody alone, the sky as a hushed interlude, a build from "yet sinners"
// into the last verse and finale at the top, and an amen that settles on the tonic and fades.
constexpr Section kSections[] = {
    {"title", 0, "D | D | G | A", "", "1...3...4...3...", "", Ramp(0, 30), Hold(0), Ramp(0, 16),
     Hold(0)},
    {"earth", 4, "Bm | G | D | A | Bm | G | Em | A", "", "1.3.4.3.5.4.3.4.", "R...............",
     Hold(24), Hold(18), Hold(12), Hold(30)},
    {"in the beginning", 12, "D | A/C# | Bm | G", "", "1.3.4.5.4.3.4.3.", "R.......F.......",
     Hold(30), Hold(26), Hold(16), Hold(36)},
    {"god saw all", 16, "D/F# | Em | A | D | G | D/F# | Em | A | Bm", "K...h...S...h...", "",
     "R.....R.F.......", Hold(42), Hold(42), Hold(28), Hold(44)},
    {"the fall", 25, "Bm | G | Em | F# | Bm | G | Em F#", "K.......S.......", "",
     "R.....R.F.......", Hold(38), Hold(40), Hold(28), Hold(40)},
    {"so loved", 32, "G | D/F# | Em | A", "K...h.h.S...h.h.", "", "R.....R.F.......", Hold(44),
     Hold(46), Hold(30), Hold(46)},
    {"his only son", 36, "G | D/F# | Em | Asus A | A", "", "1.3.4.5.6.5.4.3.", "R...............",
     Hold(26), Hold(20), Hold(14), Hold(32)},
    {"jesus", 41, "G | C | G | D", "", "1.3.4.3.5.3.4.3.", "R.......R.......", Hold(30), Hold(26),
     Hold(16), Hold(36)},
    {"healing", 45, "Em | C | G/B | Am | D | G | C D", "K...h...S...h.h.", "", "R.....R.F...R...",
     Hold(44), Hold(46), Hold(30), Hold(46)},
    {"greater love", 52,
     "G | D/F# | Em | C | Am | D | G | C | G | D/F# | Em | C | Am | D | G | C | Am | Em | C | D",
     "K.h.S.h.K.h.S.h.", "", "R..R..F.R...O...", Ramp(40, 48), Ramp(42, 50), Ramp(30, 36),
     Ramp(44, 50)},
    {"bridge", 72, "C | D | Em | C", "", "", "", Hold(16), Hold(0), Hold(0), Hold(24)},
    {"build", 76, "Am | B", "K...K...S.K.S.SS", "", "R.R.R.R.R.R.R.R.", Ramp(24, 46), Ramp(20, 48),
     Ramp(12, 44), Hold(46)},
    {"the crosses", 78, "Em | C | Am | B | Em | C | D | B | Em | C | Am | B | C | B",
     "K.......S...K...", "", "R.....R.R.....F.", Hold(46), Hold(48), Hold(40), Hold(48)},
    {"the sky", 92, "Em | C | G | D | C | G | Am | D | G | Em | C | D | G | C | D", "",
     "1.3.4.5.4.3.5.4.", "R...............", Ramp(16, 28), Ramp(12, 24), Ramp(10, 16),
     Ramp(24, 34)},
    {"glory", 107, "D | A/C# | Bm | G | A", "K.h.S.h.K.hhS.h.", "", "R.RR..F.R.R...O.", Hold(50),
     Hold(50), Hold(40), Hold(52)},
    {"yet sinners", 112, "Bm | G | D | A", "", "1.3.4.5.4.3.5.4.", "R.......R.......", Hold(24),
     Hold(20), Hold(14), Hold(32)},
    {"rising", 116, "Bm | G | Asus A", "K...K...S.K.S.SS", "", "R.R.R.R.R.R.R.R.", Ramp(28, 56),
     Ramp(24, 56), Ramp(14, 46), Ramp(34, 58)},
    {"last verse", 119, "D | G | D/F# | Em | A | Bm | G | Em | A | D | G | Bm | Em | A",
     "K.h.S.h.K.h.S.h.", "", "R..R..F.R...O...", Hold(58), Hold(58), Hold(46), Hold(60)},
    {"finale", 133, "A | D | A/C# | Bm | G | D/F# | Em A", "K.h.S.h.K.hhS.hh", "",
     "R.RR..F.R.R...O.", Hold(62), Hold(62), Hold(50), Hold(64)},
    {"amen", 140, "G | D", "", "1...3...4...5...", "R...............", Hold(48), Hold(46), Hold(22),
     Hold(50)},
    {"last chord", 142, "D | D", "", "1...3...4...5...", "R...............", Ramp(44, 0),
     Ramp(42, 0), Ramp(18, 0), Ramp(46, 0)},
};

struct Phrase {
  const char* start;  // "bar:row"
  const char* notes;
};

// Comments name the lyric line whose cue the phrase begins at.
constexpr Phrase kPhrases[] = {
    // Under the first four pictures (lines 1 to 4 come with them).
    {"4:0", "F#2:6 E-2:2 D-2:4 C#2:4 D-2:8 B-1:4"},
    {"5:13", "A-1:3 D-2:6 E-2:2 F#2:4 G-2:4 A-2:6 E-2:6"},
    {"7:14", "A-1:2 B-1:6 C#2:2 D-2:4 F#2:4 G-2:4 F#2:4 D-2:6"},
    {"9:14", "G-2:2 G-2:4 F#2:4 E-2:4 D-2:4 C#2:8 E-2:4"},
    // The creation: the hymn's tune.
    {"11:14", "A-1:2 D-2:4 D-2:4 F#2:4 A-2:4 A-2:4 G-2:2 F#2:2 E-2:6"},  // 5
    {"13:14", "A-1:2 B-1:4 C#2:4 D-2:4 F#2:4 G-2:6 F#2:2 D-2:7"},        // 6
    {"15:15", "A-1:1 A-2:6 F#2:2 F#2:4 E-2:4 E-2:4 D-2:4 B-1:8"},        // 7
    {"18:2", "C#2:2 E-2:4 A-2:4 G-2:4 F#2:8 D-2:8"},                     // 8
    {"20:2", "B-1:2 D-2:4 G-2:4 B-2:4 A-2:8"},                           // 9
    {"21:10", "A-2:2 A-2:2 F#2:2 G-2:6 E-2:2"},                          // 10
    {"22:10", "E-2:2 F#2:2 G-2:2 A-2:6 C#2:2"},                          // 11
    {"23:10", "C#2:2 D-2:2 E-2:2 F#2:6 D-2:2"},                          // 12
    {"24:10", "B-1:2 C#2:2 D-2:2 F#2:6 E-2:2 D-2:2"},                    // 13
    // The fall.
    {"25:10", "D-2:2 C#2:2 B-1:2 B-1:4 D-2:4 G-2:4"},  // 14
    {"26:13", "G-2:3 B-2:6 A-2:2 G-2:4"},              // 15
    {"27:13", "G-2:3 F#2:6 A#1:2 C#2:4"},              // 16
    {"28:14", "C#2:2 D-2:6 B-1:4"},                    // 17
    {"29:11", "F#2:1 F#2:2 E-2:2 D-2:6 B-1:4"},        // 18
    {"30:11", "B-1:1 D-2:2 E-2:2 G-2:6 E-2:2 C#2:4"},  // 19
    // For God so loved.
    {"31:12", "A#1:2 C#2:2 D-2:4 D-2:4 G-2:4 B-2:4 A-2:8 F#2:4"},  // 20
    {"33:14", "A-1:2 B-1:4 E-2:4 G-2:6"},                          // 21
    {"34:14", "F#2:2 E-2:6 C#2:2 A-1:8"},                          // 22
    {"36:0", "D-3:6 B-2:2 G-2:8 A-2:6 F#2:2 D-2:8 E-2:4 G-2:4 B-2:8 D-3:8 C#3:8 E-2:8"},
    // Jesus and the healing.
    {"41:8", "D-2:2 G-2:2 A-2:2 B-2:2 C-3:6 B-2:2 A-2:4 G-2:4 D-2:4"},  // 23
    {"43:6", "B-1:2 C-2:2 D-2:2 G-2:4 F#2:6 E-2:2 D-2:4 A-1:4 B-1:6"},  // 24
    {"45:7", "B-1:1 E-2:2 F#2:2 G-2:4 G-2:6 E-2:2 C-2:4 E-2:4 D-2:4"},  // 25
    {"47:5", "D-2:1 G-2:2 A-2:2 B-2:6"},                                // 26
    {"48:2", "C-3:2 B-2:2 A-2:4 E-2:6"},                                // 27
    {"49:3", "D-2:1 F#2:2 A-2:4 C-3:2 A-2:4"},                          // 28
    {"50:2", "B-2:2 A-2:2 G-2:4 D-2:6"},                                // 29
    {"51:2", "E-2:2 G-2:4 F#2:4 A-2:4"},                                // 30
    // Greater love.
    {"52:2", "D-2:2 G-2:2 G-2:4 B-2:4 A-2:2"},                          // 31
    {"53:2", "A-2:2 F#2:2 F#2:4 A-2:4 D-3:2"},                          // 32
    {"54:2", "D-3:2 B-2:2 G-2:4 E-2:6"},                                // 33
    {"55:1", "E-2:1 G-2:2 C-3:6 B-2:2 G-2:4 A-2:6 G-2:2 E-2:8 F#2:6"},  // 34
    {"57:9", "A-2:1 A-2:2 B-2:2 A-2:2 G-2:4"},                          // 35
    {"58:6", "D-2:2 E-2:2 G-2:4 B-1:2"},                                // 36
    {"59:2", "C-2:2 E-2:2 G-2:4 E-2:2 D-2:2 C-2:2"},                    // 37
    {"60:2", "B-1:2 D-2:2 G-2:4 A-2:4 B-2:2"},                          // 38
    {"61:2", "A-2:2 A-2:2 F#2:4 D-2:6"},                                // 39
    {"62:5", "E-2:1 G-2:2 B-2:4 A-2:2 G-2:2"},                          // 40
    {"63:2", "E-2:2 G-2:2 C-3:6 B-2:2 G-2:2"},                          // 41
    {"64:3", "A-2:1 C-3:2 B-2:2 A-2:4 E-2:4 F#2:4"},                    // 42
    {"65:5", "A-1:1 D-2:2 E-2:2 F#2:4 A-2:2"},                          // 43
    {"66:3", "B-2:1 B-2:2 A-2:2 G-2:4 D-2:4"},                          // 44
    {"67:3", "C-3:1 C-3:2 B-2:2 G-2:4 E-2:2"},                          // 45
    {"67:15", "E-2:1 A-2:6 G-2:2 E-2:4 C-2:4 B-1:4"},                   // 46
    {"69:5", "E-2:1 G-2:2 B-2:4 A-2:2 G-2:2"},                          // 47
    {"70:4", "C-3:4 B-2:2 A-2:2 G-2:4 A-2:6"},                          // 48
    {"71:7", "F#2:1 A-2:2 D-3:6 C-3:8 B-2:4 G-2:4 A-2:16"},             // 49
    // The bridge into the crosses.
    {"74:0", "B-2:6 G-2:2 E-2:8 C-3:6 B-2:2 G-2:8 A-2:6 C-3:2 E-3:8 D#3:12"},
    // The crosses: calls and answers.
    {"77:13", "B-1:1 D#2:2 E-2:4"},                                           // 50
    {"78:6", "G-2:2 F#2:2 E-2:2 B-2:4 C-3:4 B-2:2 G-2:2 E-2:4"},              // 51
    {"79:13", "E-2:1 G-2:2 A-2:4"},                                           // 52
    {"80:6", "C-3:2 B-2:2 A-2:2 E-2:4 D#2:4 F#2:2 A-2:2 B-2:4"},              // 53
    {"81:13", "B-2:1 A-2:2 G-2:4"},                                           // 54
    {"82:6", "E-2:2 F#2:2 G-2:2 B-2:4 C-3:6 G-2:2"},                          // 55
    {"83:9", "E-2:1 E-2:2 G-2:2 C-3:2 D-3:6 C-3:2 A-2:4 F#2:4 D#2:8 F#2:4"},  // 56
    {"85:13", "B-1:1 D#2:2 E-2:6"},                                           // 57
    {"86:7", "G-2:1 B-2:2 E-3:2 D-3:2 B-2:2 C-3:6 G-2:2 E-2:4"},              // 58
    {"87:14", "E-2:2 A-2:6 B-2:2 C-3:4 E-3:4 D#3:8 B-2:4"},                   // 59
    {"89:14", "A-2:2 G-2:6"},                                                 // 60
    {"90:8", "E-2:2 G-2:2 C-3:4 B-2:8"},                                      // 61
    {"91:10", "B-2:2 A-2:2 F#2:2 G-2:8 E-2:8 E-2:12"},                        // 62
    // The silhouette and the sky.
    {"94:1", "D-2:1 G-2:2 B-2:4 A-2:2"},                                 // 63
    {"94:12", "G-2:2 A-2:2 F#2:6 E-2:2 D-2:6"},                          // 64
    {"96:1", "E-2:1 G-2:2 C-3:4"},                                       // 65
    {"96:10", "B-2:2 A-2:2 G-2:2 D-3:6 B-2:2 G-2:6"},                    // 66
    {"98:2", "C-3:2 B-2:2 A-2:4 E-2:6 F#2:4 A-2:4 D-2:4"},               // 67
    {"99:13", "E-2:1 F#2:2 G-2:6"},                                      // 68
    {"100:9", "B-1:1 D-2:2 G-2:2 B-2:2 B-2:6 A-2:2 G-2:4 E-2:4"},        // 69
    {"102:1", "G-2:1 C-3:4 B-2:2 G-2:4 E-2:4 F#2:6 E-2:2 D-2:4 A-2:4"},  // 70
    {"104:1", "D-2:1 G-2:4 A-2:2 B-2:4 D-3:4 E-3:6 D-3:2 C-3:4 G-2:4"},  // 71
    {"106:3", "F#2:1 A-2:2 D-3:4"},                                      // 72
    // Glory.
    {"106:12", "A-2:2 B-2:2 A-2:6 F#2:2 D-2:4"},                    // 73
    {"107:13", "D-2:1 E-2:2 E-2:6 C#3:2 A-2:4 E-2:4 F#2:8 D-2:4"},  // 74
    {"109:14", "A-2:2 B-2:6 D-3:4"},                                // 75
    {"110:13", "D-3:1 C#3:2 C#3:6 E-3:2"},                          // 76
    {"111:12", "A-2:2 A-2:2 B-2:8 F#2:8 G-2:12"},                   // 77
    // While we were yet sinners.
    {"114:0", "A-2:4 F#2:4 D-2:8 E-2:6 C#2:2 A-1:8 B-1:6 C#2:2 D-2:4 F#2:4 G-2:8 B-2:8 A-2:8"},
    // The last verse.
    {"119:0", "D-2:2 F#2:2 A-2:4 F#2:2"},                           // 78
    {"119:12", "A-2:2 B-2:2 D-3:6 B-2:2"},                          // 79
    {"120:11", "G-2:1 A-2:2 B-2:2 A-2:6 F#2:2 D-2:8 E-2:4 G-2:4"},  // 80
    {"122:11", "B-1:1 D-2:2 E-2:2 E-2:6 C#2:2 A-1:4 C#2:4 D-2:6"},  // 81
    {"124:9", "F#2:1 F#2:2 E-2:2 D-2:2 D-2:4 B-1:4"},               // 82
    {"125:11", "G-2:1 A-2:2 B-2:2 B-2:6 G-2:2 E-2:2"},              // 83
    {"126:12", "G-2:2 F#2:2 E-2:4 C#2:4"},                          // 84
    {"127:10", "A-1:2 C#2:2 E-2:2 F#2:6 D-2:4"},                    // 85
    {"128:12", "A-2:2 A-2:2 B-2:6 A-2:2 G-2:4 D-2:4 D-2:6 F#2:4"},  // 86
    {"130:12", "B-2:2 A-2:2 G-2:6"},                                // 87
    {"131:10", "E-2:2 F#2:2 G-2:2 A-2:6 C#3:4"},                    // 88
    {"132:13", "E-3:1 D-3:2 C#3:8 E-3:4"},                          // 89
    // The full chorus: the creation's tune an octave up, then the amen.
    {"133:14", "A-2:2 D-3:4 D-3:4 F#3:4 A-3:4 A-3:4 G-3:2 F#3:2 E-3:6"},
    {"135:14",
     "A-2:2 B-2:4 C#3:4 D-3:4 F#3:4 G-3:6 F#3:2 D-3:6 B-2:2 A-2:4 F#3:4 D-3:8 "
     "E-3:6 G-3:2 C#3:6 E-3:2"},
    {"140:0", "D-3:8 B-2:8 A-2:16 F#2:8 D-2:24"},
};

// Drum hits: the sound, its note, and its loudness relative to the section's level.
struct DrumHit {
  char symbol;
  int sample;
  int note;
  double loudness;
};
constexpr DrumHit kDrumHits[] = {
    {'K', kKick, kNoteC3, 1.0},   {'k', kKick, kNoteC3, 0.6}, {'S', kSnare, kNoteA3, 0.9},
    {'s', kSnare, kNoteA3, 0.45}, {'H', kHat, kNoteB3, 0.55}, {'h', kHat, kNoteB3, 0.35},
};

struct Chord {
  int root;     // pitch class, C = 0
  int bass;     // pitch class of the bass note
  int quality;  // kPadMajor, kPadMinor or kPadSus
};

constexpr int kMajorTones[] = {0, 4, 7, 12, 16, 19};
constexpr int kMinorTones[] = {0, 3, 7, 12, 15, 19};
constexpr int kSusTones[] = {0, 5, 7, 12, 17, 19};

const int* TonesOf(const Chord& chord) {
  if (chord.quality == kPadMinor) return kMinorTones;
  if (chord.quality == kPadSus) return kSusTones;
  return kMajorTones;
}

int PitchClass(std::string_view name) {
  static constexpr int kLetters[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  if (name.empty() || name[0] < 'A' || name[0] > 'G') throw std::runtime_error("bad note name");
  int pc = kLetters[name[0] - 'A'];
  if (name.size() > 1 && name[1] == '#') pc += 1;
  if (name.size() > 1 && name[1] == 'b') pc += 11;
  return pc % 12;
}

Chord ParseChord(std::string_view symbol) {
  Chord chord{};
  size_t slash = symbol.find('/');
  std::string_view main = symbol.substr(0, slash);
  chord.root = PitchClass(main);
  size_t qualityAt = main.size() > 1 && (main[1] == '#' || main[1] == 'b') ? 2 : 1;
  std::string_view quality = main.substr(qualityAt);
  if (quality.empty())
    chord.quality = kPadMajor;
  else if (quality == "m")
    chord.quality = kPadMinor;
  else if (quality == "sus")
    chord.quality = kPadSus;
  else
    throw std::runtime_error("unknown chord quality in " + std::string(symbol));
  chord.bass = slash == std::string_view::npos ? chord.root : PitchClass(symbol.substr(slash + 1));
  return chord;
}

// "C-2" .. "B-3" and "C#2" style names to an index into the period table.
int NoteIndex(std::string_view name) {
  if (name.size() != 3) throw std::runtime_error("bad note " + std::string(name));
  int octave = name[2] - '0';
  int index = (octave - 1) * 12 + PitchClass(name.substr(0, name[1] == '-' ? 1 : 2));
  if (octave < 1 || octave > 3 || index < 0 || index >= kNoteCount)
    throw std::runtime_error("note out of range " + std::string(name));
  return index;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t at = 0;
  while (at <= text.size()) {
    size_t next = text.find(separator, at);
    if (next == std::string_view::npos) next = text.size();
    std::string_view part = text.substr(at, next - at);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (!part.empty()) parts.push_back(part);
    at = next + 1;
  }
  return parts;
}

int SongRow(int bar, int row) { return kLeadInRows + bar * kRowsPerBar + row; }

int ParseStart(std::string_view start) {
  size_t colon = start.find(':');
  return SongRow(std::stoi(std::string(start.substr(0, colon))),
                 std::stoi(std::string(start.substr(colon + 1))));
}

// What one channel does on one song row, before it becomes a pattern cell.
struct Event {
  int note = -1;
  int sample = 0;
  int volume = -1;  // -1: leave as it is
};

struct Arrangement {
  int rowCount = SongRow(kBarCount, 0);
  std::vector<Event> channels[kChannels];
  std::vector<Chord> chordAt;  // per song row
  std::vector<int> sectionAt;  // per song row
  Arrangement() {
    for (auto& c : channels) c.resize(rowCount);
    chordAt.resize(rowCount);
    sectionAt.resize(rowCount, 0);
  }
};

int LevelAt(const Level& level, int rowInSection, int sectionRows) {
  if (sectionRows <= 1) return level.from;
  double x = static_cast<double>(rowInSection) / (sectionRows - 1);
  return static_cast<int>(level.from + (level.to - level.from) * x + 0.5);
}

int Scaled(int volume, double factor) {
  return std::clamp(static_cast<int>(volume * factor + 0.5), 0, 64);
}

void LayChords(Arrangement& song, int s, int lastBar) {
  const Section& section = kSections[s];
  std::vector<std::string_view> bars = Split(section.chords, '|');
  int barCount = lastBar - section.firstBar;
  if (static_cast<int>(bars.size()) != barCount)
    throw std::runtime_error(std::string("chord chart length of section ") + section.name);
  for (int b = 0; b < barCount; ++b) {
    std::vector<std::string_view> chords = Split(bars[b], ' ');
    int share = kRowsPerBar / static_cast<int>(chords.size());
    for (int r = 0; r < kRowsPerBar; ++r) {
      int row = SongRow(section.firstBar + b, r);
      song.chordAt[row] = ParseChord(chords[std::min<int>(r / share, chords.size() - 1)]);
      song.sectionAt[row] = s;
    }
  }
}

bool SameChord(const Chord& a, const Chord& b) {
  return a.root == b.root && a.bass == b.bass && a.quality == b.quality;
}

// The pad: a chord sound struck at each change of chord, its volume following the section.
void LayPad(Arrangement& song, int first, int end, const Section& section) {
  int lastVolume = -1;
  for (int row = first; row < end; ++row) {
    Event& e = song.channels[kPadChannel][row];
    const Chord& chord = song.chordAt[row];
    int volume = LevelAt(section.pad, row - first, end - first);
    if (row == first || !SameChord(chord, song.chordAt[row - 1])) {
      e.note = chord.root >= 6 ? chord.root : chord.root + 12;  // roots F#1..F-2
      e.sample = chord.quality;
    }
    if (volume != lastVolume || e.note >= 0) e.volume = volume;
    lastVolume = volume;
  }
}

// A section without a bassline lets the last bass note die away over two rows; the bass
// sound is looped and would otherwise go on under it.
void ReleaseBass(Arrangement& song, int first) {
  auto& bass = song.channels[kBassChannel];
  int held = 0;
  for (int row = first - 1; row >= 0; --row) {
    if (bass[row].volume >= 0) {
      held = bass[row].volume;
      break;
    }
  }
  bass[first].volume = Scaled(held, 0.4);
  if (first + 1 < song.rowCount) bass[first + 1].volume = 0;
}

void LayBass(Arrangement& song, int first, int end, const Section& section) {
  if (!*section.bassline) {
    if (first > 0) ReleaseBass(song, first);
    return;
  }
  for (int row = first; row < end; ++row) {
    int step = (row - kLeadInRows) % kRowsPerBar;
    char symbol = section.bassline[step];
    const Chord& chord = song.chordAt[row];
    bool chordChanged = row > first && !SameChord(chord, song.chordAt[row - 1]);
    if (symbol == '.' && (chordChanged || row == first)) symbol = 'R';
    if (symbol == '.') continue;
    int root = chord.bass >= 7 ? chord.bass : chord.bass + 12;  // G-1..F#2
    int note = symbol == 'F' ? root + 7 : symbol == 'O' ? root + 12 : root;
    if (symbol == 'F' && chord.bass != chord.root) note = root;  // keep a slash chord's bass
    Event& e = song.channels[kBassChannel][row];
    e.note = note;
    e.sample = kBass;
    e.volume = Scaled(LevelAt(section.bass, row - first, end - first), step == 0 ? 1.0 : 0.85);
  }
}

void LayRhythm(Arrangement& song, int first, int end, const Section& section) {
  for (int row = first; row < end; ++row) {
    int step = (row - kLeadInRows) % kRowsPerBar;
    int level = LevelAt(section.rhythm, row - first, end - first);
    Event& e = song.channels[kRhythmChannel][row];
    if (*section.drums) {
      for (const DrumHit& hit : kDrumHits) {
        if (hit.symbol != section.drums[step]) continue;
        e = {hit.note, hit.sample, Scaled(level, hit.loudness)};
      }
    } else if (*section.arp && section.arp[step] >= '1' && section.arp[step] <= '6') {
      const Chord& chord = song.chordAt[row];
      int note = kNoteC2 + chord.root + TonesOf(chord)[section.arp[step] - '1'];
      while (note >= kNoteCount) note -= 12;
      e = {note, kPluck, Scaled(level, step % 4 == 0 ? 1.0 : 0.75)};
    }
  }
}

// The melody: each note struck at the section's level, easing off slowly while it is held and
// released over two rows before a rest.
void LayPhrase(Arrangement& song, const Phrase& phrase, std::vector<int>& phraseStarts,
               std::vector<std::string>& colourNotes) {
  int row = ParseStart(phrase.start);
  phraseStarts.push_back(row);
  auto& lead = song.channels[kLeadChannel];
  for (std::string_view token : Split(phrase.notes, ' ')) {
    size_t colon = token.find(':');
    std::string_view name = token.substr(0, colon);
    int length = std::stoi(std::string(token.substr(colon + 1)));
    if (row + length > song.rowCount) throw std::runtime_error("phrase runs past the end");
    if (name == "...") {
      row += length;
      continue;
    }
    int note = NoteIndex(name);
    const Chord& chord = song.chordAt[row];
    if (length >= 4) {
      int interval = ((note - chord.root) % 12 + 12) % 12;
      bool chordTone = false;
      for (int i = 0; i < 6; ++i) chordTone |= TonesOf(chord)[i] % 12 == interval;
      if (!chordTone && interval != 10 && interval != 11) {
        int bar = (row - kLeadInRows) / kRowsPerBar, step = (row - kLeadInRows) % kRowsPerBar;
        colourNotes.push_back(std::string(name) + " at " + std::to_string(bar) + ":" +
                              std::to_string(step));
      }
    }
    for (int i = 0; i < length; ++i) {
      const Section& section = kSections[song.sectionAt[row + i]];
      int first = SongRow(section.firstBar, 0);
      int end = &section == &kSections[std::size(kSections) - 1]
                    ? song.rowCount
                    : SongRow((&section + 1)->firstBar, 0);
      int level = LevelAt(section.lead, row + i - first, end - first);
      Event& e = lead[row + i];
      e.volume = Scaled(level, std::max(0.75, 1.0 - 0.015 * i));
      if (i == 0) {
        e.note = note;
        e.sample = kBell;
      }
    }
    row += length;
    // Release unless the next phrase or note starts here.
    int held = lead[row - 1].volume;
    for (int i = 0; i < 3 && row + i < song.rowCount; ++i) {
      Event& e = lead[row + i];
      if (e.volume >= 0) break;
      e.volume = Scaled(held, i == 0 ? 0.5 : i == 1 ? 0.2 : 0.0);
    }
  }
}

Pattern EmptyPattern() { return Pattern{}; }

}  // namespace

int OrderOfSongRow(int songRow) {
  return songRow < kLeadInRows ? 0 : 1 + (songRow - kLeadInRows) / kRowsPerPattern;
}

int PatternRowOfSongRow(int songRow) {
  return songRow < kLeadInRows ? songRow : (songRow - kLeadInRows) % kRowsPerPattern;
}

Song ComposeSong() {
  Song song;
  Arrangement arrangement;
  constexpr int sectionCount = static_cast<int>(std::size(kSections));
  for (int s = 0; s < sectionCount; ++s) {
    int lastBar = s + 1 < sectionCount ? kSections[s + 1].firstBar : kBarCount;
    LayChords(arrangement, s, lastBar);
    song.sections.push_back(
        {kSections[s].name, kSections[s].firstBar, lastBar - kSections[s].firstBar});
  }
  for (int s = 0; s < sectionCount; ++s) {
    int first = SongRow(kSections[s].firstBar, 0);
    int end = s + 1 < sectionCount ? SongRow(kSections[s + 1].firstBar, 0) : arrangement.rowCount;
    LayPad(arrangement, first, end, kSections[s]);
    LayBass(arrangement, first, end, kSections[s]);
    LayRhythm(arrangement, first, end, kSections[s]);
  }
  for (const Phrase& phrase : kPhrases)
    LayPhrase(arrangement, phrase, song.phraseStarts, song.colourNotes);

  Module& module = song.module;
  module.title = "korvane";
  const int major[] = {0, 7, 12, 16};
  const int minor[] = {0, 7, 12, 15};
  const int sus[] = {0, 7, 12, 17};
  module.samples = {MakePad("pad major", major, 4),
                    MakePad("pad minor", minor, 4),
                    MakePad("pad sus4", sus, 4),
                    MakeBass(),
                    MakeBell(),
                    MakePluck(),
                    MakeKick(),
                    MakeSnare(),
                    MakeHat()};

  // The lead-in row sets the speed and tempo and breaks to the first bar; from there every
  // bar lasts exactly 2.5 s.
  Pattern leadIn = EmptyPattern();
  leadIn.cells[0][0] = {-1, 0, 0xf, kSpeed};
  leadIn.cells[0][1] = {-1, 0, 0xf, kTempo};
  leadIn.cells[0][2] = {-1, 0, 0xd, 0};
  std::vector<Pattern> patterns = {leadIn};
  int patternCount = (arrangement.rowCount - kLeadInRows) / kRowsPerPattern;
  for (int p = 0; p < patternCount; ++p) {
    Pattern pattern = EmptyPattern();
    for (int r = 0; r < kRowsPerPattern; ++r) {
      int row = kLeadInRows + p * kRowsPerPattern + r;
      for (int c = 0; c < kChannels; ++c) {
        const Event& e = arrangement.channels[c][row];
        Cell& cell = pattern.cells[r][c];
        cell.note = e.note;
        cell.sample = e.note >= 0 ? e.sample : 0;
        if (e.volume >= 0) {
          cell.effect = 0xc;
          cell.param = e.volume;
        }
      }
    }
    patterns.push_back(pattern);
  }
  // Identical patterns are stored once.
  for (const Pattern& pattern : patterns) {
    int found = -1;
    for (size_t i = 0; i < module.patterns.size(); ++i)
      if (std::memcmp(&module.patterns[i], &pattern, sizeof(Pattern)) == 0)
        found = static_cast<int>(i);
    if (found < 0) {
      found = static_cast<int>(module.patterns.size());
      module.patterns.push_back(pattern);
    }
    module.order.push_back(found);
  }
  return song;
}
