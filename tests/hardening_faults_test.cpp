// Faults from outside the programs: a save that fails half-way, no display, no audio device, a full
// disk, read-only places, signals and a closed window. Each checks the line printed, the exit code,
// that the display or the terminal came back, and that "MIDAS.CFG" is intact.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/content.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/program_state.h"
#include "support/tmux.h"
#include "platform/platform.h"
#include "soundsystem/soundsystem.h"


namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

constexpr uid_t kNobody = 65534;
const Bytes kOldConfig = {0x03, 0x00, 0x04, 0x00, 0x20, 0x02, 0x07, 0x00, 0x01, 0x00, 0x44, 0xAC,
                          0x06, 0x00};
const Bytes kAutomaticConfig = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x44,
                                0xAC, 0x00, 0x00};

std::vector<std::string> Entries(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
  return names;
}

// The show's content, linked into directory, with a "MIDAS.CFG" of its own.
void LinkShowContent(const fs::path& directory, const Bytes& config) {
  LinkContent(directory, false);
  WriteBytes(directory / "MIDAS.CFG", config);
}

// Runs argv in directory, in a session of its own (so without a controlling terminal: console
// lines go to standard error), with standard error into errorFile. environment holds NAME=VALUE
// to set and -NAME to unset.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const fs::path& directory, const fs::path& errorFile) {
  ChildLaunch launch;
  launch.argv = argv;
  launch.environment = environment;
  launch.directory = directory;
  launch.input = "/dev/null";
  launch.errorOutput = errorFile;
  launch.newSession = true;
  return SpawnChild(launch);
}

// As Spawn, with SIGTERM already sent before the program starts: blocked and pending, it is
// handed over through exec, and arrives once the program unblocks it.
pid_t SpawnWithPendingSigterm(std::vector<std::string> argv,
                              const std::vector<std::string>& environment,
                              const fs::path& directory, const fs::path& errorFile) {
  argv.insert(argv.begin(),
              {"/usr/bin/python3", "-c",
               "import os, signal, sys\n"
               "signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGTERM])\n"
               "os.kill(os.getpid(), signal.SIGTERM)\n"
               "os.execv(sys.argv[1], sys.argv[1:])\n"});
  return Spawn(argv, environment, directory, errorFile);
}

// Ends a child that a failed assertion left running.
void Stop(pid_t pid) {
  int status;
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
}

std::string Program(const char* name) { return std::string(BINARY_DIR) + "/" + name; }

// The save.

class SafeSave : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    SoundSettings() = {4, 1, -1, -1, -1, 44100, 0};
  }
  void TearDown() override { ResetProgramState(); }
  fs::path File() const { return directory_.path / "MIDAS.CFG"; }
  TemporaryDirectory directory_{"hardening_faults"};
};

// Saves in a child whose files may grow to at most limit bytes; returns the error code.
int SaveWithFileSizeLimit(const fs::path& file, rlim_t limit) {
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
    const rlimit size{limit, limit};
    setrlimit(RLIMIT_FSIZE, &size);
    _exit(SoundSaveConfig(file.c_str()));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SafeSave, WriteFailingHalfWay_LeavesTheOldFileWhole) {
  struct Case {
    const char* what;
    size_t oldSize;  // 0: no file
    rlim_t limit;
  };
  constexpr Case kCases[] = {
      {"new file, fails at the fourth field", 0, 6},
      {"short file, fails among the fields", 4, 6},
      {"long file, fails copying its surplus bytes", 100, 50},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::remove(File());
    Bytes old(c.oldSize);
    for (size_t i = 0; i < old.size(); ++i) old[i] = static_cast<uint8_t>(i * 7);
    if (c.oldSize > 0) WriteBytes(File(), old);
    EXPECT_EQ(SaveWithFileSizeLimit(File(), c.limit), 28);  // "Disk full"
    EXPECT_EQ(fs::exists(File()), c.oldSize > 0);
    if (c.oldSize > 0) {
      EXPECT_EQ(ReadBytes(File()), old);
    }
    EXPECT_EQ(Entries(directory_.path).size(), c.oldSize > 0 ? 1u : 0u) << "a copy was left";
  }
}

