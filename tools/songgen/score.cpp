// The composition. A hymn in D and G that follows the show: a quiet swell under the title and
// the refrain, the creation, a turn to B minor for the fall, "so loved" and the refrain again,
// the healing in G, the verse of greater love, a bridge into E minor for the crosses, the calm
// of the sky, a bright glory in D, the refrain once more, the last verse, a full chorus and a
// plagal amen that settles on D well before the pictures end, then fades.
//
// Four channels as a tracker musician of the period lays them out: the lead; the pad (string
// or choir chords); the texture (a harp ostinato, or chip chords arpeggiated by the player,
// with the hi-hats between them); and the rhythm (the bass, with the kick, snare and toms in
// the gaps of the bassline). Sections give one chord per bar ("|" between bars; two chords in a
// bar share it) and 16-step patterns for the texture and the rhythm. Phrases give the melody:
// where it begins as "bar:row" and its notes as "NOTE:rows", "...:rows" being a rest. Lines
// of the song begin where the show puts up their words, so each lyric phrase starts on the row
// nearest its cue. The refrain is the same four bars wherever it comes, so the module plays
// one pattern for it from the order list each time.
#include "score.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace {

constexpr int kLeadChannel = 0;     // left
constexpr int kPadChannel = 1;      // right
constexpr int kTextureChannel = 2;  // right
constexpr int kRhythmChannel = 3;   // left

enum SampleSlot {
  kStringsMajor = 1,
  kStringsMinor,
  kStringsSus,
  kChoirMajor,
  kChoirMinor,
  kChoirSus,
  kSynthBass,
  kFingerBass,
  kBell,
  kSawLead,
  kFlute,
  kHarp,
  kChip,
  kKick,
  kSnare,
  kTom,
  kHat,
  kSampleCount = kHat
};

// Each sound's own volume, which a note with its sample number starts at: set near where the
// song mostly plays it, so that a note rarely needs a volume of its own.
constexpr int kSampleVolume[kSampleCount + 1] = {
    0, 44, 44, 44, 46, 46, 46,  // strings, choir
    46, 28,                     // synth bass, finger bass
    36, 48, 40,                 // bell, saw lead, flute
    20, 22,                     // harp, chip
    56, 48, 48, 24,             // kick, snare, tom, hat
};

// Notes at which each sound is played at its own pitch.
constexpr int kNoteC2 = 12;
constexpr int kNoteC3 = 24;
constexpr int kNoteA3 = 33;
constexpr int kNoteB3 = 35;

enum Quality { kMajor, kMinor, kSus };

struct Level {
  int from, to;  // channel volume at the section's first and last row
};
constexpr Level Hold(int v) { return {v, v}; }
constexpr Level Ramp(int from, int to) { return {from, to}; }

struct Section {
  const char* name;
  int firstBar;
  const char* chords;
  int pad;         // kStringsMajor or kChoirMajor: the first of its three chord samples
  int bass;        // kSynthBass or kFingerBass; 0 for none
  const char* rhythm;   // R root (or the slash note), F fifth, O octave; K kick, S snare
  const char* fill;     // the last bar's rhythm instead, or "": t a tom falling, r a rising snare
  const char* texture;  // 1..6 harp on the chord's root, third, fifth, octave, tenth, twelfth;
                        // x a chip chord, arpeggiated until the next step; H hi-hat
  int lead;             // kBell, kSawLead or kFlute
  bool legato;          // the lead glides between near notes that follow without a rest
  Level padLevel, bassLevel, textureLevel, leadLevel;
};

// The refrain: four bars in B minor to A whose tune ends with the pickup into what follows.
#define REFRAIN(bar)                                                                            \
  {"refrain", bar, "Bm | G | D | A", kStringsMajor, kFingerBass, "R.......F.......", "",        \
   "1.3.4.5.4.3.5.4.", kBell, false, Hold(12), Hold(10), Hold(12), Hold(24)}
constexpr int kRefrainBars[] = {4, 8, 36, 112};
constexpr const char* kRefrainTune =
    "F#2:6 E-2:2 D-2:4 B-1:4 D-2:6 E-2:2 G-2:4 F#2:4 A-2:6 G-2:2 F#2:4 D-2:4 E-2:10 ...:4 A-1:2";

