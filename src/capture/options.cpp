/*
 * Reads the command line into CaptureOptions in one pass from left to right. Each argument is
 * tried as a switch and then as an option that takes the argument after it; the first problem ends
 * the pass with one line of text in error. Fields filled before that point stay filled, so after a
 * false result the options are not to be used. The check of --png-at against --out waits until the
 * pass is over, which lets the two come in any order.
 */
#include "capture/options.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "capture/ffmpeg.h"

namespace {

// Digits only: a sign, a space or an empty text fails. Twelve digits at most keep result far
// inside 64 bits, and value is left alone on failure.
bool ParseNumber(std::string_view text, int64_t low, int64_t high, int64_t* value) {
  if (text.empty() || text.size() > 12) return false;
  int64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  if (result < low || result > high) return false;
  *value = result;
  return true;
}

// Keeps empty parts: "500,,900" gives three and "500," gives two, so that ParseNumber refuses a
// stray comma. An empty text gives one empty part.
std::vector<std::string_view> SplitOn(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    // substr takes npos as "up to the end", which covers the last part.
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Appends, so --png-at given twice adds up. Order and duplicates are kept as typed.
bool ParseTimes(std::string_view text, std::vector<int32_t>* times) {
  for (std::string_view part : SplitOn(text, ',')) {
    int64_t t = 0;
    if (!ParseNumber(part, 0, 65535, &t)) return false;
    times->push_back(static_cast<int32_t>(t));
  }
  return true;
}

// "2000:27,2100:13" gives code 27 at time 2000 and code 13 at 2100. Only the first colon of a part
// divides it, so in "1:2:3" the code "2:3" fails as a number.
bool ParseKeys(std::string_view text, std::vector<platform::ScriptedKey>* keys) {
  for (std::string_view part : SplitOn(text, ',')) {
    const size_t colon = part.find(':');
    if (colon == std::string_view::npos) return false;
    int64_t t = 0, code = 0;
    if (!ParseNumber(part.substr(0, colon), 0, 65535, &t)) return false;
    // The limit of 255 means the cast to uint8_t below loses nothing.
    if (!ParseNumber(part.substr(colon + 1), 0, 255, &code)) return false;
    keys->push_back({static_cast<int32_t>(t), static_cast<uint8_t>(code)});
  }
  return true;
}

// HH:MM:SS.hh
bool ParseStart(std::string_view text, int64_t* micros) {
  // Every field has a fixed width, so "9:00:00.00" is refused; the length test comes first because
  // the others index into text.
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return false;
  // 12:00:00.00 makes 4320000 hundredths and so 43200000000 microseconds, too much for 32 bits;
  // the 64-bit parts keep the sum wide enough.
  int64_t h = 0, m = 0, s = 0, c = 0;
  if (!ParseNumber(text.substr(0, 2), 0, 23, &h) || !ParseNumber(text.substr(3, 2), 0, 59, &m) ||
      !ParseNumber(text.substr(6, 2), 0, 59, &s) || !ParseNumber(text.substr(9, 2), 0, 99, &c))
    return false;
  *micros = ((h * 3600 + m * 60 + s) * 100 + c) * 10000;
  return true;
}

enum class Problem {
  UnknownOption,
  MissingValue,
  BadValue,
  OutWithoutPng,
  PngWithoutOut,
  UnknownContainer
};

struct ProblemText {
  Problem problem;
  const char* text;
};

// Describe uses the Problem's value as the index, so the rows must stay in the order of the enum;
// a value added there needs its row at the same position here.
constexpr ProblemText kProblems[] = {
    {Problem::UnknownOption, "unknown option"},
    {Problem::MissingValue, "needs a value"},
    {Problem::BadValue, "has a bad value"},
    {Problem::OutWithoutPng, "--out is only used with --png-at"},
    {Problem::PngWithoutOut, "--png-at needs --out DIR"},
    {Problem::UnknownContainer, "needs a name that ends in "},  // then the container names
};

// Builds, for example: capture: --fps has a bad value: "0" (see capture --help). An empty value
// drops the part with the quotes.
std::string Describe(Problem problem, std::string_view option, std::string_view value = {}) {
  std::string line = "capture: ";
  // These two texts name their options themselves, so option is not used.
  if (problem == Problem::OutWithoutPng || problem == Problem::PngWithoutOut) {
    line += kProblems[static_cast<int>(problem)].text;
  } else {
    line += std::string(option) + " " + kProblems[static_cast<int>(problem)].text;
    if (problem == Problem::UnknownContainer) line += ContainerNames();
    if (!value.empty()) line += ": \"" + std::string(value) + "\"";
  }
  return line + " (see capture --help)";
}

// The options without a value; false when arg is none of them.
bool ParseSwitch(std::string_view arg, CaptureOptions* options) {
  // Matched exactly, case included: "/m" is no switch.
  if (arg == "/M") {
    options->noMusic = true;
  } else if (arg == "/F") {
    options->retraceSync = true;
  } else if (arg == "--help" || arg == "-h") {
    options->help = true;
  } else if (arg == "--aspect") {
    options->aspect = true;
  } else if (arg == "--quiet") {
    options->quiet = true;
  } else if (arg == "--path-options") {
    options->pathOptions = true;
  } else {
    return false;
  }
  return true;
}

// The options whose value is a path, each with the field it fills.
struct PathOption {
  std::string_view name;
  std::string CaptureOptions::*field;
};
// A row here is enough to have a path option recognised, stored and listed by
// CapturePathOptionsText; the help text is separate.
constexpr PathOption kPathOptions[] = {
    {"--trace", &CaptureOptions::tracePath},
    {"--out", &CaptureOptions::outDir},
    {"--contact-sheet", &CaptureOptions::contactSheetPath},
    {"--video", &CaptureOptions::videoPath},
    {"--subtitles", &CaptureOptions::subtitlesPath},
};

const PathOption* FindPathOption(std::string_view arg) {
  for (const PathOption& option : kPathOptions)
    if (arg == option.name) return &option;
  return nullptr;
}

// Must name the same options as ParseValue: one listed here but not handled there would be
// accepted and do nothing, as ok starts out true.
bool TakesValue(std::string_view arg) {
  constexpr std::string_view kValueOptions[] = {"--png-at", "--scale", "--fps",  "--keys",
                                                "--start",  "--until", "--jobs"};
  for (std::string_view option : kValueOptions)
    if (arg == option) return true;
  return FindPathOption(arg) != nullptr;
}

// The value of an option that takes one; false when the value is bad.
bool ParseValue(std::string_view arg, std::string_view value, CaptureOptions* options) {
  int64_t number = 0;
  bool ok = true;
  if (const PathOption* path = FindPathOption(arg))
    options->*(path->field) = value;
  else if (arg == "--png-at")
    ok = ParseTimes(value, &options->pngTimes);
  else if (arg == "--keys")
    ok = ParseKeys(value, &options->keys);
  else if (arg == "--start")
    ok = ParseStart(value, &options->startMicros);
  else if (arg == "--scale") {
    // A bad value still stores 0 in the field, here and below, but the false result ends the
    // parse.
    ok = ParseNumber(value, 1, 16, &number);
    options->scale = static_cast<int>(number);
  } else if (arg == "--fps") {
    ok = ParseNumber(value, 1, 240, &number);
    options->fps = static_cast<int>(number);
  } else if (arg == "--jobs") {
    ok = ParseNumber(value, 1, 256, &number);
    options->jobs = static_cast<int>(number);
  } else if (arg == "--until") {
    ok = ParseNumber(value, 0, 65535, &number);
    options->until = static_cast<int32_t>(number);
  }
  return ok;
}

// --png-at and --out go together.
bool CheckStills(const CaptureOptions& options, std::string* error) {
  if (!options.pngTimes.empty() && options.outDir.empty()) {
    *error = Describe(Problem::PngWithoutOut, {});
    return false;
  }
  if (options.pngTimes.empty() && !options.outDir.empty()) {
    *error = Describe(Problem::OutWithoutPng, {});
    return false;
  }
  return true;
}

}  // namespace

bool ParseCaptureOptions(int argc, const char* const* argv, CaptureOptions* options,
                         std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (ParseSwitch(arg, options)) continue;
    if (!TakesValue(arg)) {
      *error = Describe(Problem::UnknownOption, arg);
      return false;
    }
    // An empty value counts as missing, so an option cannot store an empty path, which CheckStills
    // reads as "not given". The next argument is taken whatever it looks like: after --out,
    // "--quiet" is a folder name.
    if (i + 1 >= argc || argv[i + 1][0] == '\0') {
      *error = Describe(Problem::MissingValue, arg);
      return false;
    }
    const std::string_view value = argv[++i];
    if (!ParseValue(arg, value, options)) {
      *error = Describe(Problem::BadValue, arg, value);
      return false;
    }
    // The container follows the name, as ffmpeg has it; no format goes under another's name.
    if (arg == "--video" && ContainerFor(options->videoPath) == nullptr) {
      *error = Describe(Problem::UnknownContainer, arg, value);
      return false;
    }
  }
  // Both of these skip the check of --png-at against --out, but not the loop above: a bad option
  // beside --help still fails.
  if (options->help || options->pathOptions) return true;
  return CheckStills(*options, error);
}

