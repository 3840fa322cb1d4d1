// The host process on a POSIX system: the quit signals and SIGCONT, the standard descriptors,
// which thread is the program's own, the controlling terminal, the local time and the sleep
// precision.
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>

#include "platform/backend.h"

namespace platform::detail {
namespace {

void OnQuitSignal(int) { RequestQuit(); }

void OnContinue(int) { CountContinuation(); }

}  // namespace

void CatchQuitSignals() {
  // No restart: a read waiting on a terminal or a pipe returns, and the program sees the request.
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int signalNumber : kQuitSignals) {
    if (!IgnoredAtStart(signalNumber)) sigaction(signalNumber, &action, nullptr);
  }
}

void RememberIgnoredQuitSignals() {
  for (int signalNumber : kQuitSignals) {
    struct sigaction inherited {};
    if (sigaction(signalNumber, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
      NoteIgnoredAtStart(signalNumber);
  }
}

bool OnProgramThread() { return gettid() == getpid(); }

FILE* OpenConsoleForWrite() { return std::fopen("/dev/tty", "w"); }

std::tm LocalTime(std::time_t seconds) {
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

// A fine timer slack keeps sleeps close to the moment asked for.
void UseFineSleeps() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

// SIGCONT marks the end of a stop, for the clock. It restarts what it interrupts: a continued
// program goes on as it was.
void WatchForContinue() {
  struct sigaction action {};
  action.sa_handler = OnContinue;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &action, nullptr);
}

void UnblockQuitSignals() {
  sigset_t caught;
  sigemptyset(&caught);
  for (int signalNumber : kQuitSignals) sigaddset(&caught, signalNumber);
  sigaddset(&caught, SIGCONT);
  sigprocmask(SIG_UNBLOCK, &caught, nullptr);
}

// The open takes the lowest free number, so each one fills the next gap.
void OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

void IgnoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace platform::detail