constexpr const char* kBackbeat = "K.R.S.R.K.F.S.O.";
constexpr const char* kSyncopated = "K..RS.R.K.RFS.O.";
constexpr const char* kHalfTime = "K.R...R.S.R...F.";
constexpr const char* kDrive = "K.R.K.R.S.RKR.S.";
constexpr const char* kTomFill = "K.R.S.R.K.t.t.tt";
constexpr const char* kChipAndHats = "x.Hxx.Hxx.Hxx.Hx";

// Levels give the shape of the song: a quiet refrain over harp and fingered bass, fuller verses
// with the drums and the chip chords, a bridge of strings and flute alone, the sky as a hushed
// interlude, a build from the last refrain into the last verse and finale at the top, and an
// amen that settles on the tonic and fades.
constexpr Section kSections[] = {
    {"title", 0, "D | D | G | A", kStringsMajor, 0, "", "", "1...3...4...3...", kBell, false,
     Ramp(0, 14), Hold(0), Ramp(4, 12), Hold(24)},
    REFRAIN(4),
    REFRAIN(8),
    {"in the beginning", 12, "D | A/C# | Bm | G", kStringsMajor, kFingerBass, "R.......F.......",
     "", "1.3.4.5.4.3.4.3.", kBell, false, Hold(30), Hold(32), Hold(22), Hold(40)},
    {"god saw all", 16, "D/F# | Em | A | D | G | D/F# | Em | A | Bm", kStringsMajor, kSynthBass,
     kBackbeat, kTomFill, "1.3.5.3.1.3.5.3.", kSawLead, false, Hold(40), Hold(46), Hold(22),
     Hold(44)},
    {"the fall", 25, "Bm | G | Em | F# | Bm | G | Em F#", kChoirMajor, kSynthBass, kHalfTime, "",
     "1.3.5.6.5.3.5.3.", kSawLead, false, Hold(40), Hold(46), Hold(22), Hold(42)},
    {"so loved", 32, "G | D/F# | Em | A", kStringsMajor, kSynthBass, kSyncopated, kTomFill,
     kChipAndHats, kSawLead, false, Hold(46), Hold(46), Hold(22), Hold(48)},
    REFRAIN(36),
    {"his only son", 40, "A", kStringsMajor, kFingerBass, "R...............", "",
     "1.3.4.5.4.3.5.4.", kBell, false, Hold(12), Hold(10), Hold(12), Hold(24)},
    {"jesus", 41, "G | C | G | D", kStringsMajor, kFingerBass, "R.......R.......", "",
     "1.3.4.3.5.3.4.3.", kFlute, true, Hold(30), Hold(30), Hold(20), Hold(40)},
    {"healing", 45, "Em | C | G/B | Am | D | G | C D", kStringsMajor, kSynthBass, kBackbeat,
     kTomFill, kChipAndHats, kSawLead, false, Hold(44), Hold(46), Hold(22), Hold(48)},
    {"greater love", 52, "G | D/F# | Em | C | Am | D | G | C | G | D/F#", kStringsMajor,
     kSynthBass, kSyncopated, "", kChipAndHats, kSawLead, false, Ramp(42, 48), Hold(46),
     Hold(22), Ramp(46, 50)},
    {"greater love again", 62, "Em | C | Am | D | G | C | Am | Em | C | D", kChoirMajor,
     kSynthBass, kBackbeat, kTomFill, kChipAndHats, kSawLead, false, Ramp(46, 50), Hold(46),
     Hold(22), Hold(50)},
    {"bridge", 72, "C | D | Em | C", kStringsMajor, 0, "", "", "", kFlute, true, Hold(20),
     Hold(0), Hold(0), Hold(30)},
    {"build", 76, "Am | B", kStringsMajor, kSynthBass, kDrive, "K.R.rrrrrrrrrrrr",
     "x.x.x.x.x.x.x.x.", kSawLead, false, Ramp(24, 46), Hold(46), Hold(22), Hold(46)},
    {"the crosses", 78, "Em | C | Am | B | Em | C | D | B | Em | C | Am | B | C | B",
     kChoirMajor, kSynthBass, kHalfTime, kTomFill, kChipAndHats, kSawLead, false, Hold(46),
     Hold(46), Hold(22), Hold(48)},
    {"the sky", 92, "Em | C | G | D | C | G | Am | D | G | Em | C | D | G | C | D",
     kStringsMajor, kFingerBass, "R...............", "", "1.3.4.5.4.3.5.4.", kFlute, true,
     Ramp(16, 28), Ramp(18, 28), Ramp(12, 20), Ramp(28, 36)},
    {"glory", 107, "D | A/C# | Bm | G | A", kChoirMajor, kSynthBass, kSyncopated, kTomFill,
     kChipAndHats, kSawLead, false, Hold(50), Hold(46), Hold(22), Hold(52)},
    REFRAIN(112),
    {"rising", 116, "Bm | G | Asus A", kStringsMajor, kSynthBass, kDrive, "K.R.S.R.rrrrrrrr",
     "x.x.x.x.x.x.x.x.", kSawLead, false, Ramp(28, 52), Hold(46), Hold(22), Ramp(38, 56)},
    {"last verse", 119, "D | G | D/F# | Em | A | Bm | G | Em | A | D | G | Bm | Em | Asus A",
     kChoirMajor, kSynthBass, kBackbeat, kTomFill, kChipAndHats, kSawLead, false, Hold(60),
     Hold(46), Hold(22), Hold(62)},
    {"finale", 133, "A | D | G A | Bm", kChoirMajor, kSynthBass, kSyncopated, kTomFill,
     kChipAndHats, kSawLead, false, Hold(64), Hold(46), Hold(22), Hold(64)},
    {"amen", 137, "G", kChoirMajor, kSynthBass, "R.......F.......", "", "1.3.4.5.6.5.4.3.",
     kSawLead, false, Hold(54), Hold(40), Hold(24), Hold(54)},
    {"last chord", 138, "D | D | D | D | D | D", kChoirMajor, kSynthBass, "R...............",
     "", "1...3...4...5...", kSawLead, false, Ramp(52, 0), Ramp(40, 0), Ramp(24, 0),
     Ramp(54, 0)},
};
#undef REFRAIN

