// capture against hostile conditions: signals during a video's encoding, two runs to one name,
// names that read as protocols, outputs that cannot be written, a full file system and a closed
// pipe on standard error. Each run uses the real ffmpeg where it encodes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/content.h"
#include "support/files.h"
#include "support/processes.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kCapture = BINARY_DIR "/capture";
const std::string kEarlier = "an earlier output\n";

// Starts capture in directory, in a session (and process group) of its own, with its standard
// error into directory/err.txt.
pid_t StartCapture(const fs::path& directory, std::vector<std::string> arguments) {
  ChildLaunch launch;
  launch.argv = {kCapture};
  launch.argv.insert(launch.argv.end(), arguments.begin(), arguments.end());
  launch.directory = directory;
  launch.input = "/dev/null";
  launch.errorOutput = directory / "err.txt";
  launch.newSession = true;
  return SpawnChild(launch);
}

// The exit code of a capture that must end within limit; -1 when it did not end or not normally.
int ExitCode(pid_t pid, std::chrono::milliseconds limit = 60s) {
  int status = 0;
  if (!WaitForExit(pid, &status, limit)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> TemporaryFiles(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(directory))
    if (entry.path().filename().string().starts_with(".capture-"))
      names.push_back(entry.path().filename());
  return names;
}

// Processes whose working folder is directory: what the run left running.
std::vector<std::string> ProcessesIn(const fs::path& directory) {
  std::vector<std::string> found;
  std::error_code code;
  for (const auto& entry : fs::directory_iterator("/proc", code)) {
    const std::string pid = entry.path().filename();
    if (!std::all_of(pid.begin(), pid.end(), ::isdigit)) continue;
    if (fs::read_symlink(entry.path() / "cwd", code) == directory)
      found.push_back(pid + " " + ReadText(entry.path() / "comm"));
  }
  return found;
}

size_t Lines(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What ffmpeg says when it decodes the whole video: nothing for a whole file.
std::string Decoded(const fs::path& video) {
  if (!fs::exists(video)) return "no file " + video.string();
  return CommandOutput("ffmpeg -nostdin -v error -i " + Quoted("file:" + video.string()) +
                       " -f null - 2>&1");
}

class CaptureFaultsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kCapture)) << "build the capture_app target first";
    LinkContent(dir_.path);
  }
  TemporaryDirectory dir_{"capture_faults"};
};

// A signal to capture or to its process group while the video is encoded ends the run in order:
// exit code 1 with one line, the encoders gone, no temporary file left, the earlier file kept.
TEST_F(CaptureFaultsTest, ASignalDuringTheEncodingEndsItInOrder) {
  struct Case {
    int signalNumber;
    bool toGroup;
  };
  for (const Case& c :
       {Case{SIGTERM, true}, Case{SIGHUP, true}, Case{SIGINT, false}, Case{SIGTERM, false}}) {
    SCOPED_TRACE(std::string(strsignal(c.signalNumber)) + (c.toGroup ? " to the group" : ""));
    WriteText(dir_.path / "show.mp4", kEarlier);
    const pid_t pid = StartCapture(
        dir_.path, {"--quiet", "--until", "6000", "--jobs", "2", "--video", "show.mp4"});
    // The signal comes once the first segment is being encoded.
    const fs::path segment = dir_.path / (".capture-" + std::to_string(pid) + ".video.000");
    int status = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!(ended = WaitForExit(pid, &status, 0ms)) && !fs::exists(segment) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(5ms);
    ASSERT_FALSE(ended) << "the run ended before the signal";
    ASSERT_TRUE(fs::exists(segment)) << "no segment was started";
    std::this_thread::sleep_for(300ms);
    kill(c.toGroup ? -pid : pid, c.signalNumber);
    EXPECT_EQ(ExitCode(pid, 10s), 1);
    const std::string err = ReadText(dir_.path / "err.txt");
    EXPECT_EQ(Lines(err), 1u) << err;
    EXPECT_NE(err.find("signal"), std::string::npos) << err;
    EXPECT_EQ(ReadText(dir_.path / "show.mp4"), kEarlier);
    EXPECT_EQ(TemporaryFiles(dir_.path), std::vector<std::string>());
    EXPECT_EQ(ProcessesIn(dir_.path), std::vector<std::string>());
  }
}

