// The song in the show: StartMusic and StopMusic, and every failure a user meets at start, with
// `show` run as a process the way a user runs it.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/mod_writer.h"
#include "music/music.h"
#include "platform/platform.h"
#include "show/show.h"
#include "soundsystem/soundsystem.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/program_state.h"
#include "soundsystem/testing.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const Bytes kNoSoundConfig = {0x04, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF,
                              0xFF, 0xFF, 0xFF, 0x44, 0xAC, 0x00, 0x00};

Bytes Config(SoundConfig c) {
  const int16_t fields[7] = {c.deviceNumber, c.cardType, c.port,
                             c.irq,          c.dma,      static_cast<int16_t>(c.mixRate),
                             c.outputMode};
  Bytes bytes;
  for (int16_t field : fields) {
    bytes.push_back(static_cast<uint8_t>(field & 0xFF));
    bytes.push_back(static_cast<uint8_t>((static_cast<uint16_t>(field) >> 8) & 0xFF));
  }
  return bytes;
}

struct ProcessResult {
  int exitCode = -1;  // -1 when it did not exit normally
  std::string errorOutput;
};

// Runs `show` in dir without a controlling terminal, so that its console line goes to standard
// error; sends SIGTERM after terminateAfter when given, and kills it after 30 s in any case.
ProcessResult RunShow(const fs::path& dir, std::vector<std::string> args, const char* audioDriver,
                      std::optional<std::chrono::milliseconds> terminateAfter = std::nullopt) {
  const std::string program = std::string(BINARY_DIR) + "/show";
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  // SDL keeps a few blocks until the process ends; a sanitizer build would report them as
  // leaks and change the exit code under test.
  const char* sanitizer = getenv("ASAN_OPTIONS");
  ChildLaunch launch;
  launch.argv = {program};
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  launch.environment = {"SDL_VIDEODRIVER=dummy", std::string("SDL_AUDIODRIVER=") + audioDriver,
                      "ASAN_OPTIONS=" + std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0"};
  launch.directory = dir;
  launch.input = "/dev/null";
  launch.output = "/dev/null";
  launch.errorDescriptor = pipeEnds[1];
  launch.newSession = true;
  // The read end stays out of the child, so that its end is seen when the child ends.
  fcntl(pipeEnds[0], F_SETFD, FD_CLOEXEC);
  fcntl(pipeEnds[1], F_SETFD, FD_CLOEXEC);
  const pid_t child = SpawnChild(launch);
  close(pipeEnds[1]);
  ProcessResult result;
  const auto start = std::chrono::steady_clock::now();
  bool terminated = false;
  for (;;) {
    pollfd readable = {pipeEnds[0], POLLIN, 0};
    if (poll(&readable, 1, 50) > 0) {
      char buffer[512];
      const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
      if (got <= 0) break;
      result.errorOutput.append(buffer, static_cast<size_t>(got));
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (terminateAfter && !terminated && elapsed > *terminateAfter) {
      kill(child, SIGTERM);
      terminated = true;
    }
    if (elapsed > std::chrono::seconds(30)) kill(child, SIGKILL);
  }
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

std::string LastLine(const std::string& text) {
  std::string trimmed = text;
  while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
  const size_t newline = trimmed.rfind('\n');
  return newline == std::string::npos ? trimmed : trimmed.substr(newline + 1);
}

class MusicShowTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(fs::path(BINARY_DIR) / "show")) GTEST_SKIP() << "show is not built";
  }
  TemporaryDirectory dir_{"music_show"};
};

// Started in a folder without any of the show's files, the programs keep their error line and
// add one that names the first file they missed and the folder, by its full path.
TEST_F(MusicShowTest, StartedWhereNoneOfTheFilesAre_NamesTheFileAndTheFolder) {
  const std::string folder = fs::canonical(dir_.path).string();
  const auto note = [&folder](const char* program, const char* file) {
    return std::string(program) + ": found no \"" + file + "\" in " + folder +
           ", nor any other file of the show; run it where they are (build/content in a build)\n";
  };
  const ProcessResult withMusic = RunShow(dir_.path, {}, "dummy");
  EXPECT_EQ(withMusic.exitCode, kSoundErrorExitCode);
  EXPECT_EQ(withMusic.errorOutput, "MIDAS Error: File does not exist\n" + note("show", "MIDAS.CFG"));
  // Without music nothing fails, and the show runs, empty, as missing pictures leave it.
  const ProcessResult withoutMusic =
      RunShow(dir_.path, {"/M"}, "dummy", std::chrono::milliseconds(1500));
  EXPECT_EQ(withoutMusic.exitCode, 0);
  EXPECT_EQ(withoutMusic.errorOutput, "");

  // In a session of its own, with no terminal to write its lines to but standard error.
  const CommandResult capture = RunCommand("cd '" + folder + "' && setsid -w '" + BINARY_DIR +
                                           "/capture' --quiet --trace t.trace");
  EXPECT_EQ(capture.exitCode, 1);
  EXPECT_EQ(capture.output.rfind("MIDAS Error: File does not exist\n" +
                                     note("capture", "MIDAS.CFG"), 0),
            0u)
      << capture.output;
}

