// Child processes for tests: an Xvfb display, waiting for a child with a limit, a command's output.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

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

// Reaps pid if it ends within limit (checked at least once); false while it still runs.
bool WaitForExit(pid_t pid, int* status, std::chrono::milliseconds limit);

// Standard output of a shell command; empty when it cannot run.
std::string CommandOutput(const std::string& command);

struct CommandResult {
  int exitCode;        // -1 when it did not run or did not exit normally
  std::string output;  // standard output and standard error together
};
CommandResult RunCommand(const std::string& command);