TEST_F(SafeSave, Replacement_KeepsPermissionsSurplusBytesAndLinks) {
  Bytes old = kOldConfig;
  old.insert(old.end(), {1, 2, 3});
  Bytes expected = kAutomaticConfig;
  expected[0] = 4;
  expected[1] = 0;
  expected[2] = 1;
  expected[3] = 0;
  expected.insert(expected.end(), {1, 2, 3});

  WriteBytes(File(), old);
  chmod(File().c_str(), 0640);
  ASSERT_EQ(SoundSaveConfig(File().c_str()), 0);
  EXPECT_EQ(ReadBytes(File()), expected);
  EXPECT_EQ(fs::status(File()).permissions(), fs::perms(0640));

  // Through a relative link: the link stays, its target is replaced beside itself.
  fs::create_directory(directory_.path / "real");
  WriteBytes(directory_.path / "real" / "target.cfg", old);
  fs::remove(File());
  fs::create_symlink("real/target.cfg", File());
  ASSERT_EQ(SoundSaveConfig(File().c_str()), 0);
  EXPECT_TRUE(fs::is_symlink(File()));
  EXPECT_EQ(ReadBytes(directory_.path / "real" / "target.cfg"), expected);
  EXPECT_EQ(Entries(directory_.path / "real").size(), 1u);

  // A link to nothing yet creates its target with exactly 14 bytes.
  fs::remove(File());
  fs::create_symlink("real/new.cfg", File());
  ASSERT_EQ(SoundSaveConfig(File().c_str()), 0);
  EXPECT_EQ(ReadBytes(directory_.path / "real" / "new.cfg").size(), 14u);
}

// show without a display or an audio device.