struct Phrase {
  const char* start;  // "bar:row"
  const char* notes;
};

// Comments name the lyric line whose cue the phrase begins at. The refrain's tune is laid
// wherever the refrain is; the first line's pickup is the refrain's own last note.
constexpr Phrase kPhrases[] = {
    {"3:14", "A-1:2"},  // into the first refrain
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
    {"40:0", "C#2:6 E-2:2 A-2:8"},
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
    // Glory, which hands its last line on to the refrain's tune.
    {"106:12", "A-2:2 B-2:2 A-2:6 F#2:2 D-2:4"},                    // 73
    {"107:13", "D-2:1 E-2:2 E-2:6 C#3:2 A-2:4 E-2:4 F#2:8 D-2:4"},  // 74
    {"109:14", "A-2:2 B-2:6 D-3:4"},                                // 75
    {"110:13", "D-3:1 C#3:2 C#3:6 E-3:2"},                          // 76
    {"111:12", "A-2:2 G-2:2"},                                      // 77
    // Rising out of the last refrain.
    {"116:0", "B-1:4 D-2:4 F#2:4 B-2:4 B-2:6 A-2:2 G-2:8 A-2:8 C#3:6"},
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
    {"131:10", "E-2:2 F#2:2 G-2:2 A-2:6 D-3:2 C#3:2"},              // 88
    {"132:13", "E-3:1 D-3:2 C#3:8 E-3:4"},                          // 89
    // The full chorus an octave up, the amen, and the last D held while it all fades.
    {"133:14", "A-2:2 D-3:4 D-3:4 F#3:4 A-3:4 G-3:6 F#3:2 E-3:8 F#3:4 D-3:4 B-2:8 "
               "B-2:6 A-2:2 G-2:4 E-3:4 D-3:32"},
};

// What a step of the rhythm channel plays.
struct DrumHit {
  char symbol;
  int sample;
  int note;
};
constexpr DrumHit kDrumHits[] = {
    {'K', kKick, kNoteC3},
    {'S', kSnare, kNoteA3},
};
// The notes of a fill, hit by hit: the toms fall, the snare roll rises.
constexpr int kTomNotes[] = {19, 16, 14, 12, 9};            // G-2 E-2 D-2 C-2 A-1
constexpr int kRollNotes[] = {29, 29, 30, 30, 31, 31, 32, 32, 33, 33, 34, 34, 35, 35};  // F-3 .. B-3

struct Chord {
  int root;     // pitch class, C = 0
  int bass;     // pitch class of the bass note
  int quality;  // kMajor, kMinor or kSus
};