// The encoders get the signals as capture was given them, not as capture set them for itself:
// SIGPIPE at its default, nothing blocked, and SIGHUP still ignored under nohup. A stand-in ffmpeg
// notes its own and ends.
TEST_F(CaptureFaultsTest, TheEncodersGetTheSignalsCaptureWasGiven) {
  const fs::path bin = dir_.path / "bin";
  fs::create_directories(bin);
  WriteText(bin / "ffmpeg", "#!/bin/sh\nexec grep -E '^Sig(Blk|Ign)' /proc/self/status > signals.txt\n");
  fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
  ChildLaunch launch;
  launch.argv = {kCapture, "--quiet", "--until", "200", "--jobs", "1", "--video", "show.mp4"};
  launch.environment = {"PATH=" + bin.string() + ":" + std::getenv("PATH")};
  launch.directory = dir_.path;
  launch.input = "/dev/null";
  launch.errorOutput = dir_.path / "err.txt";
  launch.ignoredSignals = {SIGHUP};
  launch.blockedSignals = {SIGWINCH};
  ExitCode(SpawnChild(launch));
  EXPECT_EQ(ReadText(dir_.path / "signals.txt"), "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000001\n")
      << ReadText(dir_.path / "err.txt");
}

// Two runs at once to one name each encode into their own files; the last to finish puts its
// whole file in place, which decodes without an error.
TEST_F(CaptureFaultsTest, TwoVideoRunsToOneNameLeaveAWholeFile) {
  const fs::path other = dir_.path / "other";
  fs::create_directory(other);
  const pid_t first = StartCapture(
      dir_.path, {"/M", "--quiet", "--until", "3000", "--jobs", "3", "--video", "same.mp4"});
  // The second writes its messages elsewhere, to the same video.
  const pid_t second = StartCapture(other, {"/M", "--quiet", "--until", "3000", "--jobs", "3",
                                            "--video", (dir_.path / "same.mp4").string()});
  EXPECT_EQ(ExitCode(first), 0) << ReadText(dir_.path / "err.txt");
  EXPECT_EQ(ExitCode(second), 0) << ReadText(other / "err.txt");
  EXPECT_EQ(Decoded(dir_.path / "same.mp4"), "");
  EXPECT_EQ(TemporaryFiles(dir_.path), std::vector<std::string>());
}

// ffmpeg gets every file as a file name, never as a protocol or a list entry it could misread.
TEST_F(CaptureFaultsTest, VideoNamesWithAColonOrALineEndWork) {
  fs::create_directory(dir_.path / "out");
  for (const char* name : {"2026-12-30T10:30.mp4", "out/a:b.mkv", "a\nb.webm", "it's.mov"}) {
    SCOPED_TRACE(name);
    const int code =
        ExitCode(StartCapture(dir_.path, {"/M", "--quiet", "--until", "200", "--video", name}));
    EXPECT_EQ(code, 0) << ReadText(dir_.path / "err.txt");
    EXPECT_EQ(Decoded(dir_.path / name), "");
  }
  EXPECT_EQ(TemporaryFiles(dir_.path), std::vector<std::string>());
}