// The text repeats ranges, extensions and option names that the parsers hold on their own, such as
// 1..240 for --fps, so a change there has to be made here as well. It is a raw string and ends at
// the first closing parenthesis followed by a double quote.
const char* CaptureHelpText() {
  return R"(Usage: capture [/F] [/M] [options]

Runs the show headless, on a virtual clock, in the current directory (where the pictures,
"fonts.pcx", "tkv.256", "fixtime.dat", "KORVANE.MOD" and "MIDAS.CFG" are), and records it.
The same content gives the same output, byte for byte, on any machine.

Show switches (unlike show, capture takes both at once):
  /F                     pace every frame by the display retrace (70.086 Hz), not "fixtime.dat"
  /M                     no music: the video gets a silent audio track

Outputs (any number of them in one run):
  --trace FILE           one line per frame: "n showtime page0crc dacrc" (zlib CRC-32, hex)
  --png-at T,T,...       the picture on screen at each ShowTime T (hundredths), as PNGs
  --out DIR              where --png-at writes frame-TTTTT.png, T in 5 digits (DIR is created)
  --contact-sheet FILE   one PNG with a thumbnail of each of the 163 steps as it looks once
                         settled (its last frame or, when that is black, the picture it held
                         longest, else its brightest frame), labelled with the step's cue
  --video FILE           a video made by ffmpeg, the container from the name: .mp4, .mkv or
                         .mov with H.264 and AAC, .webm with VP9 and Opus (the song rendered
                         offline from "KORVANE.MOD" at the rate and mode of "MIDAS.CFG", else
                         44100 Hz stereo); the same bytes whatever --jobs and the machine.
                         It carries the words on screen (the lyric line and the verse caption)
                         as a subtitle track, and the title and each verse as chapters
  --subtitles FILE       the words on screen as WebVTT, one cue for each change of them

Picture size and timing:
  --scale N              enlarge by N (1..16), nearest-neighbour; PNGs default to 1
  --aspect               stretch to 4:3 as a monitor shows it: 320x200 becomes 320x240 per unit
                         of scale; without --scale and --aspect the video is 960x720 (3, 4:3)
  --fps N                video frame rate, 1..240 (default 60)
  --jobs N               video encoders at once, 1..256 (default: one per core)
  --keys T:CODE,...      put key code CODE (0..255, 27 is Esc) into the key buffer at ShowTime T
  --start HH:MM:SS.hh    the virtual time of day at start (default 12:00:00.00)
  --until T              stop at ShowTime T instead of running to the end of the show

Other:
  --quiet                no progress output (default: a bar on a terminal, plain lines otherwise)
  --help                 this text
  --path-options         the options above whose value is a file or folder, one a line

Exit codes: 0 done; 1 an output failed, or the show ended before a --png-at time, a step of the
contact sheet or the --until time (the message says which; what was reached is written); 2 a bad
option.

Examples (run in the content directory):
  capture /M --contact-sheet sheet.png
  capture --video show.mp4
  capture /F /M --trace show.trace --png-at 500,1472,3300 --out stills --scale 2 --aspect
  capture /M --keys 2000:27 --trace esc.trace
)";
}

// One name on each line, the last one included, in the order of kPathOptions.
std::string CapturePathOptionsText() {
  std::string text;
  for (const PathOption& option : kPathOptions) text.append(option.name).append("\n");
  return text;
}
