// The stand-in for DOS, the BIOS and the VGA: display, keyboard, clock, files, console, memory,
// audio output. A backend sits behind these routines: an interactive one (natively an SDL2 window
// and the host's audio) or a headless one over memory with a virtual clock. Only this subsystem
// talks to SDL or curses.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// The lines that the platform writes on a program's behalf; each program gives its own.
struct ProgramMessages {
  const char* programName = "";       // starts the lines that the show's own code writes
  const char* cannotOpenWindow = "";  // followed by the reason
  const char* displayLost = "";       // the window or the connection to the display went away
  const char* needsTerminal = "";     // the text screen without a terminal
  const char* needsAddressableTerminal = "";  // on a terminal that cannot place the cursor
  const char* terminalTooSmall = "";          // shown while the terminal is below 80x25
};

// The first call of a program's main: descriptors 0 to 2 are made open (onto /dev/null where
// closed), so that no file or socket opened later takes their place; SIGPIPE is ignored, so that
// a closed pipe or terminal costs only the messages; the quit signals (kQuitSignals) are caught
// from here on, except those the program was started with ignored (under nohup, SIGHUP), which
// stay ignored; and messages become the lines the platform writes.
void StartProgram(const ProgramMessages& messages);

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kScreenBytes = kScreenWidth * kScreenHeight;  // 64000 shown bytes
inline constexpr int kPageBytes = 65520;                            // every page, page 0 too
inline constexpr int64_t kDayMicros = 86400LL * 1000000;
inline constexpr uint8_t kTextMode = 0x03;
inline constexpr uint8_t kGraphicsMode = 0x13;

// Backends.

// One frame as the headless backend records it at the end of every frame tick.
struct Frame {
  uint32_t tick;         // tick number, from 0 over the whole show
  int32_t showTime;      // ShowTime after the tick's pacing
  const uint8_t* page0;  // the first 64000 bytes of page 0
  const uint8_t* dac;    // 768 values of 0..63, red, green, blue per entry
  // False when page 0's first 64000 bytes, or the DAC, are the same as in the frame before; a
  // backend's first frame has both true.
  bool page0Changed = true;
  bool dacChanged = true;
};

struct ScriptedKey {
  int32_t showTime;  // put into the key buffer when ShowTime first reaches this
  uint8_t code;      // one character of the key buffer (an extended key is two entries: 0, scan)
};

struct HeadlessOptions {
  int64_t startTimeOfDayMicros = 12LL * 3600 * 1000000;  // 12:00:00.00
  std::vector<ScriptedKey> keys;
  std::function<void(const Frame&)> frameHook;  // sees every frame, may be empty
  bool throwOnExit = false;  // Exit throws ProgramExit instead of ending the process (tests)
  // Sees every ConsoleLine instead of the terminal, may be empty.
  std::function<void(const std::string&)> consoleHook;
  // OpenAudio opens the host's output through SDL (tests set SDL_AUDIODRIVER=dummy or disk).
  bool hostAudio = false;
};

// Thrown by Exit when the headless backend was started with throwOnExit.
struct ProgramExit {
  int code;
};

// Starts the interactive backend: the window opens at the first SetVideoMode(0x13). Returns false
// with a reason when the video subsystem cannot start.
bool StartWindowBackend(std::string* error);
// Starts the interactive backend without a window (a text-mode program): real clock, host audio;
// SetVideoMode(0x13) fails there.
void StartConsoleBackend();
// Starts the headless backend; its clock starts at options.startTimeOfDayMicros. Every routine
// used before any backend was started runs on a headless backend with default options.
void StartHeadlessBackend(HeadlessOptions options);

// The browser build only. A run that starts at a moment catches up on a virtual clock, as the
// headless backend runs, with nothing presented, until ShowTime would pass startAt; from there it
// runs live. The page may pause a run and drop it; the clock leaves out paused and frozen time.
struct BrowserOptions {
  int32_t startAt = 0;  // ShowTime in hundredths; 0 runs live from the start
  // Called where the song must go on from a moment of the show (microseconds since ShowTime 0):
  // where the run goes live after catching up, and after a freeze.
  std::function<void(int64_t showMicros)> songAt;
};
void StartBrowserBackend(BrowserOptions options);
// The frame the page shows now; nullptr before the first.
const Frame* ShownFrame();
// The show's clock in microseconds since ShowTime 0; 0 before the clock starts.
int64_t ShowClockMicros();

// Display.

uint8_t* ScreenMemory();  // page 0: 65520 bytes, the first 64000 are what the screen shows
// Whoever writes page 0 through ScreenMemory says so here (the drawing primitives do), so that the
// end of a frame that changed nothing neither converts nor checksums the screen again.
void MarkScreenChanged();
// 6-bit components; an entry set to what it holds already is no change.
void SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void GetDacEntry(uint8_t index, uint8_t* red, uint8_t* green, uint8_t* blue);
const uint8_t* DacEntries();  // 768 bytes
uint8_t GetVideoMode();
// Mode 0x13 clears page 0, loads a default palette and (window backend) opens the window; mode 3
// closes the window, so that the terminal is in front again.
void SetVideoMode(uint8_t mode);
// Returns at the start of the next vertical retrace (a retrace in progress is let pass).
void WaitRetrace();
// The end of a frame tick: the headless backend records the frame, the window presents page 0
// when the host display is due for it. Never blocks on vsync.
void FrameDone(uint32_t tick, int32_t showTime);
// A frame tick with nothing to pace by: the window backend does not wait; the headless backend
// moves its clock to the next retrace start, as if the frame took one refresh.
void UnpacedFrame();

