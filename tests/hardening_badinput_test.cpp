// Every file the show reads, missing or damaged in each way a user's copy can be: each row runs
// the real program on a copy of the default content with one file damaged and names what must
// happen. The pictures, "fonts.pcx", "tkv.256" and "fixtime.dat" are run headless through
// `capture`, where a row can also say which other content must give the very same frames; the
// sound files are run through `show` itself, whose error line and exit code are what users meet.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "support/content.h"
#include "support/files.h"
#include "support/processes.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr uid_t kNobody = 65534;
constexpr int64_t kHugeBytes = 5LL << 30;  // past 32-bit file offsets; sparse, so it costs nothing
constexpr int64_t kGarbageTail = 8 << 20;

// What is done to the one file of a row.
enum class Op {
  kIntact,
  kMissing,
  kEmpty,
  kResize,     // to `bytes` (a negative count is from the end); growing leaves a sparse hole
  kAppend,     // `bytes` of garbage after the file
  kGarbage,    // `bytes` of garbage in place of the file
  kPoke,       // `text` written at offset `bytes`
  kPadWith26,  // the first `bytes` bytes, then 26s up to 768 bytes
  kCopyOf,     // the contents of the content file `text`
  kDirectory,
  kUnreadable,
  kFifo,    // a named pipe that nobody writes
  kDevice,  // a link to /dev/zero, which never ends
};

struct Damage {
  Op op;
  int64_t bytes = 0;
  std::string text = {};
};

// What the row must show.
enum class Expect {
  kGoesOn,     // exit 0, nothing on stderr; capture reaches its stop time, show runs until stopped
  kErrorLine,  // the one line `line` on stderr and exit code 1, before any picture
  kSameAs,     // goes on, and its frames equal those of the content with `reference` applied
  kSameAsRetrace,  // goes on, with the frames of the intact content paced by retrace ("/F")
  kBlankTitle,     // goes on, and the title screen up to the palette load is all colour 0 on black
};

struct Row {
  const char* file;
  const char* what;
  Damage damage;
  Expect expect;
  const char* line = "";
  Damage reference = {Op::kIntact};
  bool viaShow = false;  // run through `show` "/M" although the file is not a sound file
};

// When a file is first used; capture stops shortly after.
int UntilFor(const std::string& file) {
  if (file == "fonts.pcx") return 450;
  if (file == "tkv.256") return 700;
  return 1600;  // the first picture at step 1, and a good stretch of pacing
}

bool SoundFile(const std::string& file) { return file == "MIDAS.CFG" || file == "KORVANE.MOD"; }