constexpr int kMajorTones[] = {0, 4, 7, 12, 16, 19};
constexpr int kMinorTones[] = {0, 3, 7, 12, 15, 19};
constexpr int kSusTones[] = {0, 5, 7, 12, 17, 19};
// The player's arpeggio over a chord: the third (or fourth) and fifth above the note.
constexpr int kArpeggio[] = {0x47, 0x37, 0x57};

const int* TonesOf(const Chord& chord) {
  if (chord.quality == kMinor) return kMinorTones;
  if (chord.quality == kSus) return kSusTones;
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
    chord.quality = kMajor;
  else if (quality == "m")
    chord.quality = kMinor;
  else if (quality == "sus")
    chord.quality = kSus;
  else
    throw std::runtime_error("unknown chord quality in " + std::string(symbol));
  chord.bass = slash == std::string_view::npos ? chord.root : PitchClass(symbol.substr(slash + 1));
  return chord;
}

// "C-1" .. "B-3" and "C#2" style names to an index into the period table.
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

constexpr int kNoEffect = -1;

// What one channel does on one song row, before it becomes a pattern cell.
struct Event {
  int note = -1;
  int sample = 0;              // the sound a note plays
  int volume = -1;             // the channel volume wanted from this row on; -1: as it is
  int effect = kNoEffect;      // what the line itself asks of the player on this row
  int param = 0;
  bool ownVolume = false;      // the note plays at its sample's own volume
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

constexpr int kSectionCount = static_cast<int>(std::size(kSections));

int FirstRowOf(int s) { return SongRow(kSections[s].firstBar, 0); }
int EndRowOf(int s) {
  return s + 1 < kSectionCount ? FirstRowOf(s + 1) : SongRow(kBarCount, 0);
}

int LevelAt(const Level& level, int s, int row) {
  int first = FirstRowOf(s), rows = EndRowOf(s) - first;
  if (rows <= 1) return level.from;
  double x = static_cast<double>(row - first) / (rows - 1);
  return static_cast<int>(level.from + (level.to - level.from) * x + 0.5);
}

bool SameChord(const Chord& a, const Chord& b) {
  return a.root == b.root && a.bass == b.bass && a.quality == b.quality;
}

void LayChords(Arrangement& song, int s) {
  const Section& section = kSections[s];
  std::vector<std::string_view> bars = Split(section.chords, '|');
  int barCount = (EndRowOf(s) - FirstRowOf(s)) / kRowsPerBar;
  if (static_cast<int>(bars.size()) != barCount)
    throw std::runtime_error(std::string("chord chart length of section ") + section.name);
  for (int b = 0; b < barCount; ++b) {
    std::vector<std::string_view> chords = Split(bars[b], ' ');
    int share = kRowsPerBar / static_cast<int>(chords.size());
    for (int r = 0; r < kRowsPerBar; ++r) {
      int row = SongRow(section.firstBar + b, r);
      song.chordAt[row] = ParseChord(chords[std::min<size_t>(r / share, chords.size() - 1)]);
      song.sectionAt[row] = s;
    }
  }
}

// The pad: a chord struck at each change of chord, its volume following the section.
void LayPad(Arrangement& song, int s) {
  const Section& section = kSections[s];
  for (int row = FirstRowOf(s); row < EndRowOf(s); ++row) {
    Event& e = song.channels[kPadChannel][row];
    const Chord& chord = song.chordAt[row];
    e.volume = LevelAt(section.padLevel, s, row);
    if (row == FirstRowOf(s) || !SameChord(chord, song.chordAt[row - 1])) {
      e.note = chord.root >= 6 ? chord.root : chord.root + 12;  // roots F#1..F-2
      e.sample = section.pad + chord.quality;
    }
  }
}

// A looped sound that the next section does not play dies away over a few rows.
void Release(Arrangement& song, int channel, int row, int speed) {
  for (int i = 0; i < 3 && row + i < song.rowCount; ++i) {
    Event& e = song.channels[channel][row + i];
    if (e.note >= 0 || e.effect != kNoEffect) break;
    e.effect = 0xa;
    e.param = speed;
  }
}

// The rhythm channel: the bassline, with the drums in its gaps.
void LayRhythm(Arrangement& song, int s) {
  const Section& section = kSections[s];
  if (!*section.rhythm) {
    if (s > 0 && kSections[s - 1].bass) Release(song, kRhythmChannel, FirstRowOf(s), 0x04);
    return;
  }
  int lastBarRow = EndRowOf(s) - kRowsPerBar;
  int fillHit = 0;
  for (int row = FirstRowOf(s); row < EndRowOf(s); ++row) {
    int step = (row - kLeadInRows) % kRowsPerBar;
    if (step == 0) fillHit = 0;
    const char* steps = *section.fill && row >= lastBarRow ? section.fill : section.rhythm;
    char symbol = steps[step];
    const Chord& chord = song.chordAt[row];
    bool chordChanged = row > FirstRowOf(s) && !SameChord(chord, song.chordAt[row - 1]);
    bool drums = std::strchr(steps, 'K') != nullptr;
    if (symbol == '.' && !drums && (chordChanged || row == FirstRowOf(s))) symbol = 'R';
    Event& e = song.channels[kRhythmChannel][row];
    if (symbol == 'R' || symbol == 'F' || symbol == 'O') {
      int root = chord.bass >= 7 ? chord.bass : chord.bass + 12;  // G-1..F#2
      int note = symbol == 'F' ? root + 7 : symbol == 'O' ? root + 12 : root;
      if (symbol == 'F' && chord.bass != chord.root) note = root;  // keep a slash chord's bass
      e = {note, section.bass, LevelAt(section.bassLevel, s, row)};
    } else if (symbol == 't') {
      e = {kTomNotes[std::min<int>(fillHit++, std::size(kTomNotes) - 1)], kTom, -1, 0x2, 0x02, true};
    } else if (symbol == 'r') {
      e = {kRollNotes[std::min<int>(fillHit++, std::size(kRollNotes) - 1)], kSnare, -1, 0x1, 0x02,
           true};
    } else {
      for (const DrumHit& hit : kDrumHits)
        if (hit.symbol == symbol) e = {hit.note, hit.sample, -1, kNoEffect, 0, true};
    }
  }
}

// The texture channel: a harp ostinato at the section's level, or chip chords that the
// player arpeggiates, with hi-hats between them.
void LayTexture(Arrangement& song, int s) {
  const Section& section = kSections[s];
  if (!*section.texture) {
    Release(song, kTextureChannel, FirstRowOf(s), 0x04);
    return;
  }
  bool chipSounding = false;
  for (int row = FirstRowOf(s); row < EndRowOf(s); ++row) {
    int step = (row - kLeadInRows) % kRowsPerBar;
    char symbol = section.texture[step];
    const Chord& chord = song.chordAt[row];
    Event& e = song.channels[kTextureChannel][row];
    if (symbol >= '1' && symbol <= '6') {
      int note = kNoteC2 + chord.root + TonesOf(chord)[symbol - '1'];
      while (note >= kNoteCount) note -= 12;
      e = {note, kHarp, LevelAt(section.textureLevel, s, row)};
      chipSounding = false;
    } else if (symbol == 'x') {
      e = {chord.root, kChip, -1, 0x0, kArpeggio[chord.quality], true};  // C-1..B-1
      chipSounding = true;
    } else if (symbol == 'H') {
      e = {kNoteB3, kHat, -1, kNoEffect, 0, true};
      chipSounding = false;
    } else if (chipSounding) {
      e.effect = 0x0;
      e.param = kArpeggio[chord.quality];
    } else if (section.textureLevel.from != section.textureLevel.to) {
      e.volume = LevelAt(section.textureLevel, s, row);
    }
  }
}

struct LeadVoice {
  int sample;
  int vibrato;  // 4xy for held notes, 0 for none
  int release;  // Axy after the last note of a phrase
};
constexpr LeadVoice kLeadVoices[] = {
    {kBell, 0x00, 0x02},
    {kSawLead, 0x62, 0x04},
    {kFlute, 0x52, 0x03},
};

const LeadVoice& VoiceOf(int sample) {
  for (const LeadVoice& v : kLeadVoices)
    if (v.sample == sample) return v;
  throw std::runtime_error("no lead voice for a sample");
}

// The melody: each note struck at the section's level, with vibrato while it is held; in a
// legato section a step of up to three semitones out of a held note is a glide; a rest or the
// end of the phrase lets the sound die away.
void LayPhrase(Arrangement& song, int row, std::string_view notes, bool isPhrase,
               std::vector<int>& phraseStarts, std::vector<std::string>& colourNotes) {
  if (isPhrase) phraseStarts.push_back(row);
  auto& lead = song.channels[kLeadChannel];
  int previousNote = -1, previousEnd = -1, previousLength = 0, release = 0;
  for (std::string_view token : Split(notes, ' ')) {
    size_t colon = token.find(':');
    std::string_view name = token.substr(0, colon);
    int length = std::stoi(std::string(token.substr(colon + 1)));
    if (row + length > song.rowCount) throw std::runtime_error("phrase runs past the end");
    if (name == "...") {
      if (previousNote >= 0) Release(song, kLeadChannel, row, release);
      row += length;
      previousNote = -1;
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
    const Section& section = kSections[song.sectionAt[row]];
    const LeadVoice& voice = VoiceOf(section.lead);
    release = voice.release;
    bool glide = section.legato && previousNote >= 0 && previousEnd == row &&
                 previousNote != note && std::abs(previousNote - note) <= 3 &&
                 previousLength >= 4 && length >= 2;
    int glideSpeed = 0;
    if (glide) {
      int distance = std::abs(kPeriods[previousNote] - kPeriods[note]);
      glideSpeed = std::max(1, (distance + 6) / 7);
    }
    for (int i = 0; i < length; ++i) {
      Event e;
      e.volume = LevelAt(section.leadLevel, song.sectionAt[row + i], row + i);
      if (i == 0) {
        e.note = note;
        e.sample = voice.sample;
      }
      if (glide && i < 2) {
        e.effect = 0x3;
        e.param = glideSpeed;
        if (i == 0) e.note = note;
      } else if (voice.vibrato && length >= 4 && i >= 2) {
        // The depth is in periods, so it is made smaller for the top octave.
        e.effect = 0x4;
        e.param = note >= kNoteC3 && (voice.vibrato & 0x0f) > 1 ? voice.vibrato - 1 : voice.vibrato;
      }
      lead[row + i] = e;
    }
    previousNote = note;
    previousLength = length;
    row += length;
    previousEnd = row;
  }
  if (previousNote >= 0) Release(song, kLeadChannel, row, release);
}

// A player's view of one channel while the cells are written: the volume it plays at and the
// sample a note without a sample number would play, both unknown (-1) at a pattern's start so
// that every pattern sounds the same wherever the order list plays it.
struct ChannelState {
  int volume = -1;
  int sample = -1;
};

int SlideParam(int difference) {
  int amount = std::min(15, std::abs(difference) / 5);
  return difference > 0 ? amount << 4 : amount;
}

// What a volume slide does over one row at the song's speed.
int AfterSlide(int volume, int param) {
  int up = param >> 4, down = param & 0x0f;
  int change = (up ? up : -down) * (kSpeed - 1);
  return std::clamp(volume + change, 0, 64);
}

// Turns one channel's events over one pattern into cells. The wanted volume is reached by the
// sample's own volume where that is right, by a slide or a fine slide where the change can wait
// a row, and by set-volume only where neither does.
void WriteChannel(const std::vector<Event>& events, int first, Pattern& pattern, int channel) {
  ChannelState state;
  for (int r = 0; r < kRowsPerPattern; ++r) {
    const Event& e = events[first + r];
    Cell& cell = pattern.cells[r][channel];
    int effect = e.effect, param = e.param;
    if (e.note >= 0) {
      cell.note = e.note;
      // A glide needs the sound already playing; where a pattern starts it is struck instead.
      if (effect == 0x3 && state.sample != e.sample) effect = kNoEffect;
      bool portamento = effect == 0x3;
      int own = kSampleVolume[e.sample];
      int want = e.ownVolume ? own : e.volume;
      bool strike = !portamento && (e.sample != state.sample || state.volume < 0 || e.ownVolume ||
                                    (want >= 0 && std::abs(want - own) <= 2 &&
                                     std::abs(want - state.volume) > 2));
      if (strike) {
        cell.sample = e.sample;
        state.sample = e.sample;
        state.volume = own;
      }
      if (want >= 0 && std::abs(want - state.volume) > 2) {
        if (effect == kNoEffect) {
          effect = 0xc;
          param = want;
          state.volume = want;
        } else if (!strike && r > 0 && pattern.cells[r - 1][channel].effect == 0 &&
                   pattern.cells[r - 1][channel].param == 0 && pattern.cells[r - 1][channel].note < 0) {
          pattern.cells[r - 1][channel].effect = 0xc;
          pattern.cells[r - 1][channel].param = want;
          state.volume = want;
        }
      }
    } else if (e.volume >= 0 && effect != 0xa) {
      if (state.volume < 0) {
        if (effect == kNoEffect) {
          effect = 0xc;
          param = e.volume;
          state.volume = e.volume;
        }
      } else if (std::abs(e.volume - state.volume) >= 2 &&
                 std::abs(e.volume - state.volume) < kSpeed - 1 && effect == kNoEffect) {
        // A slow swell or fade moves by a few steps at a time, by fine slides.
        int difference = e.volume - state.volume;
        effect = 0xe;
        param = (difference > 0 ? 0xa0 : 0xb0) | std::abs(difference);
        state.volume = e.volume;
      } else if (std::abs(e.volume - state.volume) >= kSpeed - 1) {
        int slide = SlideParam(e.volume - state.volume);
        if (effect == kNoEffect) {
          effect = 0xa;
          param = slide;
        } else if (effect == 0x4) {
          effect = 0x6;  // the vibrato goes on with its last speed and depth
          param = slide;
        } else if (effect == 0x3) {
          effect = 0x5;  // so does the portamento
          param = slide;
        }
      }
    }
    if ((effect == 0xa || effect == 0x5 || effect == 0x6) && state.volume >= 0)
      state.volume = AfterSlide(state.volume, param);
    if (effect != kNoEffect) {
      cell.effect = effect;
      cell.param = param;
    }
  }
}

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
  for (int s = 0; s < kSectionCount; ++s) {
    LayChords(arrangement, s);
    song.sections.push_back({kSections[s].name, kSections[s].firstBar,
                             (EndRowOf(s) - FirstRowOf(s)) / kRowsPerBar});
  }
  for (int s = 0; s < kSectionCount; ++s) {
    LayPad(arrangement, s);
    LayRhythm(arrangement, s);
    LayTexture(arrangement, s);
  }
  for (int bar : kRefrainBars) {
    LayPhrase(arrangement, SongRow(bar, 0), kRefrainTune, false, song.phraseStarts,
              song.colourNotes);
  }
  for (const Phrase& phrase : kPhrases)
    LayPhrase(arrangement, ParseStart(phrase.start), phrase.notes, true, song.phraseStarts,
              song.colourNotes);

  Module& module = song.module;
  module.title = "korvane";
  const int major[] = {0, 7, 12, 16};
  const int minor[] = {0, 7, 12, 15};
  const int sus[] = {0, 7, 12, 17};
  module.samples = {MakeStrings("strings major", major, 4),
                    MakeStrings("strings minor", minor, 4),
                    MakeStrings("strings sus4", sus, 4),
                    MakeChoir("choir major", major, 4),
                    MakeChoir("choir minor", minor, 4),
                    MakeChoir("choir sus4", sus, 4),
                    MakeSynthBass(),
                    MakeFingerBass(),
                    MakeBell(),
                    MakeSawLead(),
                    MakeFlute(),
                    MakePluck(),
                    MakeChip(),
                    MakeKick(),
                    MakeSnare(),
                    MakeTom(),
                    MakeHat()};
  for (int slot = 1; slot <= kSampleCount; ++slot)
    module.samples[static_cast<size_t>(slot - 1)].volume = kSampleVolume[slot];

  // The lead-in row sets the speed and tempo and breaks to the first bar; from there every
  // bar lasts exactly 2.5 s.
  Pattern leadIn{};
  leadIn.cells[0][0] = {-1, 0, 0xf, kSpeed};
  leadIn.cells[0][1] = {-1, 0, 0xf, kTempo};
  leadIn.cells[0][2] = {-1, 0, 0xd, 0};
  std::vector<Pattern> patterns = {leadIn};
  int patternCount = (arrangement.rowCount - kLeadInRows) / kRowsPerPattern;
  for (int p = 0; p < patternCount; ++p) {
    Pattern pattern{};
    for (int c = 0; c < kChannels; ++c)
      WriteChannel(arrangement.channels[c], kLeadInRows + p * kRowsPerPattern, pattern, c);
    patterns.push_back(pattern);
  }
  // Identical patterns are stored once and played again from the order list.
  for (const Pattern& pattern : patterns) {
    int found = -1;
    for (size_t i = 0; i < module.patterns.size() && found < 0; ++i)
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