TEST_F(MusicShowTest, EveryStartFailureEndsWithItsLineAndExitCodeOne) {
  ModSong foreign = ToneSong(1);
  foreign.signature = "XM  ";
  struct Case {
    const char* what;
    std::optional<Bytes> config;
    std::optional<ModSong> module;
    const char* audioDriver;
    const char* line;
  };
  const Case cases[] = {
      {"no MIDAS.CFG", std::nullopt, ToneSong(1), "dummy", "MIDAS Error: File does not exist"},
      {"13-byte MIDAS.CFG", Bytes(kNoSoundConfig.begin(), kNoSoundConfig.end() - 1), ToneSong(1),
       "dummy", "MIDAS Error: Unexpected end of file"},
      {"no KORVANE.MOD", kNoSoundConfig, std::nullopt, "dummy", "MIDAS Error: File does not exist"},
      {"no known signature", kNoSoundConfig, foreign, "dummy", "MIDAS Error: Invalid module file"},
      {"the card does not answer", Config({3, 5, 0x220, 5, 1, 44100, 0}), ToneSong(1),
       "no-such-driver", "MIDAS Error: Sound Device hardware failure"},
      {"no such device", Config({5, -1, -1, -1, -1, 44100, 0}), ToneSong(1), "dummy",
       "MIDAS Error: Invalid function arguments"},
      {"card type beyond the list", Config({0, 2, -1, -1, -1, 44100, 0}), ToneSong(1), "dummy",
       "MIDAS Error: Invalid function arguments"},
      {"mixing rate 0", Config({4, 1, -1, -1, -1, 0, 0}), ToneSong(1), "dummy",
       "MIDAS Error: Invalid function arguments"},
  };
  for (const Case& c : cases) {
    fs::remove(dir_ / "MIDAS.CFG");
    fs::remove(dir_ / "KORVANE.MOD");
    if (c.config) WriteBytes(dir_ / "MIDAS.CFG", *c.config);
    if (c.module) {
      ASSERT_TRUE(SaveModule((dir_ / "KORVANE.MOD").string(), *c.module));
    }
    const ProcessResult result = RunShow(dir_, {}, c.audioDriver);
    EXPECT_EQ(result.exitCode, 1) << c.what;
    EXPECT_EQ(LastLine(result.errorOutput), c.line) << c.what << ": " << result.errorOutput;
  }
}

TEST_F(MusicShowTest, ShowPlaysTheSongAndEndsInOrder) {
  WriteBytes(dir_ / "midas.cfg", Config({-1, -1, -1, -1, -1, 22050, 0}));
  ASSERT_TRUE(SaveModule((dir_ / "korvane.mod").string(), ToneSong(2)));
  const ProcessResult result = RunShow(dir_, {}, "dummy", std::chrono::milliseconds(1500));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_THAT(result.errorOutput, testing::Not(testing::HasSubstr("MIDAS")));
}

TEST_F(MusicShowTest, WithoutMusicTheShowNeverLooksForTheFiles) {
  const ProcessResult result = RunShow(dir_, {"/M"}, "dummy", std::chrono::milliseconds(1000));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_THAT(result.errorOutput, testing::Not(testing::HasSubstr("MIDAS")));
}

// In-process: the memory layer is limited so that the module does not fit.
TEST(MusicTest, ModuleBeyondMemoryEndsWithOutOfConventionalMemory) {
  TemporaryDirectory dir("music_memory");
  WriteBytes(dir / "MIDAS.CFG", kNoSoundConfig);
  ASSERT_TRUE(SaveModule((dir / "KORVANE.MOD").string(), ToneSong(4)));
  dir.Enter();
  std::vector<std::string> lines;
  platform::HeadlessOptions options;
  options.consoleHook = [&lines](const std::string& line) { lines.push_back(line); };
  StartHeadlessTest(options);
  SoundSetMemoryLimit(4096);
  std::optional<int> exitCode;
  try {
    StartMusic("KORVANE.MOD");
  } catch (const platform::ProgramExit& exit) {
    exitCode = exit.code;
  }
  ResetProgramState();
  EXPECT_EQ(exitCode, 1);
  EXPECT_THAT(lines, testing::ElementsAre("MIDAS Error: Out of conventional memory"));
}

std::vector<std::string> stopEvents;
void RecordStop(const char* event) {
  if (std::string(event) == "stop" || std::string(event) == "close device") {
    stopEvents.push_back(std::string(event) + " in mode " +
                         std::to_string(platform::GetVideoMode()));
  }
}

// Esc during the show: the music goes on until the display is back in text mode.
TEST(MusicTest, EscStopsTheMusicOnlyAfterTheWindowHasClosed) {
  TemporaryDirectory dir("music_esc");
  WriteBytes(dir / "MIDAS.CFG", kNoSoundConfig);
  ASSERT_TRUE(SaveModule((dir / "KORVANE.MOD").string(), ToneSong(1)));
  dir.Enter();
  platform::HeadlessOptions options;
  options.keys = {{300, 27}};
  std::optional<int32_t> modeDuringShow;
  options.frameHook = [&modeDuringShow](const platform::Frame&) {
    if (!modeDuringShow) modeDuringShow = platform::GetVideoMode();
  };
  StartHeadlessTest(options);
  stopEvents.clear();
  SetSoundEventHook(RecordStop);
  std::optional<int> exitCode;
  const char* argv[] = {"show", nullptr};
  try {
    ShowMain(1, argv);
  } catch (const platform::ProgramExit& exit) {
    exitCode = exit.code;
  }
  ResetProgramState();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(modeDuringShow, platform::kGraphicsMode);
  EXPECT_THAT(stopEvents, testing::ElementsAre("stop in mode 3", "close device in mode 3"));
}

}  // namespace