TEST(ShowFaults, NoDisplay_SaysSoAndExitsOne) {
  struct Case {
    const char* what;
    std::vector<std::string> environment;
  };
  const Case cases[] = {
      {"no DISPLAY", {"-DISPLAY", "-WAYLAND_DISPLAY", "-SDL_VIDEODRIVER"}},
      {"a video driver that fails", {"DISPLAY=:0", "SDL_VIDEODRIVER=nonexistent"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory directory("hardening_faults");
    LinkShowContent(directory.path, kOldConfig);
    const pid_t pid = Spawn({Program("show")}, c.environment, directory.path,
                            directory.path / "errors.txt");
    int status = 0;
    ASSERT_TRUE(WaitForExit(pid, &status, 20s));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string errors = ReadText(directory.path / "errors.txt");
    EXPECT_EQ(errors.rfind("show: cannot open a window: ", 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(ReadBytes(directory.path / "MIDAS.CFG"), kOldConfig);
  }
}

// One server for the window suite; display stays empty when it cannot start.
std::optional<XvfbServer> xvfb;
std::string display;

// Sends the window manager's close request (WM_DELETE_WINDOW) to a window, as a close button
// does; Xvfb runs no window manager, so a tiny Xlib client does it through ctypes.
constexpr const char* kCloseWindowScript = R"(
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                         ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 24)]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(2)
event = ClientMessage()
event.type = 33
event.window = int(sys.argv[1])
event.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.format = 32
event.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
sent = x.XSendEvent(display, event.window, 0, 0, ctypes.byref(event))
x.XFlush(display)
x.XCloseDisplay(display)
sys.exit(0 if sent else 1)
)";

class ShowWindowFaults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xvfb.emplace("1024x768x24");
    display = xvfb->display();
  }
  static void TearDownTestSuite() { xvfb.reset(); }
  void SetUp() override { RequireXvfb(*xvfb); }

  pid_t StartShow(const Bytes& config, const std::vector<std::string>& arguments,
                  const char* audioDriver = "dummy") {
    LinkShowContent(directory_.path, config);
    std::vector<std::string> argv = {Program("show")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return Spawn(argv, {"DISPLAY=" + display, std::string("SDL_AUDIODRIVER=") + audioDriver},
                 directory_.path, directory_.path / "errors.txt");
  }
  static std::string WindowId() {
    std::istringstream ids(
        CommandOutput("DISPLAY=" + display + " xdotool search --name '^show$' 2>/dev/null"));
    std::string id;
    ids >> id;
    return id;
  }
  static bool WaitForWindow() {
    for (int attempt = 0; attempt < 200; ++attempt) {
      if (!WindowId().empty()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  // An orderly end: exit code 0, nothing printed, no window left, "MIDAS.CFG" as it was.
  void ExpectOrderlyEnd(pid_t pid, const Bytes& config) {
    int status = 0;
    ASSERT_TRUE(WaitForExit(pid, &status, 15s)) << "show did not end";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadText(directory_.path / "errors.txt"), "");
    EXPECT_EQ(WindowId(), "");
    EXPECT_EQ(ReadBytes(directory_.path / "MIDAS.CFG"), config);
  }

  TemporaryDirectory directory_{"hardening_faults"};
};

TEST_F(ShowWindowFaults, NoAudioDevice_AutomaticPlaysSilentlyAnExplicitCardFails) {
  // All automatic: detection falls to "No Sound" and the show runs.
  const pid_t silent = StartShow(kAutomaticConfig, {}, "nonexistent");
  ASSERT_TRUE(WaitForWindow()) << ReadText(directory_.path / "errors.txt");
  std::this_thread::sleep_for(1500ms);
  int status = 0;
  ASSERT_FALSE(WaitForExit(silent, &status, 0ms)) << ReadText(directory_.path / "errors.txt");
  kill(silent, SIGTERM);
  ExpectOrderlyEnd(silent, kAutomaticConfig);
  Stop(silent);

  // The Sound Blaster chosen: it cannot start, and the show stops with the one line.
  fs::remove_all(directory_.path);
  fs::create_directory(directory_.path);
  const pid_t failing = StartShow(kOldConfig, {}, "nonexistent");
  ASSERT_TRUE(WaitForExit(failing, &status, 15s));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kSoundErrorExitCode);
  EXPECT_EQ(ReadText(directory_.path / "errors.txt"),
            "MIDAS Error: Sound Device hardware failure\n");
  EXPECT_EQ(WindowId(), "");
  EXPECT_EQ(ReadBytes(directory_.path / "MIDAS.CFG"), kOldConfig);
}

TEST_F(ShowWindowFaults, Signals_EndTheShowThroughItsOrderlyEnd) {
  for (int signalNumber : platform::kQuitSignals) {
    SCOPED_TRACE(strsignal(signalNumber));
    fs::remove_all(directory_.path);
    fs::create_directory(directory_.path);
    const pid_t pid = StartShow(kAutomaticConfig, {});  // with music, on the dummy driver
    ASSERT_TRUE(WaitForWindow()) << ReadText(directory_.path / "errors.txt");
    std::this_thread::sleep_for(500ms);
    kill(pid, signalNumber);
    ExpectOrderlyEnd(pid, kAutomaticConfig);
    Stop(pid);
  }
}

// A signal in the first tens of milliseconds after the program starts catching it, before the
// window exists, ends the show in order as a later one does. (Sooner than that no program can
// catch it: a signal pending across exec is the case of SpawnWithPendingSigterm.)
TEST_F(ShowWindowFaults, SignalsRightAfterStart_EndTheShowInOrder) {
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{},
                                                    std::vector<std::string>{"/M"}}) {
    for (const auto delay : {0ms, 15ms, 30ms}) {
      SCOPED_TRACE(testing::Message() << (arguments.empty() ? "show" : "show /M") << ", "
                                      << delay.count() << " ms");
      fs::remove_all(directory_.path);
      fs::create_directory(directory_.path);
      const pid_t pid = StartShow(kAutomaticConfig, arguments);
      ASSERT_TRUE(WaitUntilCatching(pid, SIGTERM, 10s));
      std::this_thread::sleep_for(delay);
      kill(pid, SIGTERM);
      ExpectOrderlyEnd(pid, kAutomaticConfig);
      Stop(pid);
    }
    // The earliest of all: a signal that was waiting before the program began.
    fs::remove_all(directory_.path);
    fs::create_directory(directory_.path);
    LinkShowContent(directory_.path, kAutomaticConfig);
    std::vector<std::string> argv = {Program("show")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const pid_t pid = SpawnWithPendingSigterm(argv, {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy"},
                                              directory_.path, directory_.path / "errors.txt");
    ExpectOrderlyEnd(pid, kAutomaticConfig);
    Stop(pid);
  }
}

// Without standard error the error line goes nowhere: the descriptor is not left free for the
// display's socket to take, which the line then went into, and the show hung there.
TEST_F(ShowWindowFaults, ClosedStandardError_ABadConfigurationStillEndsTheShow) {
  LinkShowContent(directory_.path, {0x04, 0x00});
  const pid_t pid = Spawn({"/bin/sh", "-c", "exec \"$0\" 2>&-", Program("show")},
                          {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy"}, directory_.path,
                          directory_.path / "errors.txt");
  int status = 0;
  ASSERT_TRUE(WaitForExit(pid, &status, 15s)) << "show did not end";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kSoundErrorExitCode);
  EXPECT_EQ(ReadText(directory_.path / "errors.txt"), "");
  EXPECT_EQ(WindowId(), "");
  Stop(pid);
}

TEST_F(ShowWindowFaults, ClosingTheWindow_EndsTheShowThroughItsOrderlyEnd) {
  if (std::system("python3 -c 'import ctypes; ctypes.CDLL(\"libX11.so.6\")' 2>/dev/null") != 0) {
    if (std::getenv("CI")) FAIL() << "python3 with libX11 is needed to close the window";
    GTEST_SKIP() << "python3 with libX11 is needed to close the window";
  }
  const fs::path script = directory_.path / "close_window.py";
  WriteText(script, kCloseWindowScript);
  const pid_t pid = StartShow(kAutomaticConfig, {"/M"});
  ASSERT_TRUE(WaitForWindow()) << ReadText(directory_.path / "errors.txt");
  std::this_thread::sleep_for(500ms);
  ASSERT_EQ(std::system(("DISPLAY=" + display + " python3 " + script.string() + " " + WindowId())
                            .c_str()),
            0);
  fs::remove(script);
  ExpectOrderlyEnd(pid, kAutomaticConfig);
  Stop(pid);
}

// The display taken away: the window system ends the client's connection or destroys its window,
// or the server goes. The show ends in order with one line and exit code 1, the song stopped.
TEST_F(ShowWindowFaults, LostDisplay_EndsInOrderWithOneLineAndExitCodeOne) {
  struct Case {
    const char* xdotool;  // the command run on the window; nullptr: the server is stopped
  };
  constexpr Case kCases[] = {{"windowkill"}, {"windowclose"}, {nullptr}};
  for (const Case& c : kCases) {
    const bool stopServer = c.xdotool == nullptr;
    SCOPED_TRACE(stopServer ? "the server stopped" : c.xdotool);
    fs::remove_all(directory_.path);
    fs::create_directory(directory_.path);
    std::optional<XvfbServer> own;
    std::string shown = display;
    if (stopServer) {
      own.emplace("640x480x24");
      ASSERT_TRUE(RequireXvfb(*own));
      shown = own->display();
    }
    LinkShowContent(directory_.path, kAutomaticConfig);
    // SDL keeps a small buffer for each thread that used it, freed only when SDL quits on that
    // thread; the window thread that the lost display ended leaves its own to the end, which a
    // sanitizer build would report as a leak in place of the exit code under test.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const pid_t pid = Spawn(
        {Program("show")},
        {"DISPLAY=" + shown, "SDL_AUDIODRIVER=dummy",
         "ASAN_OPTIONS=" + std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0"},
        directory_.path, directory_.path / "errors.txt");
    std::string id;
    for (int attempt = 0; attempt < 200 && id.empty(); ++attempt) {
      std::istringstream ids(CommandOutput("DISPLAY=" + shown +
                                           " xdotool search --name '^show$' 2>/dev/null"));
      ids >> id;
      if (id.empty()) std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(id.empty()) << ReadText(directory_.path / "errors.txt");
    std::this_thread::sleep_for(500ms);
    if (stopServer) {
      own.reset();
    } else {
      const std::string command = "DISPLAY=" + shown + " xdotool " + c.xdotool + " " + id;
      ASSERT_EQ(std::system(command.c_str()), 0);
    }
    int status = 0;
    const bool ended = WaitForExit(pid, &status, 15s);
    Stop(pid);
    ASSERT_TRUE(ended) << "show did not end";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadText(directory_.path / "errors.txt"), "show: the display was lost\n");
    EXPECT_EQ(ReadBytes(directory_.path / "MIDAS.CFG"), kAutomaticConfig);
  }
}

// The headless backend.

TEST(CaptureFaults, Signals_EndTheRunInOrderWithACompleteTrace) {
  for (int signalNumber : platform::kQuitSignals) {
    SCOPED_TRACE(strsignal(signalNumber));
    TemporaryDirectory directory("hardening_faults");
    LinkShowContent(directory.path, kAutomaticConfig);
    const fs::path trace = directory.path / "run.trace";
    const pid_t pid = Spawn({Program("capture"), "--trace", trace.string(), "--quiet"}, {},
                            directory.path, directory.path / "errors.txt");
    // The signal arrives once the first frames are written (under the run's temporary name until
    // the trace is whole), well before the show's end.
    const fs::path partial = directory.path / (".capture-" + std::to_string(pid) + ".trace");
    int status = 0;
    bool ended = false;
    std::error_code missing;
    while (!(ended = WaitForExit(pid, &status, 0ms)) &&
           (fs::file_size(partial, missing) == 0 || missing)) {
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_FALSE(ended) << "the run ended before the signal";
    kill(pid, signalNumber);
    ASSERT_TRUE(WaitForExit(pid, &status, 15s));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadText(directory.path / "errors.txt"), "");
    const std::string lines = ReadText(trace);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), '\n') << "the last line was cut";
    std::istringstream last(lines.substr(lines.rfind('\n', lines.size() - 2) + 1));
    std::string tick, showTime, pageCrc, dacCrc;
    last >> tick >> showTime >> pageCrc >> dacCrc;
    EXPECT_EQ(pageCrc.size(), 8u);
    EXPECT_EQ(dacCrc.size(), 8u);
    EXPECT_LT(std::stoi(showTime), 36000) << "the run was not cut short";
    EXPECT_EQ(ReadBytes(directory.path / "MIDAS.CFG"), kAutomaticConfig);
    EXPECT_FALSE(fs::exists(partial));
  }
}

