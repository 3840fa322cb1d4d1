/*
 * Starts child processes with a controlled environment, signals, streams and user, and waits for
 * them. SpawnChild prepares everything before the fork and reports failures in the child through
 * its exit status. XvfbServer uses it to run a display server for the object's life, and the
 * polling waits work on the process ids it returns. Shell commands take a separate path through
 * popen, shared by CommandOutput and RunCommand.
 */
#include "support/processes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

// The environment launch asks for, as NAME=VALUE strings.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; entry && *entry; ++entry) result.emplace_back(*entry);
  // Changes apply in order to a copy of this process's environment: "A=1" replaces or adds A, and
  // "-A" removes it.
  for (const std::string& change : changes) {
    const bool remove = !change.empty() && change[0] == '-';
    const std::string name =
        remove ? change.substr(1) : change.substr(0, change.find('='));
    // The check for '=' right after the name keeps a change to PATH from removing an entry such as
    // PATHS=x. Erasing before adding leaves one entry per name.
    std::erase_if(result, [&](const std::string& entry) {
      return entry.compare(0, name.size(), name) == 0 && entry.size() > name.size() &&
             entry[name.size()] == '=';
    });
    if (!remove) result.push_back(change);
  }
  return result;
}

// The pointers lead into strings, which must therefore outlive them unchanged. The null at the end
// is what execve needs to find the end of the array.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In the child: opens path as descriptor target; false on failure.
bool OpenAs(const char* path, int flags, int target) {
  const int descriptor = open(path, flags, 0666);
  if (descriptor < 0) return false;
  // open can return target itself if that descriptor was closed; closing it then would lose the
  // stream just opened.
  if (descriptor != target) {
    if (dup2(descriptor, target) < 0) return false;
    close(descriptor);
  }
  return true;
}

}  // namespace

pid_t SpawnChild(const ChildLaunch& launch) {
  // Copies and pointer arrays are made before the fork because allocating memory in the child
  // could hang on a lock that another thread held.
  std::vector<std::string> argv = launch.argv;
  std::vector<std::string> environment = ChildEnvironment(launch.environment);
  const std::vector<char*> argvPointers = Pointers(argv);
  const std::vector<char*> environmentPointers = Pointers(environment);
  const char* directory = launch.directory.empty() ? nullptr : launch.directory.c_str();
  const char* input = launch.input.empty() ? nullptr : launch.input.c_str();
  const char* output = launch.output.empty() ? nullptr : launch.output.c_str();
  const char* errorOutput = launch.errorOutput.empty() ? nullptr : launch.errorOutput.c_str();
  constexpr int kWriteFlags = O_WRONLY | O_CREAT | O_TRUNC;
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int signalNumber : launch.blockedSignals) sigaddset(&blocked, signalNumber);

  const pid_t pid = fork();
  // The parent leaves here with the child's id, or with -1 when fork failed.
  if (pid != 0) return pid;
  // From here to execve only async-signal-safe calls.
  struct sigaction disposition {};
  sigemptyset(&disposition.sa_mask);
  // Ignored signals stay ignored across execve, so each one is set explicitly, and the child does
  // not depend on what the test runner ignores.
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    disposition.sa_handler = SIG_DFL;
    for (int ignored : launch.ignoredSignals)
      if (ignored == signalNumber) disposition.sa_handler = SIG_IGN;
    sigaction(signalNumber, &disposition, nullptr);  // fails harmlessly for SIGKILL and SIGSTOP
  }
  // The mask also survives execve; replacing it whole leaves just the signals in blockedSignals
  // blocked.
  sigprocmask(SIG_SETMASK, &blocked, nullptr);
  if (launch.newSession) setsid();
  // Status 126 means that the preparation failed, 127 below that execve did. The files are opened
  // before chdir, so relative paths count from the parent's directory, while a relative argv[0]
  // counts from the new one.
  if (input && !OpenAs(input, O_RDONLY, STDIN_FILENO)) _exit(126);
  if (output && !OpenAs(output, kWriteFlags, STDOUT_FILENO)) _exit(126);
  if (errorOutput && !OpenAs(errorOutput, kWriteFlags, STDERR_FILENO)) _exit(126);
  // Descriptors come after the files and so win over them. With an errorDescriptor of 1, errors go
  // wherever standard output now leads.
  if (launch.outputDescriptor >= 0 && dup2(launch.outputDescriptor, STDOUT_FILENO) < 0) _exit(126);
  if (launch.errorDescriptor >= 0 && dup2(launch.errorDescriptor, STDERR_FILENO) < 0) _exit(126);
  if (directory && chdir(directory) != 0) _exit(126);
  // The user id changes last, since after it the process may no longer change its groups. The same
  // number serves as group id, and 0 keeps the current user.
  if (launch.user != 0 &&
      (setgroups(0, nullptr) != 0 || setgid(launch.user) != 0 || setuid(launch.user) != 0)) {
    _exit(126);
  }
  // execve does not search PATH, so argv[0] must be a path, such as FindProgram returns.
  execve(argvPointers[0], argvPointers.data(), environmentPointers.data());
  _exit(127);
}

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string directory = rest.substr(0, colon);
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    // An empty entry in PATH stands for the current directory: "a::b" tries a, then ".", then b.
    const std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return name;
}

