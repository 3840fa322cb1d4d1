// The shared platform routines: the state every backend shares (page 0, the DAC, the video mode,
// the key buffer, the quit flag), memory, exit and signals, handing the rest to the backend.
#include "platform/platform.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

#include "platform/backend.h"
#include "platform/testing.h"

namespace platform {
namespace {

// The VGA BIOS's default mode 13h palette: 16 EGA colours, a grey ramp, then nine rings of 24
// hues (three intensities by three saturations), then black.
constexpr uint8_t kEgaColours[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};
constexpr uint8_t kGreyRamp[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
constexpr uint8_t kRingLevels[9][5] = {
    {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};
// Red, green, blue as positions 0..4 in a ring's levels, for each of the 24 hues.
constexpr uint8_t kHueSteps[24][3] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
};

// What the program thread's clock readings keep to find a stop of the process.
struct StopWatch {
  int64_t lastReading = -1;
  int64_t sleepEnd = -1;  // the moment the last sleep of a wait was to end
  int64_t jump = 0;       // the largest recent jump beyond the last reading and sleep, and when
  int64_t jumpSeenAt = 0;
  uint32_t continuationsSeen = 0;
  int64_t continuedSeenAt = -1;  // a continuation not yet paired with its jump
};

// Everything the shared routines keep between calls.
struct PlatformState {
  std::unique_ptr<detail::Backend> backend;  // made on first use when none was started
  bool throwOnExit = false;
  std::function<void(const std::string&)> consoleHook;

  uint8_t page0[kPageBytes] = {};
  uint8_t dac[768] = {};
  // Set by every change of page 0 or the DAC, cleared when a backend takes them.
  bool page0Changed = true;
  bool dacChanged = true;
  uint8_t videoMode = kTextMode;
  void (*textModeHook)() = nullptr;

  std::mutex keyMutex;  // the window's event thread pushes keys too
  std::deque<uint8_t> keyBuffer;
  std::atomic<bool> quitRequested{false};  // set by the signal handler as well
  std::atomic<bool> displayLost{false};    // set on the window thread, from X's error handlers

  int64_t clockStartHundredths = -1;

  // The clock: the backend's monotonic reading when it started, the local time of day then, and
  // the time left out since (a hold, a stop of the process).
  int64_t clockOrigin = 0;
  int64_t startTimeOfDay = 0;
  int64_t leftOutMicros = 0;
  int64_t heldAt = -1;  // the monotonic reading at HoldClock, -1 when not held
  StopWatch stopWatch;
  std::atomic<uint32_t> continuations{0};  // counted by the SIGCONT handler

  ProgramMessages messages;
  std::string failureNote;
  // The quit signals that the program was started with ignored (nohup, a background job of a
  // script), bit s for signal s: they stay ignored.
  uint32_t ignoredAtStart = 0;
};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<uint32_t>::is_always_lock_free);

// A far-off wait sleeps in slices of this, so that a quit request (a closed window, a signal, the
// page) cuts it short and the program ends in order.
constexpr int64_t kQuitCheckMicros = 20000;
// A continuation and the jump of the clock it explains are seen within this of each other.
constexpr int64_t kStopPairingMicros = 100000;

PlatformState state;

void InstallBackend(std::unique_ptr<detail::Backend> backend) {
  state.backend = std::move(backend);
  state.clockOrigin = state.backend->MonotonicMicros();
  state.startTimeOfDay = state.backend->StartTimeOfDayMicros();
  state.leftOutMicros = 0;
  state.heldAt = -1;
  state.stopWatch = {};
  state.stopWatch.continuationsSeen = state.continuations.load();
}

detail::Backend& CurrentBackend() {
  if (!state.backend) InstallBackend(detail::MakeHeadlessBackend({}));
  return *state.backend;
}

// Reads the backend's monotonic clock (on the program thread, which alone reads it) and leaves
// out a stop of the process. While the process is stopped no thread runs, the song's neither,
// so the stopped time is no time for the show. A stop shows as a jump of the clock between two
// readings beyond the end of the sleep between them, and SIGCONT says that the jump was a stop
// and not a long step of the program itself, which the song played through. SIGCONT alone gives
// no start, and the jump alone no cause; the two are seen close together, in either order.
int64_t ReadMonotonic() {
  const int64_t reading = CurrentBackend().MonotonicMicros();
  StopWatch& watch = state.stopWatch;
  const uint32_t continuations = state.continuations.load();
  if (state.heldAt >= 0) {
    // A held clock leaves out the whole stretch already.
    watch = {};
    watch.continuationsSeen = continuations;
    return reading;
  }
  if (watch.lastReading >= 0) {
    const int64_t jump = reading - std::max(watch.lastReading, watch.sleepEnd);
    if (jump > watch.jump || reading - watch.jumpSeenAt > kStopPairingMicros) {
      watch.jump = jump;
      watch.jumpSeenAt = reading;
    }
  }
  watch.lastReading = reading;
  if (continuations != watch.continuationsSeen) {
    watch.continuationsSeen = continuations;
    watch.continuedSeenAt = reading;
  }
  if (watch.continuedSeenAt >= 0) {
    if (watch.jump > 0 && reading - watch.jumpSeenAt <= kStopPairingMicros) {
      state.leftOutMicros += watch.jump;
      watch.jump = 0;
      watch.continuedSeenAt = -1;
    } else if (reading - watch.continuedSeenAt > kStopPairingMicros) {
      watch.continuedSeenAt = -1;
    }
  }
  return reading;
}

// The clock's microseconds since the backend started, less the time left out, at a monotonic
// reading.
int64_t ClockMicrosAt(int64_t reading) {
  if (state.heldAt >= 0) reading = state.heldAt;
  return reading - state.clockOrigin - state.leftOutMicros;
}

int64_t ClockMicros() { return ClockMicrosAt(ReadMonotonic()); }

// Waits until the clock reaches moment (ClockMicros), in slices that end early on a quit request.
// A held clock does not move, so the wait goes on, slice by slice, until it is released.
void WaitForClock(int64_t moment) {
  detail::Backend& backend = CurrentBackend();
  for (;;) {
    const int64_t reading = ReadMonotonic();
    const int64_t now = ClockMicrosAt(reading);
    if (now >= moment || state.quitRequested.load()) return;
    state.stopWatch.sleepEnd = reading + std::min(moment - now, kQuitCheckMicros);
    backend.SleepUntil(state.stopWatch.sleepEnd);
  }
}

void LoadDefaultPalette() {
  for (uint8_t i = 0; i < 16; ++i) {
    SetDacEntry(i, kEgaColours[i][0], kEgaColours[i][1], kEgaColours[i][2]);
  }
  for (uint8_t i = 0; i < 16; ++i) {
    SetDacEntry(static_cast<uint8_t>(16 + i), kGreyRamp[i], kGreyRamp[i], kGreyRamp[i]);
  }
  int index = 32;
  for (const auto& levels : kRingLevels) {
    for (const auto& hue : kHueSteps) {
      SetDacEntry(static_cast<uint8_t>(index++), levels[hue[0]], levels[hue[1]], levels[hue[2]]);
    }
  }
  for (; index < 256; ++index) SetDacEntry(static_cast<uint8_t>(index), 0, 0, 0);
}

[[noreturn]] void OutOfMemory() {
  // No throwing here: this also serves as the new_handler, which may not throw anything else.
  // Only the program's own thread may close the window and the audio, as both wait for their
  // threads.
  if (detail::OnProgramThread()) {
    if (state.textModeHook) state.textModeHook();
    StopBackend();
  }
  std::fflush(nullptr);
  std::_Exit(kOutOfMemoryExitCode);
}

void InstallProcessHandlers() {
  std::set_new_handler([] { OutOfMemory(); });
  detail::CatchQuitSignals();
  detail::WatchForContinue();
}

}  // namespace

namespace detail {

int64_t Backend::MonotonicMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t Backend::StartTimeOfDayMicros() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const std::tm local = LocalTime(seconds);
  const int64_t micros =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() %
      1000000;
  return ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 1000000 + micros;
}

void Backend::SleepUntil(int64_t monotonicMoment) {
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::microseconds(monotonicMoment))));
}