// A signal before the run has begun (right after capture starts catching it, or pending since
// before it started) ends it in order too, and the run stops short.
TEST(CaptureFaults, SignalsRightAfterStart_EndTheRunInOrder) {
  for (const int delay : {0, 15, 30, -1}) {
    SCOPED_TRACE(delay < 0 ? "pending at the start" : std::to_string(delay) + " ms");
    TemporaryDirectory directory("hardening_faults");
    LinkShowContent(directory.path, kAutomaticConfig);
    const fs::path trace = directory.path / "run.trace";
    const std::vector<std::string> argv = {Program("capture"), "--trace", trace.string(),
                                           "--quiet"};
    const fs::path errors = directory.path / "errors.txt";
    const pid_t pid = delay < 0 ? SpawnWithPendingSigterm(argv, {}, directory.path, errors)
                                : Spawn(argv, {}, directory.path, errors);
    if (delay >= 0) {
      ASSERT_TRUE(WaitUntilCatching(pid, SIGTERM, 10s));
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      kill(pid, SIGTERM);
    }
    int status = 0;
    ASSERT_TRUE(WaitForExit(pid, &status, 15s));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadText(errors), "");
    EXPECT_EQ(ReadText(trace).find(" 36000 "), std::string::npos) << "the run was not cut short";
  }
}

