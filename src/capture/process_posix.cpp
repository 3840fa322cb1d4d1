// Processes on POSIX systems: fork and exec, pipes, a file in memory for ffmpeg's messages,
// reaping as the subreaper of every descendant, process groups for ending a whole encoding at once.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "capture/process.h"
#include "platform/platform.h"

namespace {

std::string Reason(const char* what, int code) { return std::string(what) + std::strerror(code); }

// How a child ended, for a message.
std::string HowItEnded(int status) {
  if (WIFSIGNALED(status)) return std::string("ended by ") + strsignal(WTERMSIG(status));
  return "ended with exit code " + std::to_string(WEXITSTATUS(status));
}

pid_t WaitPid(pid_t pid, int* status) {
  while (true) {
    const pid_t got = waitpid(pid, status, 0);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// In a child: each quit signal this process catches back to its default. One that is ignored
// was ignored by whoever started this process (nohup) and stays so for its children.
void DefaultTheCaughtQuitSignals() {
  struct sigaction disposition {};
  sigemptyset(&disposition.sa_mask);
  disposition.sa_handler = SIG_DFL;
  for (int signalNumber : platform::kQuitSignals) {
    struct sigaction current {};
    if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
      sigaction(signalNumber, &disposition, nullptr);
    }
  }
}

// In a child about to exec a program: the signals as a program expects them, not as this process
// set them. SIGPIPE is ignored here but must end a program writing into a closed pipe, and no
// signal is blocked, whichever thread forked.
void GiveTheSignalsBack() {
  DefaultTheCaughtQuitSignals();
  std::signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace

void BecomeSupervisor() {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  std::signal(SIGPIPE, SIG_IGN);
}

bool ProgramOnPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string_view directories = path != nullptr ? path : "/usr/bin:/bin";
  while (true) {
    const size_t colon = directories.find(':');
    std::string_view directory = directories.substr(0, colon);
    if (directory.empty()) directory = ".";
    // Built by appending to an empty string: GCC 12 warns falsely (-Wrestrict) about assigning a
    // short literal to a string, or adding one, once this is inlined.
    std::string candidate;
    candidate.append(directory).append("/").append(name);
    if (access(candidate.c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    directories.remove_prefix(colon + 1);
  }
}

std::string ProgramFile(const char* name) { return name; }

bool MakePipe(int fds[2], std::string* error) {
  if (pipe2(fds, O_CLOEXEC) == 0) return true;
  *error = Reason("cannot make a pipe: ", errno);
  return false;
}

void CloseFd(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

bool StartProgram(const std::vector<std::string>& argv, ChildProcess* child, std::string* error) {
  int input[2], exec[2];
  if (!MakePipe(input, error)) return false;
  if (!MakePipe(exec, error)) {
    close(input[0]);
    close(input[1]);
    return false;
  }
  const int messages = memfd_create("program-messages", MFD_CLOEXEC);
  std::vector<std::string> copies = argv;
  std::vector<char*> arguments;
  for (std::string& argument : copies) arguments.push_back(argument.data());
  arguments.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    GiveTheSignalsBack();
    dup2(input[0], 0);
    if (messages >= 0) dup2(messages, 2);
    execvp(arguments[0], arguments.data());
    const int code = errno;
    (void)!write(exec[1], &code, sizeof code);
    _exit(127);
  }
  close(input[0]);
  close(exec[1]);
  int execError = 0;
  const bool execFailed = pid > 0 && read(exec[0], &execError, sizeof execError) > 0;
  close(exec[0]);
  if (pid < 0 || execFailed) {
    *error = Reason(pid < 0 ? "cannot start ffmpeg: " : "cannot run ffmpeg: ",
                    pid < 0 ? errno : execError);
    close(input[1]);
    if (messages >= 0) close(messages);
    if (pid > 0) WaitPid(pid, nullptr);
    return false;
  }
  // A larger pipe takes a whole frame at once, so the two sides wake each other less often.
  fcntl(input[1], F_SETPIPE_SZ, 1 << 20);
  child->id = pid;
  child->inputFd = input[1];
  child->messagesFd = messages;
  return true;
}

bool StartCopy(const CopyOrder&, const std::function<int()>& job, bool ownGroup,
               ChildProcess* child, std::string* error) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // A copy never outlives its parent, and a signal ends it at once: the parent cleans up.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    DefaultTheCaughtQuitSignals();
    if (ownGroup) setpgid(0, 0);
    _exit(job());
  }
  if (pid < 0) {
    *error = Reason("cannot start an encoder: ", errno);
    return false;
  }
  if (ownGroup) setpgid(pid, pid);  // also here, so that the group exists before fork returns
  child->id = pid;
  return true;
}

// Copies are forks here, which run their job itself.
std::optional<CopyOrder> OrderOfThisCopy() { return std::nullopt; }

bool WaitFor(ChildProcess* child, std::string* error) {
  CloseFd(&child->inputFd);
  int status = 0;
  if (WaitPid(static_cast<pid_t>(child->id), &status) < 0) status = 0;
  child->id = -1;
  std::string message;
  if (child->messagesFd >= 0) {
    lseek(child->messagesFd, 0, SEEK_SET);
    message = ReadToEnd(child->messagesFd, 65536);
    CloseFd(&child->messagesFd);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  const size_t lastLine = message.rfind('\n');
  if (lastLine != std::string::npos) message = message.substr(lastLine + 1);
  *error = message.empty() ? HowItEnded(status) : message;
  return false;
}

bool WaitForAny(int64_t* id, bool* succeeded) {
  int status = 0;
  const pid_t pid = WaitPid(-1, &status);
  if (pid < 0) return false;
  *id = pid;
  *succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return true;
}

void Stop(const ChildProcess& child) {
  if (child.id > 0) kill(static_cast<pid_t>(child.id), SIGKILL);
}

void KillGroup(ChildProcess* child) {
  if (child->id <= 0) return;
  const pid_t group = static_cast<pid_t>(child->id);
  kill(-group, SIGKILL);
  // The group's members that were not our children became ours as their parents died.
  while (WaitPid(-group, nullptr) > 0) {
  }
  child->id = -1;
  CloseFd(&child->inputFd);
  CloseFd(&child->messagesFd);
}

bool WriteAll(int fd, const void* data, size_t bytes) {
  const auto* next = static_cast<const uint8_t*>(data);
  while (bytes > 0) {
    const ssize_t n = write(fd, next, bytes);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    next += n;
    bytes -= static_cast<size_t>(n);
  }
  return true;
}

std::string ReadToEnd(int fd, size_t limit) {
  std::string text;
  char buffer[4096];
  while (text.size() < limit) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

bool WaitReadable(int fd, int timeoutMs) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, timeoutMs) > 0;
}

std::string ReadSome(int fd, size_t limit) {
  std::string text(limit, '\0');
  ssize_t n = 0;
  do {
    n = read(fd, text.data(), limit);
  } while (n < 0 && errno == EINTR);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

std::string ReadWaiting(int fd, size_t limit) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return ReadSome(fd, limit);
}