void ClearBackend() {
  StopBackend();
  state.backend = nullptr;
  state.throwOnExit = false;
  state.consoleHook = nullptr;
  std::memset(state.page0, 0, sizeof state.page0);
  std::memset(state.dac, 0, sizeof state.dac);
  state.page0Changed = true;
  state.dacChanged = true;
  state.videoMode = kTextMode;
  state.textModeHook = nullptr;
  {
    std::lock_guard lock(state.keyMutex);
    state.keyBuffer.clear();
  }
  // A quit request stays: a signal that came before the window or the dialog ends the program
  // as one that comes after.
  state.displayLost.store(false);
  state.clockStartHundredths = -1;
}

void UseBackend(std::unique_ptr<Backend> backend) {
  InstallBackend(std::move(backend));
  InstallProcessHandlers();
}

ScreenChanges TakeScreenChanges() {
  const ScreenChanges changes{state.page0Changed, state.dacChanged};
  state.page0Changed = false;
  state.dacChanged = false;
  return changes;
}

void PushKey(uint8_t code) {
  std::lock_guard lock(state.keyMutex);
  state.keyBuffer.push_back(code);
}

void RequestQuit() { state.quitRequested.store(true); }

void CountContinuation() { state.continuations.fetch_add(1); }

void NoteIgnoredAtStart(int signalNumber) {
  if (signalNumber > 0 && signalNumber < 32) state.ignoredAtStart |= uint32_t{1} << signalNumber;
}