// setup in a terminal.

class SetupFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::Installed()) {
      if (std::getenv("CI")) FAIL() << "tmux is missing";
      GTEST_SKIP() << "tmux is not installed";
    }
    // A copy of the program that another user can reach wherever the build directory lies.
    fs::copy_file(Program("setup"), directory_.path / "setup");
    fs::permissions(directory_.path, fs::perms(0755));
  }
  void KillServer() { pane_.Stop(); }

  // Starts setup in an 80x25 pane in directory, as user (0: this one), with environment's changes
  // as env takes them; its pid goes to "pid" and the pane stays after it ends, showing its exit
  // code.
  void Start(const fs::path& directory, uid_t user, const std::string& environment = "") {
    const std::string as = user == 0 ? "" :
                           "setpriv --reuid=" + std::to_string(user) + " --regid=" +
                               std::to_string(user) + " --clear-groups ";
    ASSERT_TRUE(pane_.Start(directory,
                            "sh -c 'echo $$ > " + (directory_.path / "pid").string() +
                                "; exec env -u BLASTER -u ULTRASND " + environment +
                                " SDL_AUDIODRIVER=dummy " + as +
                                (directory_.path / "setup").string() + "'",
                            directory_.path / "run.sh"));
  }
  std::string Screen() { return pane_.Screen(); }
  bool WaitFor(const std::string& text) { return pane_.WaitFor(text, 15s); }
  void Keys(const std::string& keys) { pane_.Keys(keys); }
  // The terminal given back: the normal screen, the cursor shown.
  void ExpectTerminalRestored() {
    EXPECT_EQ(pane_.Flag("alternate_on"), "0");
    EXPECT_EQ(pane_.Flag("cursor_flag"), "1");
  }

  TemporaryDirectory directory_{"hardening_faults"};  // the program, its start script and its pid
  TmuxPane pane_{"hardening_faults"};
};

