// What a backend must provide. The shared routines (platform.cpp) keep page 0, the DAC, the video
// mode, the key buffer and the quit flag, and hand the rest to the current Backend. A backend
// build provides:
//   - a Backend (below): how to sleep (and, where it has its own, the clock), the end of a
//     frame, key polling, opening and closing the display, and the audio output. The time of
//     day, the waits in slices that watch for a quit request, the retrace times and the time
//     left out of the clock are the shared routines' (platform.cpp);
//   - StartWindowBackend and StartConsoleBackend (platform.h): each calls ClearBackend, makes its
//     Backend and hands it to UseBackend;
//   - MakeHostAudio: the host's audio output, also used by the headless backend with hostAudio;
//   - InsideAudioCallback (testing.h): true on that output's thread while its callback runs;
//   - TerminalStart to TerminalInterrupted (below): the text screen on a terminal, where the
//     build has the setup program.
// The headless backend (headless_backend.cpp) is part of every build. A new backend is new files
// beside the others and its own source set in CMakeLists.txt; nothing above this layer changes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <utility>
#include <string>

#include "platform/platform.h"
#include "platform/textscreen.h"

namespace platform {

// Counters of the host audio output since it was opened, for measuring the callback's load.
struct AudioStats {
  uint64_t callbacks = 0;
  uint64_t lateCallbacks = 0;  // began more than 1.5 periods after the one before
  // Took longer than the period they fill: the device finds no data ready behind them.
  uint64_t starvedCallbacks = 0;
  int64_t longestCallbackMicros = 0;
  int64_t longestGapMicros = 0;  // the longest time from one callback's start to the next
  int64_t periodMicros = 0;      // the device's buffer length
};

}  // namespace platform

namespace platform::detail {

// What an audio output opens: a positive rate, mono or stereo, 8 or 16 bits.
inline bool SupportedAudioFormat(const AudioFormat& format) {
  return format.rate > 0 && (format.channels == 1 || format.channels == 2) &&
         (format.bits == 8 || format.bits == 16);
}

// The host's audio output: opened in a format, it calls back on a thread of its own.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Closes what is open first. False with a reason when no output can be opened.
  virtual bool Open(const AudioFormat& format, AudioCallback callback, std::string* error) = 0;
  virtual bool Available() = 0;  // an output opens (tried and closed again), or one is open
  virtual void Lock() = 0;       // keeps the callback from running
  virtual void Unlock() = 0;
  virtual void Close() = 0;  // waits for a running callback; safe when closed
  virtual AudioStats Statistics() const = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // The clock the shared routines build the time of day on: a monotonic reading in microseconds
  // from any origin, and the local time of day when the backend starts. By default the host's
  // own (steady_clock, the local time); the headless backend keeps a virtual one.
  virtual int64_t MonotonicMicros();
  virtual int64_t StartTimeOfDayMicros();
  // Sleeps until MonotonicMicros() reaches moment, or returns earlier: the shared waits call it
  // again until their moment has come. By default a sleep of the calling thread.
  virtual void SleepUntil(int64_t monotonicMoment);

  // A frame tick with nothing to pace by.
  virtual void UnpacedFrame() = 0;
  // The end of a frame tick; page 0 and the DAC (ScreenMemory, DacEntries) are as it shows them.
  virtual void FrameDone(uint32_t tick, int32_t showTime) = 0;
  // Called by KeyPending and ReadKey before they look at the buffer; keys go in through PushKey.
  virtual void PollKeys() = 0;

  virtual bool OpenDisplay(std::string* error) = 0;  // mode 13h
  virtual void CloseDisplay() = 0;                   // mode 3

  // The audio output, as OpenAudio to AudioStatistics of the public and testing headers.
  virtual bool OpenAudio(const AudioFormat& format, AudioCallback callback, std::string* error) = 0;
  virtual bool AudioAvailable() = 0;
  virtual void LockAudio() = 0;
  virtual void UnlockAudio() = 0;
  virtual void CloseAudio() = 0;
  virtual AudioStats AudioStatistics() const = 0;

  // Closes the audio output, then the display; the backend stays usable for the clock.
  virtual void Stop() = 0;
};

std::unique_ptr<Backend> MakeHeadlessBackend(HeadlessOptions options);
std::unique_ptr<AudioOutput> MakeHostAudio();