bool IgnoredAtStart(int signalNumber) {
  return signalNumber > 0 && signalNumber < 32 && (state.ignoredAtStart >> signalNumber & 1u) != 0;
}

void LoseDisplay() {
  state.displayLost.store(true);
  state.quitRequested.store(true);
}

bool DisplayLost() { return state.displayLost.load(); }

int64_t ClockStartHundredths() { return state.clockStartHundredths; }
bool ClockStarted() { return state.clockStartHundredths >= 0; }

int64_t NextRetraceStart(int64_t sinceStartMicros) {
  // Start(k) = floor(k * 1e9 / 70086); estimate k, then step to the first start after now.
  int64_t k = sinceStartMicros < 0 ? 0 : sinceStartMicros * 70086 / 1000000000;
  auto start = [](int64_t n) { return n * 1000000000 / 70086; };
  while (k > 1 && start(k - 1) > sinceStartMicros) --k;
  if (k < 1) k = 1;
  while (start(k) <= sinceStartMicros) ++k;
  return start(k);
}

void SetTextModeHook(void (*hook)()) { state.textModeHook = hook; }

const ProgramMessages& Messages() { return state.messages; }

}  // namespace detail

void StartProgram(const ProgramMessages& messages) {
  // Whoever started the program ignored these on purpose; catching them would undo that.
  state.ignoredAtStart = 0;
  detail::RememberIgnoredQuitSignals();
  detail::CatchQuitSignals();
  detail::WatchForContinue();
  detail::UnblockQuitSignals();
  detail::OpenStandardDescriptors();
  detail::IgnoreBrokenPipes();
  state.messages = messages;
}

void StartHeadlessBackend(HeadlessOptions options) {
  detail::ClearBackend();
  state.throwOnExit = options.throwOnExit;
  state.consoleHook = options.consoleHook;
  detail::UseBackend(detail::MakeHeadlessBackend(std::move(options)));
}

void ResetPlatformState() {
  ResetTextScreenState();
  state.messages = {};
  state.failureNote.clear();
  state.ignoredAtStart = 0;
  state.quitRequested.store(false);
  StartHeadlessBackend({});
}

void StopBackend() {
  if (state.backend) state.backend->Stop();
}

uint8_t* ScreenMemory() { return state.page0; }

void MarkScreenChanged() { state.page0Changed = true; }

void SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  // The DAC keeps 6 bits per component.
  uint8_t* entry = state.dac + index * 3;
  const uint8_t value[3] = {static_cast<uint8_t>(red & 63), static_cast<uint8_t>(green & 63),
                            static_cast<uint8_t>(blue & 63)};
  if (entry[0] == value[0] && entry[1] == value[1] && entry[2] == value[2]) return;
  std::memcpy(entry, value, 3);
  state.dacChanged = true;
}

void GetDacEntry(uint8_t index, uint8_t* red, uint8_t* green, uint8_t* blue) {
  *red = state.dac[index * 3];
  *green = state.dac[index * 3 + 1];
  *blue = state.dac[index * 3 + 2];
}

const uint8_t* DacEntries() { return state.dac; }

uint8_t GetVideoMode() { return state.videoMode; }