TEST_F(SetupFaults, SaveFailures_OneErrorLineAndTheOldFileKept) {
  struct Case {
    const char* what;
    const char* line;
    bool asNobody;
    bool linkToDevFull;
    fs::perms directoryMode;
    fs::perms fileMode;
  };
  constexpr Case kCases[] = {
      {"full disk", "MIDAS Error: Disk full", false, true, fs::perms(0755), fs::perms(0644)},
      {"read-only directory", "MIDAS Error: Unable to write file", true, false, fs::perms(0555),
       fs::perms(0644)},
      {"read-only file", "MIDAS Error: Unable to write file", true, false, fs::perms(0755),
       fs::perms(0444)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.asNobody && std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true") != 0) {
      if (std::getenv("CI")) ADD_FAILURE() << "setpriv cannot run setup as another user";
      std::printf("skipped \"%s\": setpriv cannot run setup as another user\n", c.what);
      continue;
    }
    TemporaryDirectory place("hardening_faults");
    const fs::path config = place.path / "MIDAS.CFG";
    if (c.linkToDevFull) {
      fs::create_symlink("/dev/full", config);
    } else {
      WriteBytes(config, kOldConfig);
      fs::permissions(config, c.fileMode);
      ASSERT_EQ(chown(config.c_str(), kNobody, kNobody), 0);
      ASSERT_EQ(chown(place.path.c_str(), kNobody, kNobody), 0);
    }
    fs::permissions(place.path, c.directoryMode);
    Start(place.path, c.asNobody ? kNobody : 0);
    ASSERT_TRUE(WaitFor("Select Sound Card")) << Screen();
    Keys("Down Enter");  // from the Sound Blaster 16 found on the dummy driver to "No Sound"
    ASSERT_TRUE(WaitFor("exit=")) << Screen();
    const std::string screen = Screen();
    EXPECT_EQ(screen.find(c.line), 0u) << screen;
    EXPECT_NE(screen.find("exit=1"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Configuration"), std::string::npos) << screen;
    ExpectTerminalRestored();
    if (c.linkToDevFull) {
      EXPECT_EQ(fs::read_symlink(config), "/dev/full");
    } else {
      EXPECT_EQ(ReadBytes(config), kOldConfig);
      EXPECT_EQ(Entries(place.path).size(), 1u);
    }
    KillServer();
  }
}

// A terminal that cannot place the cursor would show a blank dialog that still saves.
TEST_F(SetupFaults, TerminalWithoutCursorAddressing_OneLineAndNothingSaved) {
  for (const char* environment : {"TERM=dumb", "TERM=no-such-terminal", "-u TERM"}) {
    SCOPED_TRACE(environment);
    TemporaryDirectory place("hardening_faults");
    Start(place.path, 0, environment);
    ASSERT_TRUE(WaitFor("exit=")) << Screen();
    const std::string screen = Screen();
    EXPECT_EQ(screen.find("setup: needs a terminal that can place the cursor (check TERM)\n"), 0u)
        << screen;
    EXPECT_NE(screen.find("exit=1"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Configuration"), std::string::npos) << screen;
    ExpectTerminalRestored();
    EXPECT_TRUE(Entries(place.path).empty()) << "something was saved";
    KillServer();
  }
}

TEST_F(SetupFaults, Signals_SaveNothingAndRestoreTheTerminal) {
  for (int signalNumber : platform::kQuitSignals) {
    SCOPED_TRACE(strsignal(signalNumber));
    TemporaryDirectory place("hardening_faults");
    WriteBytes(place.path / "MIDAS.CFG", kOldConfig);
    Start(place.path, 0);
    ASSERT_TRUE(WaitFor("Select Sound Card")) << Screen();
    const pid_t pid = std::stoi(ReadText(directory_.path / "pid"));
    kill(pid, signalNumber);
    ASSERT_TRUE(WaitFor("exit=")) << Screen();
    const std::string screen = Screen();
    EXPECT_EQ(screen.find("Configuration NOT saved"), 0u) << screen;
    EXPECT_NE(screen.find("exit=0"), std::string::npos) << screen;
    ExpectTerminalRestored();
    EXPECT_EQ(ReadBytes(place.path / "MIDAS.CFG"), kOldConfig);
    EXPECT_EQ(Entries(place.path).size(), 1u);
    KillServer();
  }
}

}  // namespace
