#include "support/processes.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

XvfbServer::XvfbServer(const char* screen) {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  // Xvfb writes the display number it took once it accepts clients; EOF means it failed.
  std::string number;
  char c;
  while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

bool RequireXvfb(const XvfbServer& server) {
  if (!server.display().empty()) return true;
  [] {
    if (std::getenv("CI")) FAIL() << "Xvfb cannot start";
    GTEST_SKIP() << "Xvfb cannot start";
  }();
  return false;
}

bool WaitForExit(pid_t pid, int* status, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  do {
    if (waitpid(pid, status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

namespace {

// What command writes to its standard output; status is its wait status, -1 when it cannot run.
std::string PipeOutput(const std::string& command, int* status) {
  std::string out;
  *status = -1;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    *status = pclose(pipe);
  }
  return out;
}

}  // namespace

std::string CommandOutput(const std::string& command) {
  int status;
  return PipeOutput(command, &status);
}

CommandResult RunCommand(const std::string& command) {
  int status;
  CommandResult result{-1, PipeOutput(command + " 2>&1", &status)};
  if (status != -1 && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}