// clang-format off
const Row kRows[] = {
    {"earths.pcx", "missing", {Op::kMissing}, Expect::kGoesOn},
    {"earths.pcx", "empty", {Op::kEmpty}, Expect::kSameAs, "", {Op::kMissing}},
    {"earths.pcx", "cut inside the header", {Op::kResize, 100}, Expect::kSameAs, "", {Op::kMissing}},
    {"earths.pcx", "one byte short of header and palette", {Op::kResize, 895}, Expect::kSameAs, "", {Op::kMissing}},
    {"earths.pcx", "header and palette only", {Op::kResize, 896}, Expect::kGoesOn},
    {"earths.pcx", "cut in the pixel data", {Op::kResize, 20000}, Expect::kGoesOn},
    {"earths.pcx", "last byte cut", {Op::kResize, -1}, Expect::kGoesOn},
    {"earths.pcx", "8 MiB of garbage appended", {Op::kAppend, kGarbageTail}, Expect::kGoesOn},
    {"earths.pcx", "5 GiB", {Op::kResize, kHugeBytes}, Expect::kSameAs, "", {Op::kMissing}},
    {"earths.pcx", "encoding byte 0", {Op::kPoke, 2, std::string(1, '\0')}, Expect::kGoesOn},
    {"earths.pcx", "garbage", {Op::kGarbage, 47032}, Expect::kGoesOn},
    {"earths.pcx", "a directory", {Op::kDirectory}, Expect::kSameAs, "", {Op::kMissing}},
    {"earths.pcx", "unreadable", {Op::kUnreadable}, Expect::kSameAs, "", {Op::kMissing}},
    {"earths.pcx", "a FIFO", {Op::kFifo}, Expect::kSameAs, "", {Op::kMissing}},
    {"earths.pcx", "a device", {Op::kDevice}, Expect::kSameAs, "", {Op::kMissing}},

    {"fonts.pcx", "missing", {Op::kMissing}, Expect::kBlankTitle},
    {"fonts.pcx", "empty", {Op::kEmpty}, Expect::kBlankTitle},
    {"fonts.pcx", "cut inside the header", {Op::kResize, 100}, Expect::kBlankTitle},
    {"fonts.pcx", "one byte short of header and palette", {Op::kResize, 895}, Expect::kBlankTitle},
    {"fonts.pcx", "header and palette only", {Op::kResize, 896}, Expect::kGoesOn},
    {"fonts.pcx", "cut in the glyph rows", {Op::kResize, 3000}, Expect::kGoesOn},
    {"fonts.pcx", "last byte cut", {Op::kResize, -1}, Expect::kGoesOn},
    {"fonts.pcx", "8 MiB of garbage appended", {Op::kAppend, kGarbageTail}, Expect::kGoesOn},
    {"fonts.pcx", "5 GiB", {Op::kResize, kHugeBytes}, Expect::kBlankTitle},
    {"fonts.pcx", "encoding byte 0", {Op::kPoke, 2, std::string(1, '\0')}, Expect::kGoesOn},
    {"fonts.pcx", "garbage", {Op::kGarbage, 11470}, Expect::kGoesOn},
    {"fonts.pcx", "a directory", {Op::kDirectory}, Expect::kBlankTitle},
    {"fonts.pcx", "unreadable", {Op::kUnreadable}, Expect::kBlankTitle},
    {"fonts.pcx", "a FIFO", {Op::kFifo}, Expect::kBlankTitle},
    // The first SIGTERM ends the show (a read waiting on the FIFO once held it).
    {"fonts.pcx", "a FIFO, in the window", {Op::kFifo}, Expect::kGoesOn, "", {Op::kIntact}, true},

    {"tkv.256", "missing", {Op::kMissing}, Expect::kSameAs, "", {Op::kPadWith26, 0}},
    {"tkv.256", "empty", {Op::kEmpty}, Expect::kSameAs, "", {Op::kPadWith26, 0}},
    {"tkv.256", "one byte", {Op::kResize, 1}, Expect::kSameAs, "", {Op::kPadWith26, 1}},
    {"tkv.256", "half", {Op::kResize, 384}, Expect::kSameAs, "", {Op::kPadWith26, 384}},
    {"tkv.256", "last byte cut", {Op::kResize, 767}, Expect::kSameAs, "", {Op::kPadWith26, 767}},
    {"tkv.256", "8 MiB of garbage appended", {Op::kAppend, kGarbageTail}, Expect::kSameAs, "", {Op::kIntact}},
    {"tkv.256", "5 GiB", {Op::kResize, kHugeBytes}, Expect::kSameAs, "", {Op::kIntact}},
    {"tkv.256", "a PCX picture in its place", {Op::kCopyOf, 0, "fonts.pcx"}, Expect::kGoesOn},
    {"tkv.256", "garbage", {Op::kGarbage, 768}, Expect::kGoesOn},
    {"tkv.256", "a directory", {Op::kDirectory}, Expect::kSameAs, "", {Op::kPadWith26, 0}},
    {"tkv.256", "unreadable", {Op::kUnreadable}, Expect::kSameAs, "", {Op::kPadWith26, 0}},
    {"tkv.256", "a FIFO", {Op::kFifo}, Expect::kSameAs, "", {Op::kPadWith26, 0}},
    {"tkv.256", "a device", {Op::kDevice}, Expect::kSameAs, "", {Op::kPadWith26, 0}},

    {"fixtime.dat", "missing", {Op::kMissing}, Expect::kSameAsRetrace},
    {"fixtime.dat", "empty", {Op::kEmpty}, Expect::kSameAsRetrace},
    {"fixtime.dat", "one odd byte", {Op::kResize, 1}, Expect::kSameAsRetrace},
    {"fixtime.dat", "cut after 200 values", {Op::kResize, 400}, Expect::kGoesOn},
    {"fixtime.dat", "cut in a value", {Op::kResize, 401}, Expect::kSameAs, "", {Op::kResize, 400}},
    {"fixtime.dat", "8 MiB of garbage appended", {Op::kAppend, kGarbageTail}, Expect::kGoesOn},
    // Zeros after the real values: no tick waits any more. On the headless clock no time would
    // pass then, so this one runs in real time.
    {"fixtime.dat", "5 GiB", {Op::kResize, kHugeBytes}, Expect::kGoesOn, "", {Op::kIntact}, true},
    {"fixtime.dat", "garbage", {Op::kGarbage, 50462}, Expect::kGoesOn},
    // A far-off pacing value must not hold `show` past SIGTERM.
    {"fixtime.dat", "garbage, in the window", {Op::kGarbage, 50462}, Expect::kGoesOn, "", {Op::kIntact}, true},
    {"fixtime.dat", "a directory", {Op::kDirectory}, Expect::kSameAsRetrace},
    {"fixtime.dat", "unreadable", {Op::kUnreadable}, Expect::kSameAsRetrace},
    {"fixtime.dat", "a FIFO", {Op::kFifo}, Expect::kSameAsRetrace},
    {"fixtime.dat", "a device", {Op::kDevice}, Expect::kSameAsRetrace},

    {"MIDAS.CFG", "missing", {Op::kMissing}, Expect::kErrorLine, "MIDAS Error: File does not exist"},
    {"MIDAS.CFG", "empty", {Op::kEmpty}, Expect::kErrorLine, "MIDAS Error: Unexpected end of file"},
    {"MIDAS.CFG", "one byte", {Op::kResize, 1}, Expect::kErrorLine, "MIDAS Error: Unexpected end of file"},
    {"MIDAS.CFG", "one field", {Op::kResize, 2}, Expect::kErrorLine, "MIDAS Error: Unexpected end of file"},
    {"MIDAS.CFG", "13 bytes", {Op::kResize, 13}, Expect::kErrorLine, "MIDAS Error: Unexpected end of file"},
    {"MIDAS.CFG", "8 MiB of garbage appended", {Op::kAppend, kGarbageTail}, Expect::kGoesOn},
    {"MIDAS.CFG", "5 GiB", {Op::kResize, kHugeBytes}, Expect::kGoesOn},
    // The file has no signature; values no device takes are its "wrong signature".
    {"MIDAS.CFG", "device 9", {Op::kPoke, 0, std::string("\x09\x00", 2)}, Expect::kErrorLine, "MIDAS Error: Invalid function arguments"},
    {"MIDAS.CFG", "device 4 card type 7", {Op::kPoke, 0, std::string("\x04\x00\x07\x00", 4)}, Expect::kErrorLine, "MIDAS Error: Invalid function arguments"},
    {"MIDAS.CFG", "mixing rate 0", {Op::kPoke, 10, std::string("\x00\x00", 2)}, Expect::kErrorLine, "MIDAS Error: Invalid function arguments"},
    {"MIDAS.CFG", "garbage", {Op::kGarbage, 14}, Expect::kErrorLine, "MIDAS Error: Invalid function arguments"},
    {"MIDAS.CFG", "a directory", {Op::kDirectory}, Expect::kErrorLine, "MIDAS Error: File does not exist"},
    {"MIDAS.CFG", "unreadable", {Op::kUnreadable}, Expect::kErrorLine, "MIDAS Error: File does not exist"},
    {"MIDAS.CFG", "a FIFO", {Op::kFifo}, Expect::kErrorLine, "MIDAS Error: File does not exist"},
    {"MIDAS.CFG", "a device", {Op::kDevice}, Expect::kErrorLine, "MIDAS Error: File does not exist"},

    {"KORVANE.MOD", "missing", {Op::kMissing}, Expect::kErrorLine, "MIDAS Error: File does not exist"},
    {"KORVANE.MOD", "empty", {Op::kEmpty}, Expect::kErrorLine, "MIDAS Error: Invalid module file"},
    {"KORVANE.MOD", "cut before the signature", {Op::kResize, 1000}, Expect::kErrorLine, "MIDAS Error: Invalid module file"},
    {"KORVANE.MOD", "cut inside the signature", {Op::kResize, 1083}, Expect::kErrorLine, "MIDAS Error: Invalid module file"},
    // The player takes a module whose patterns or samples end early and plays what is there.
    {"KORVANE.MOD", "cut right after the signature", {Op::kResize, 1084}, Expect::kGoesOn},
    {"KORVANE.MOD", "cut in the samples", {Op::kResize, 100000}, Expect::kGoesOn},
    {"KORVANE.MOD", "last byte cut", {Op::kResize, -1}, Expect::kGoesOn},
    {"KORVANE.MOD", "8 MiB of garbage appended", {Op::kAppend, kGarbageTail}, Expect::kGoesOn},
    {"KORVANE.MOD", "signature XXXX", {Op::kPoke, 1080, "XXXX"}, Expect::kErrorLine, "MIDAS Error: Invalid module file"},
    {"KORVANE.MOD", "garbage", {Op::kGarbage, 219398}, Expect::kErrorLine, "MIDAS Error: Invalid module file"},
    {"KORVANE.MOD", "a directory", {Op::kDirectory}, Expect::kErrorLine, "MIDAS Error: File does not exist"},
    {"KORVANE.MOD", "unreadable", {Op::kUnreadable}, Expect::kErrorLine, "MIDAS Error: File does not exist"},
    {"KORVANE.MOD", "a FIFO", {Op::kFifo}, Expect::kErrorLine, "MIDAS Error: File does not exist"},
    {"KORVANE.MOD", "a device", {Op::kDevice}, Expect::kErrorLine, "MIDAS Error: File does not exist"},
};
// clang-format on

