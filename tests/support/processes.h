// Child processes for tests: starting a program, an Xvfb display, waiting for a child with a
// limit, a command's output.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// How SpawnChild starts a program. Everything is prepared before the fork: a test process has
// threads, and between fork and exec the child may only make async-signal-safe calls (a setenv
// there can wait forever on an allocator lock that another thread held at the fork).
struct ChildLaunch {
  std::vector<std::string> argv;  // argv[0] is the program's path (no search along PATH)
  // Changes to this process's environment: "NAME=VALUE" sets, "-NAME" removes.
  std::vector<std::string> environment;
  std::string directory;    // where the child starts; empty: here
  std::string input;        // file for standard input; empty: inherited
  std::string output;       // file for standard output (created or truncated); empty: inherited
  std::string errorOutput;  // the same for standard error
  int outputDescriptor = -1;  // put in place of standard output (e.g. a pipe's end); -1: none
  int errorDescriptor = -1;   // the same for standard error
  bool newSession = false;  // setsid: no controlling terminal
  uid_t user = 0;           // nonzero: the child drops its groups and runs as this user and group
  // The child starts with every signal at its default and none blocked, whatever this process
  // inherited or set, but for these.
  std::vector<int> ignoredSignals;
  std::vector<int> blockedSignals;
};

// Forks and execs launch; the child's pid, or -1 when fork fails. A child that cannot set itself
// up ends with 126, one whose program cannot run with 127.
pid_t SpawnChild(const ChildLaunch& launch);

// The full path of a program found along PATH; name itself when none is found.
std::string FindProgram(const std::string& name);

// An Xvfb server on a display number it picks itself, stopped when the object goes.
class XvfbServer {
 public:
  explicit XvfbServer(const char* screen = "1280x1024x24");
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  const std::string& display() const { return display_; }  // ":N"; empty when it cannot start

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// True when server runs. Otherwise the current test fails under CI (where Xvfb must work) and is
// skipped elsewhere; a caller in a test body returns at once on false.
bool RequireXvfb(const XvfbServer& server);

// True once pid catches signalNumber (its handler is installed), within limit; false when it does
// not by then or has ended. A signal sent before that would end the program by default.
bool WaitUntilCatching(pid_t pid, int signalNumber, std::chrono::milliseconds limit);

// Reaps pid if it ends within limit (checked at least once); false while it still runs.
bool WaitForExit(pid_t pid, int* status, std::chrono::milliseconds limit);

// Standard output of a shell command; empty when it cannot run.
std::string CommandOutput(const std::string& command);

struct CommandResult {
  int exitCode;        // -1 when it did not run or did not exit normally
  std::string output;  // standard output and standard error together
};
CommandResult RunCommand(const std::string& command);