// Keyboard.

// A DOS-style key buffer: an ordinary key is its character code, an extended key two characters,
// 0 and then its PC scan code. Closing or losing the window and the quit signals (QuitSignals)
// make the buffer yield Esc.
bool KeyPending();
uint8_t ReadKey();  // the next character; 0 when none is pending (callers test KeyPending first)
// True once the window was closed or lost, or a quit signal arrived.
bool QuitRequested();
// The signals that end either program in order, as Esc does: those a user, a terminal or a session
// sends to end a program, and the two user signals. The fault signals stay with the default
// handlers and the sanitizers.
#ifdef _WIN32
// Windows has no hang-up or user signals; its console's Ctrl+C, Ctrl+Break and close events end
// the programs as these do.
inline constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGBREAK};
#else
inline constexpr int kQuitSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGTERM};
#endif

// Clock.

// Time of day in microseconds, not wrapped at midnight: the local time of day taken once at
// start, advanced by a monotonic clock (headless: the virtual clock).
int64_t TimeOfDayMicros();
// Time of day in hundredths, hour * 360000 + minute * 6000 + second * 100 + hundredths.
int32_t TimeOfDayHundredths();
// The idle step of a busy wait whose condition becomes true at todMicros (TimeOfDayMicros base).
// The window backend sleeps or yields at most until then; the headless clock jumps there.
void IdleUntil(int64_t todMicros);
// A pause of ms milliseconds (a real pause, or the virtual clock moved by ms).
void Pause(int ms);
// Time left out of the clock: a stretch in which no time passes for the show, so that the show
// and its song go on together after it. HoldClock stops the clock until ReleaseClock (a second
// hold while held, or a release while not, changes nothing); LeaveOutTime takes micros off at
// once. A stop of the process (SIGSTOP, then SIGCONT) is left out by the platform itself.
void HoldClock();
void ReleaseClock();
void LeaveOutTime(int64_t micros);
// Called when the show clock starts, with its ClockStart in unwrapped hundredths: scripted keys
// count their ShowTimes from here.
void MarkClockStart(int64_t clockStartHundredths);

// Files.

// Opens for reading; when the exact name is absent, takes the one entry of the current directory
// whose name matches ignoring case. nullptr when there is none or it cannot be opened.
FILE* OpenForRead(const std::string& name);
// The name a write should use: an existing entry that matches ignoring case, else name itself.
std::string ResolveWriteName(const std::string& name);

// A file being written whole: the bytes go to a copy beside the target that replaces it at the
// close, so that a failure half-way leaves the old file as it was. A target that is not a regular
// file (a device), or that can be written but not read, is written in place.
struct WrittenFile;
enum class FileError { kNone, kDiskFull, kWriteFailed, kCannotWrite };
// Opens name (as ResolveWriteName gives it, through symbolic links) for writing from its start;
// an existing file keeps the bytes after the ones written. nullptr with *error set on failure.
WrittenFile* OpenForWrite(const std::string& name, FileError* error);
// Stores all count bytes; a failure makes the close discard the copy.
FileError WriteToFile(WrittenFile* file, const void* bytes, size_t count);
// Flushes, puts the copy in place and frees file; the first failure on the way.
FileError CloseWrittenFile(WrittenFile* file);
// Creates (or empties) path for writing, never through a symbolic link and never inherited by a
// program the process starts; nullptr with errno set on failure.
FILE* CreateForWrite(const std::string& path);
// Opens an existing file (a device, a FIFO) for writing where it is, not inherited by a program
// the process starts; nullptr with errno set on failure.
FILE* OpenInPlaceForWrite(const std::string& path);
// Renames from to to, replacing a file there; false with errno set on failure.
bool RenameReplacing(const std::string& from, const std::string& to);

// Command line.

// True when the first argument asks for the usage text: "--help", "-h" or "/?".
bool AsksForHelp(int argc, const char* const* argv);

// Console.

// Writes one line to the controlling terminal (not standard output); to standard error where
// there is no terminal.
void ConsoleLine(const std::string& line);

// Memory and exit.

inline constexpr int kOutOfMemoryExitCode = 203;
// Allocates bytes; a failure ends the program at once with exit code 203.
void* Allocate(size_t bytes);
void Free(void* block);
// A line that an end with a failure (Exit with a nonzero code) writes last, after the error line
// that the program wrote before it; empty for none.
void SetFailureNote(const std::string& line);
// The name the program gave StartProgram ("show", "capture"); empty when it gave none.
const char* ProgramName();
// Ends the program with code (closing the window and audio first). After the display was lost an
// orderly end (code 0) says so in one line and exits with 1. Called on another thread than the
// program's own, it ends the process at once: closing from there would wait on itself.
[[noreturn]] void Exit(int code);

// Audio output.

struct AudioFormat {
  int rate;      // samples per second
  int channels;  // 1 or 2
  int bits;      // 8 or 16
};
// Fills bytes of output in the opened format; runs on the audio thread.
using AudioCallback = std::function<void(uint8_t* out, int bytes)>;
// Opens the host's audio output and starts calling back. The headless backend opens nothing and
// never calls back. Returns false with a reason when no output can be opened.
bool OpenAudio(const AudioFormat& format, AudioCallback callback, std::string* error);
// True when the host has an audio output that opens (tried and closed again).
bool AudioAvailable();
void LockAudio();    // keeps the callback from running while the show thread changes shared state
void UnlockAudio();
void CloseAudio();

}  // namespace platform