// A backend whose audio is one output of its own: the audio routines hand straight to it, and
// Stop closes it before the display.
template <typename Output>
class BackendWithAudio : public Backend {
 public:
  bool OpenAudio(const AudioFormat& format, AudioCallback callback, std::string* error) override {
    return audio->Open(format, std::move(callback), error);
  }
  bool AudioAvailable() override { return audio->Available(); }
  void LockAudio() override { audio->Lock(); }
  void UnlockAudio() override { audio->Unlock(); }
  void CloseAudio() override { audio->Close(); }
  AudioStats AudioStatistics() const override { return audio->Statistics(); }
  void Stop() override {
    audio->Close();
    CloseDisplay();
  }

 protected:
  explicit BackendWithAudio(std::unique_ptr<Output> output) : audio(std::move(output)) {}
  std::unique_ptr<Output> audio;
};

// What the shared routines give the backends.

// Stops the current backend and puts the shared state back as at program start.
void ClearBackend();
// Makes backend the current one and installs the signal and out-of-memory handlers.
void UseBackend(std::unique_ptr<Backend> backend);

// The host process, in host_posix.cpp or host_windows.cpp:
// Makes each of kQuitSignals a quit request (QuitRequested), without restarting a waiting read;
// on Windows also the console's Ctrl+C, Ctrl+Break and close events.
void CatchQuitSignals();
// Notes, through NoteIgnoredAtStart, each quit signal the program was started with ignored
// (nohup): CatchQuitSignals leaves those ignored.
void RememberIgnoredQuitSignals();
// True on the program's own (first) thread.
bool OnProgramThread();
// The terminal or console the program runs in, for a line of its own; nullptr when there is none.
FILE* OpenConsoleForWrite();
std::tm LocalTime(std::time_t seconds);
// Makes the backend's sleeps end close to the moment asked for.
void UseFineSleeps();
// Counts the end of a stop of the process (CountContinuation), where the host can stop one.
void WatchForContinue();
// Unblocks the quit signals: a program started with them blocked would never see them, and one
// pending since before the start then arrives and ends the program in order like any other.
void UnblockQuitSignals();
// Opens each of descriptors 0 to 2 that is closed onto the null device.
void OpenStandardDescriptors();
// A write to a pipe whose reader is gone fails instead of ending the process.
void IgnoreBrokenPipes();

// The quit signals found ignored at start, kept by the shared routines.
void NoteIgnoredAtStart(int signalNumber);
bool IgnoredAtStart(int signalNumber);

// What changed on screen since the last call; both true after a reset. A backend takes it at the
// end of each frame.
struct ScreenChanges {
  bool page0;
  bool dac;
};
ScreenChanges TakeScreenChanges();

void PushKey(uint8_t code);
void RequestQuit();
// The process went on after a stop; safe in a signal handler.
void CountContinuation();
// The display went away (the connection or the window): a quit request whose orderly end exits
// with 1 and the line kDisplayLost. Only sets atomics, so any thread or an error handler may call it.
void LoseDisplay();
bool DisplayLost();
int64_t ClockStartHundredths();  // as given to MarkClockStart; -1 before
bool ClockStarted();

// Retrace k (k >= 1) starts at floor(k * 1e6 / 70.086) us of the clock after the backend
// started; this gives the first start strictly after sinceStart.
int64_t NextRetraceStart(int64_t sinceStartMicros);

// The lines the program gave StartProgram, for the backends that write them.
const ProgramMessages& Messages();

// A routine that SetVideoMode(3) and Exit run first: the text screen's terminal registers its
// shutdown here, so that an error line is written on a restored terminal. nullptr removes it.
void SetTextModeHook(void (*hook)());

}  // namespace platform::detail

namespace platform {

// The text screen's cells, as its terminal shows them.

const TextCell* TextCells();  // all 2000 cells, row by row
bool TextCursorVisible();
int TextCursorColumn();
int TextCursorRow();
// The Unicode character shown for a code page 437 byte (00h and 20h are blanks).
char32_t Cp437ToUnicode(uint8_t character);
std::string Cp437ToUtf8(uint8_t character);

}  // namespace platform

namespace platform::detail {

// The text screen's terminal.

bool TerminalStart(std::string* error);
void TerminalEnd();   // gives the terminal back; safe when not started
void TerminalDraw();  // shows the cells and the cursor
int TerminalReadByte();  // a key byte, or -1 once interrupted or ended
bool TerminalInterrupted();

}  // namespace platform::detail