// A name that is a directory, or in a folder that does not exist, fails at once with one line:
// the show does not run first (no progress line).
TEST_F(CaptureFaultsTest, AnOutputThatCannotBeWrittenFailsBeforeTheShowRuns) {
  fs::create_directory(dir_.path / "taken.mp4");
  fs::create_directory(dir_.path / "taken.png");
  WriteText(dir_.path / "file", "");
  struct Case {
    std::vector<std::string> arguments;
    std::string named;  // the name the line must give
  };
  const Case cases[] = {
      {{"--trace", "taken.png"}, "taken.png"},
      {{"--trace", "missing/run.trace"}, "missing/run.trace"},
      {{"--contact-sheet", "taken.png"}, "taken.png"},
      {{"--contact-sheet", "missing/sheet.png"}, "missing/sheet.png"},
      {{"--subtitles", "missing/words.vtt"}, "missing/words.vtt"},
      {{"--video", "taken.mp4"}, "taken.mp4"},
      {{"--video", "missing/show.mp4"}, "missing/show.mp4"},
      {{"--png-at", "100", "--out", "file"}, "file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    std::vector<std::string> arguments = {"/M"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(ExitCode(StartCapture(dir_.path, arguments)), 1);
    const std::string err = ReadText(dir_.path / "err.txt");
    EXPECT_EQ(Lines(err), 1u) << err;
    EXPECT_NE(err.find(c.named), std::string::npos) << err;
  }
  EXPECT_TRUE(fs::is_directory(dir_.path / "taken.mp4"));
  EXPECT_FALSE(fs::exists(dir_.path / "missing"));
}

// A file system with no room left: a small tmpfs, filled up, where the test may mount one (as
// root), else a file size limit of 0, which fails the same writes with "File too large".
class FullDisk {
 public:
  explicit FullDisk(const fs::path& folder) : path(folder) {
    fs::create_directory(path);
    mounted = geteuid() == 0 && mount("tmpfs", path.c_str(), "tmpfs", 0, "size=256k") == 0;
  }
  ~FullDisk() {
    if (mounted) umount2(path.c_str(), MNT_DETACH);
  }
  // Takes every block left, after the earlier outputs were written.
  void Fill() const {
    if (!mounted) return;
    FILE* filler = std::fopen((path / "filler").c_str(), "wb");
    const std::vector<char> block(4096, 'x');
    while (filler != nullptr &&
           std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
           std::fflush(filler) == 0) {
    }
    if (filler != nullptr) std::fclose(filler);
  }
  // The shell words that run a program here with the writes refused.
  std::string Limit() const { return mounted ? "" : "trap '' XFSZ; ulimit -f 0; "; }
  const char* Reason() const { return mounted ? "No space left on device" : "File too large"; }

  const fs::path path;
  bool mounted = false;
};

TEST_F(CaptureFaultsTest, AFullFileSystemLeavesTheEarlierOutputAsItWas) {
  FullDisk disk(dir_.path / "disk");
  std::printf("full disk: %s\n", disk.mounted ? "a tmpfs of 256 KiB" : "ulimit -f 0");
  fs::create_directory(disk.path / "stills");
  struct Case {
    const char* options;
    const char* output;
  };
  const Case cases[] = {
      {"--trace disk/run.trace", "run.trace"},
      {"--contact-sheet disk/sheet.png", "sheet.png"},
      {"--png-at 3300 --out disk/stills", "stills/frame-03300.png"},
      {"--subtitles disk/words.vtt", "words.vtt"},
  };
  for (const Case& c : cases) WriteText(disk.path / c.output, kEarlier);
  disk.Fill();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const CommandResult run = RunCommand("cd '" + dir_.path.string() + "' && " + disk.Limit() +
                                         "exec '" + kCapture + "' /M --quiet " + c.options);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(Lines(run.output), 1u) << run.output;
    EXPECT_NE(run.output.find(disk.Reason()), std::string::npos) << run.output;
    EXPECT_EQ(ReadText(disk.path / c.output), kEarlier);
  }
  EXPECT_EQ(TemporaryFiles(dir_.path), std::vector<std::string>());
}

// With its messages going to a pipe that closes after one line, the run goes on and writes the
// whole trace.
TEST_F(CaptureFaultsTest, AClosedPipeForTheMessagesCostsOnlyTheMessages) {
  WriteText(dir_.path / "run.sh", "'" + kCapture +
                                      "' /M --trace run.trace 2>&1 | head -n 1\n"
                                      "exit ${PIPESTATUS[0]}\n");
  const CommandResult run = RunCommand("cd '" + dir_.path.string() + "' && bash run.sh");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(Lines(run.output), 1u) << run.output;
  const std::string golden = GoldenTrace("golden_fixtime.trace.gz");
  ASSERT_FALSE(golden.empty());
  EXPECT_TRUE(ReadText(dir_.path / "run.trace") == golden) << "the trace is not the whole show's";
}

// An output named by a FIFO (or a device such as /dev/null) is written into it, not renamed over
// it: the FIFO is still one afterwards and its reader has the whole trace.
TEST_F(CaptureFaultsTest, AnOutputThatIsAFifoIsWrittenInPlace) {
  const fs::path fifo = dir_.path / "trace.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const CommandResult run =
      RunCommand("cd '" + dir_.path.string() + "' && { cat trace.fifo > got.trace & } && '" +
                 kCapture + "' /M --quiet --until 500 --trace trace.fifo && wait");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(fs::is_fifo(fifo)) << "the FIFO was replaced";
  const std::string got = ReadText(dir_.path / "got.trace");
  const std::string golden = GoldenTrace("golden_fixtime.trace.gz");
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(golden.compare(0, got.size(), got), 0) << "the trace is not the show's";
  EXPECT_TRUE(TemporaryFiles(dir_.path).empty());
}

}  // namespace