XvfbServer::XvfbServer(const char* screen) {
  int fds[2];
  if (pipe(fds) != 0) return;
  // The read end must not stay open in Xvfb, or the end of its output would never be seen.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  ChildLaunch launch;
  // -noreset: by default the server resets when its last client leaves, and a program that
  // connects during the reset (a test's next run of show) is refused as if there were no display.
  launch.argv = {FindProgram("Xvfb"), "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
               "-nolisten", "tcp", "-noreset"};
  pid_ = SpawnChild(launch);
  // Our copy of the write end has to go, or the read below would wait forever when Xvfb exits
  // without writing a number.
  close(fds[1]);
  // Xvfb writes the display number it took once it accepts clients; EOF means it failed.
  std::string number;
  char c;
  while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  // "99" becomes ":99". Without a number display_ is not set here, and RequireXvfb takes an empty
  // display as a failed start.
  if (!number.empty()) display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // Waiting collects the exit status, so no zombie is left, and the server is gone when the
  // destructor returns.
  waitpid(pid_, nullptr, 0);
}

bool RequireXvfb(const XvfbServer& server) {
  if (!server.display().empty()) return true;
  // FAIL and GTEST_SKIP return from the function they stand in, which must be void, hence the
  // lambda. They do not end the test itself, so the caller has to return on false.
  [] {
    if (std::getenv("CI")) FAIL() << "Xvfb cannot start";
    GTEST_SKIP() << "Xvfb cannot start";
  }();
  return false;
}

bool WaitForExit(pid_t pid, int* status, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // The check comes before the clock, so even a limit of zero looks once. Success reaps the child,
  // after which its pid must not be waited for or signalled again.
  do {
    if (waitpid(pid, status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

// Lets a test hold back a signal until the child has installed its handler; sent earlier, it would
// meet the default action, which for many signals ends the process.
bool WaitUntilCatching(pid_t pid, int signalNumber, std::chrono::milliseconds limit) {
  const std::string status = "/proc/" + std::to_string(pid) + "/status";
  const auto end = std::chrono::steady_clock::now() + limit;
  do {
    // SigCgt: the caught signals as a hexadecimal mask, signal n at bit n - 1.
    if (FILE* file = std::fopen(status.c_str(), "r")) {
      char line[256];
      unsigned long long caught = 0;
      bool found = false;
      while (!found && std::fgets(line, sizeof line, file) != nullptr)
        found = std::sscanf(line, "SigCgt: %llx", &caught) == 1;
      std::fclose(file);
      // For SIGTERM, number 15, bit 14 is tested: a mask of 4000 shifted right by 14 leaves 1.
      if (found && (caught >> (signalNumber - 1) & 1) != 0) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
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

// The status is dropped, and standard error is not captured but goes where the test's own does.
std::string CommandOutput(const std::string& command) {
  int status;
  return PipeOutput(command, &status);
}

CommandResult RunCommand(const std::string& command) {
  int status;
  // The redirection applies to the last command only: in "a; b" just the errors of b join the
  // output.
  CommandResult result{-1, PipeOutput(command + " 2>&1", &status)};
  // exitCode stays -1 when the pipe could not be opened or a signal ended the shell.
  if (status != -1 && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}