// The same garbage every run, so a row's outcome does not depend on the draw.
std::string Garbage(int64_t bytes) {
  std::string text(static_cast<size_t>(bytes), '\0');
  uint32_t state = 0x2545F491u;
  for (char& c : text) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    c = static_cast<char>(state >> 24);
  }
  return text;
}

// The default "fixtime.dat" holds the very times that retrace pacing gives, so losing it would
// change nothing. The fixtime rows start from a slower schedule instead: tick n ends at ShowTime
// 3n, for the first 400 ticks (ShowTime 1197), inside the stretch that capture runs.
std::string SlowSchedule() {
  std::string bytes;
  for (int n = 0; n < 400; ++n) {
    bytes += static_cast<char>((3 * n) & 0xff);
    bytes += static_cast<char>((3 * n) >> 8);
  }
  return bytes;
}

void Apply(const fs::path& dir, const std::string& file, const Damage& damage) {
  const fs::path path = dir / file;
  switch (damage.op) {
    case Op::kIntact:
    case Op::kUnreadable:  // made unreadable once the copy is complete
      break;
    case Op::kMissing:
      fs::remove(path);
      break;
    case Op::kEmpty:
      WriteText(path, "");
      break;
    case Op::kResize: {
      const auto size = static_cast<int64_t>(fs::file_size(path));
      fs::resize_file(
          path, static_cast<uintmax_t>(damage.bytes < 0 ? size + damage.bytes : damage.bytes));
      break;
    }
    case Op::kAppend:
      std::ofstream(path, std::ios::binary | std::ios::app) << Garbage(damage.bytes);
      break;
    case Op::kGarbage:
      WriteText(path, Garbage(damage.bytes));
      break;
    case Op::kPoke: {
      std::fstream stream(path, std::ios::binary | std::ios::in | std::ios::out);
      stream.seekp(damage.bytes);
      stream << damage.text;
      break;
    }
    case Op::kPadWith26: {
      std::string bytes = ReadText(path).substr(0, static_cast<size_t>(damage.bytes));
      bytes.resize(768, 26);
      WriteText(path, bytes);
      break;
    }
    case Op::kCopyOf:
      WriteText(path, ReadText(dir / damage.text));
      break;
    case Op::kDirectory:
      fs::remove(path);
      fs::create_directory(path);
      break;
    case Op::kFifo:
      fs::remove(path);
      mkfifo(path.c_str(), 0666);
      break;
    case Op::kDevice:
      fs::remove(path);
      fs::create_symlink("/dev/zero", path);
      break;
  }
}