void SetVideoMode(uint8_t mode) {
  if (mode == kGraphicsMode) {
    std::memset(state.page0, 0, sizeof state.page0);
    state.page0Changed = true;
    LoadDefaultPalette();
    std::string error;
    if (!CurrentBackend().OpenDisplay(&error)) {
      std::fprintf(stderr, "%s%s\n", state.messages.cannotOpenWindow, error.c_str());
      Exit(1);
    }
    state.videoMode = mode;
    return;
  }
  if (state.textModeHook) state.textModeHook();
  CurrentBackend().CloseDisplay();
  state.videoMode = mode;
}

void WaitRetrace() { WaitForClock(detail::NextRetraceStart(ClockMicros())); }

void FrameDone(uint32_t tick, int32_t showTime) { CurrentBackend().FrameDone(tick, showTime); }

void UnpacedFrame() { CurrentBackend().UnpacedFrame(); }

bool KeyPending() {
  CurrentBackend().PollKeys();
  if (state.quitRequested.load()) return true;
  std::lock_guard lock(state.keyMutex);
  return !state.keyBuffer.empty();
}

uint8_t ReadKey() {
  CurrentBackend().PollKeys();
  // After a quit request every read is Esc, so the show ends at its next wait.
  if (state.quitRequested.load()) return 27;
  std::lock_guard lock(state.keyMutex);
  if (state.keyBuffer.empty()) return 0;
  const uint8_t code = state.keyBuffer.front();
  state.keyBuffer.pop_front();
  return code;
}

bool QuitRequested() { return state.quitRequested.load(); }

int64_t TimeOfDayMicros() { return state.startTimeOfDay + ClockMicros(); }

int32_t TimeOfDayHundredths() {
  return static_cast<int32_t>((TimeOfDayMicros() / 10000) % (kDayMicros / 10000));
}

void IdleUntil(int64_t todMicros) {
  CurrentBackend();  // the clock's start comes with the backend
  WaitForClock(todMicros - state.startTimeOfDay);
}

void Pause(int ms) { WaitForClock(ClockMicros() + int64_t{ms} * 1000); }

void HoldClock() {
  if (state.heldAt < 0) state.heldAt = ReadMonotonic();
}

void ReleaseClock() {
  if (state.heldAt < 0) return;
  const int64_t heldFor = ReadMonotonic() - state.heldAt;
  state.heldAt = -1;
  LeaveOutTime(heldFor);
}

void LeaveOutTime(int64_t micros) {
  if (micros > 0) state.leftOutMicros += micros;
}

void MarkClockStart(int64_t clockStartHundredths) {
  state.clockStartHundredths = clockStartHundredths;
}

bool AsksForHelp(int argc, const char* const* argv) {
  if (argc < 2 || argv[1] == nullptr) return false;
  for (const char* help : {"--help", "-h", "/?"}) {
    if (std::strcmp(argv[1], help) == 0) return true;
  }
  return false;
}

void ConsoleLine(const std::string& line) {
  if (state.consoleHook) {
    state.consoleHook(line);
    return;
  }
  if (FILE* tty = detail::OpenConsoleForWrite()) {
    std::fprintf(tty, "%s\n", line.c_str());
    std::fclose(tty);
    return;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

void SetFailureNote(const std::string& line) { state.failureNote = line; }

const char* ProgramName() { return state.messages.programName; }

void* Allocate(size_t bytes) {
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (!block) OutOfMemory();
  return block;
}

void Free(void* block) { std::free(block); }

void Exit(int code) {
  if (!detail::OnProgramThread()) {
    std::fflush(nullptr);
    std::_Exit(code);
  }
  if (state.textModeHook) state.textModeHook();
  StopBackend();
  // Losing the display is a failure, also when the show then ended in order.
  if (state.displayLost.load() && code == 0) {
    ConsoleLine(state.messages.displayLost);
    code = 1;
  }
  if (code != 0 && !state.failureNote.empty()) ConsoleLine(state.failureNote);
  if (state.throwOnExit) throw ProgramExit{code};
  std::fflush(nullptr);
  std::exit(code);
}

bool OpenAudio(const AudioFormat& format, AudioCallback callback, std::string* error) {
  return CurrentBackend().OpenAudio(format, std::move(callback), error);
}

bool AudioAvailable() { return CurrentBackend().AudioAvailable(); }

void LockAudio() { CurrentBackend().LockAudio(); }

void UnlockAudio() { CurrentBackend().UnlockAudio(); }

void CloseAudio() { CurrentBackend().CloseAudio(); }

AudioStats AudioStatistics() { return CurrentBackend().AudioStatistics(); }

}  // namespace platform