struct RunResult {
  bool started = false;
  bool timedOut = false;
  bool endedBeforeStop = false;  // show ended by itself before it was asked to
  int exitCode = -1;             // -1: ended by a signal
  std::string err;
  std::string trace;
};

// Where the unprivileged user runs program from: a clone in a private folder (mode 0700, as mktemp
// makes them) puts the build directory out of that user's reach.
fs::path ReachableProgram(const std::string& program) {
  static const TemporaryDirectory place("badinput_programs");
  return place / fs::path(program).filename();
}

// Copies the programs there once, before any row runs, so that no copy is still open for writing
// when a row's child runs it.
void MakeReachablePrograms(std::initializer_list<const char*> programs) {
  for (const char* program : programs) {
    const fs::path copy = ReachableProgram(program);
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy.parent_path(), fs::perms(0755));
  }
}

// Runs program in dir with no controlling terminal (so the error line goes to stderr), as the
// unprivileged user when asked. stopAfter > 0: the run is a show that should still be going then;
// it gets SIGTERM, which ends the show in order like Esc.
RunResult Run(const fs::path& dir, const std::vector<std::string>& args, bool asNobody,
              std::chrono::milliseconds stopAfter) {
  RunResult result;
  const fs::path errPath = dir / ".err";
  ChildLaunch launch;
  launch.argv = args;
  if (asNobody) launch.argv[0] = ReachableProgram(args[0]).string();
  launch.environment = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
  launch.directory = dir;
  launch.input = "/dev/null";
  launch.output = "/dev/null";
  launch.errorOutput = errPath;
  launch.newSession = true;
  launch.user = asNobody ? kNobody : 0;
  const pid_t pid = SpawnChild(launch);
  if (pid < 0) return result;
  result.started = true;
  int status = 0;
  bool ended = false;
  if (stopAfter > 0ms) {
    ended = WaitForExit(pid, &status, stopAfter);
    result.endedBeforeStop = ended;
    if (!ended) kill(pid, SIGTERM);
  }
  if (!ended) ended = WaitForExit(pid, &status, 60s);
  if (!ended) {
    result.timedOut = true;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.err = ReadText(errPath);
  result.trace = ReadText(dir / ".trace");
  return result;
}

// A fresh copy of the default content with one file damaged; removed when done.
class Scratch {
 public:
  Scratch(const std::string& file, const Damage& damage) {
    CopyContent(dir_);
    if (file == "fixtime.dat") WriteText(dir_ / file, SlowSchedule());
    Apply(dir_, file, damage);
    // Readable for the unprivileged user that runs the unreadable rows, and writable for
    // capture's trace.
    fs::permissions(dir_, fs::perms::all);
    if (damage.op == Op::kUnreadable) fs::permissions(dir_ / file, fs::perms::none);
  }
  const fs::path& dir() const { return dir_; }

 private:
  TemporaryDirectory dir_{"badinput"};
};

RunResult RunCapture(const std::string& file, const Damage& damage, bool retrace = false) {
  Scratch scratch(file, damage);
  std::vector<std::string> args = {BINARY_DIR "/capture",          "/M",      "--quiet", "--until",
                                   std::to_string(UntilFor(file)), "--trace", ".trace"};
  if (retrace) args.insert(args.begin() + 1, "/F");
  return Run(scratch.dir(), args, damage.op == Op::kUnreadable && geteuid() == 0, 0ms);
}

RunResult RunShow(const std::string& file, const Damage& damage, bool expectError) {
  Scratch scratch(file, damage);
  std::vector<std::string> args = {BINARY_DIR "/show"};
  if (!SoundFile(file)) args.push_back("/M");
  return Run(scratch.dir(), args, damage.op == Op::kUnreadable && geteuid() == 0,
             expectError ? 0ms : 1500ms);
}

struct Frame {
  int32_t showTime;
  uint32_t pageCrc, dacCrc;
};

std::vector<Frame> ParseTrace(const std::string& trace) {
  std::vector<Frame> frames;
  std::istringstream lines(trace);
  uint32_t tick;
  Frame frame;
  while (lines >> tick >> frame.showTime >> std::hex >> frame.pageCrc >> frame.dacCrc >> std::dec) {
    frames.push_back(frame);
  }
  return frames;
}

uint32_t CrcOfZeros(size_t bytes) {
  const std::vector<Bytef> zeros(bytes, 0);
  return static_cast<uint32_t>(crc32(0, zeros.data(), static_cast<uInt>(bytes)));
}

// Whether a file made unreadable is really out of reach of the user the rows run as (root without
// a way to drop privileges, or a user with capabilities, reads it all the same).
bool UnreadableHolds() {
  Scratch scratch("tkv.256", {Op::kUnreadable});
  const fs::path path = scratch.dir() / "tkv.256";
  const pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      _exit(2);
    }
    _exit(open(path.c_str(), O_RDONLY) < 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string RowName(const Row& row) { return std::string(row.file) + ", " + row.what; }

struct Outcome {
  RunResult run;
  RunResult reference;
};

Outcome RunRow(const Row& row) {
  Outcome outcome;
  if (SoundFile(row.file) || row.viaShow) {
    outcome.run = RunShow(row.file, row.damage, row.expect == Expect::kErrorLine);
    return outcome;
  }
  outcome.run = RunCapture(row.file, row.damage);
  if (row.expect == Expect::kSameAs) outcome.reference = RunCapture(row.file, row.reference);
  if (row.expect == Expect::kSameAsRetrace) {
    outcome.reference = RunCapture(row.file, {Op::kIntact}, /*retrace=*/true);
  }
  return outcome;
}

void CheckRow(const Row& row, const Outcome& outcome) {
  const RunResult& run = outcome.run;
  ASSERT_TRUE(run.started);
  ASSERT_FALSE(run.timedOut) << "hung";
  if (row.expect == Expect::kErrorLine) {
    EXPECT_EQ(run.err, std::string(row.line) + "\n");
    EXPECT_EQ(run.exitCode, 1);
    return;
  }
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exitCode, 0);
  if (SoundFile(row.file) || row.viaShow) {
    EXPECT_FALSE(run.endedBeforeStop) << "show ended by itself";
    return;
  }
  const std::vector<Frame> frames = ParseTrace(run.trace);
  ASSERT_FALSE(frames.empty());
  EXPECT_GE(frames.back().showTime, UntilFor(row.file)) << "capture stopped early";
  if (row.expect == Expect::kSameAs || row.expect == Expect::kSameAsRetrace) {
    ASSERT_EQ(outcome.reference.exitCode, 0) << outcome.reference.err;
    EXPECT_TRUE(run.trace == outcome.reference.trace) << "frames differ from the reference";
  }
  if (row.expect == Expect::kBlankTitle) {
    // Blank glyphs on a black page, in the black palette the font load starts from.
    const uint32_t blackPage = CrcOfZeros(64000);
    const uint32_t blackDac = CrcOfZeros(768);
    for (const Frame& frame : frames) {
      if (frame.showTime >= 500) break;
      ASSERT_EQ(frame.pageCrc, blackPage) << "at ShowTime " << frame.showTime;
      ASSERT_EQ(frame.dacCrc, blackDac) << "at ShowTime " << frame.showTime;
    }
  }
}

// Runs the rows on a few threads; every check happens afterwards on the test's own thread.
template <typename Work>
void ForEachInParallel(size_t count, Work work) {
  std::atomic<size_t> next{0};
  const size_t threads = std::min<size_t>(8, std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (size_t t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      for (size_t i = next++; i < count; i = next++) work(i);
    });
  }
  for (std::thread& thread : pool) thread.join();
}

class BadInput : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {BINARY_DIR "/capture", BINARY_DIR "/show"}) {
      ASSERT_TRUE(fs::exists(program)) << "build " << program << " first";
    }
    ASSERT_TRUE(fs::exists(fs::path(CONTENT_DIR) / "fonts.pcx")) << "generate the content first";
    MakeReachablePrograms({BINARY_DIR "/capture", BINARY_DIR "/show"});
  }
};

TEST_F(BadInput, EveryDamagedFileGivesItsOutcome) {
  const bool unreadableHolds = UnreadableHolds();
  if (!unreadableHolds) {
    std::printf("note: unreadable files stay readable to this user; those rows are skipped\n");
  }
  std::vector<const Row*> rows;
  for (const Row& row : kRows) {
    if (row.damage.op != Op::kUnreadable || unreadableHolds) rows.push_back(&row);
  }
  std::vector<Outcome> outcomes(rows.size());
  ForEachInParallel(rows.size(), [&](size_t i) { outcomes[i] = RunRow(*rows[i]); });
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(RowName(*rows[i]));
    CheckRow(*rows[i], outcomes[i]);
  }
}

// Guards the table against passing for the wrong reason: each file's stop time lies after its
// first use, so losing the file changes the frames.
TEST_F(BadInput, EachFileIsUsedBeforeCaptureStops) {
  for (const char* file : {"earths.pcx", "fonts.pcx", "tkv.256", "fixtime.dat"}) {
    SCOPED_TRACE(file);
    const RunResult intact = RunCapture(file, {Op::kIntact});
    const RunResult missing = RunCapture(file, {Op::kMissing});
    ASSERT_EQ(intact.exitCode, 0) << intact.err;
    ASSERT_EQ(missing.exitCode, 0) << missing.err;
    EXPECT_FALSE(intact.trace == missing.trace);
  }
}

}  // namespace
