// The host process on a POSIX system: the quit signals, which thread is the program's own, the
// controlling terminal, the local time and the sleep precision.
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>

#include "platform/backend.h"

namespace platform::detail {
namespace {

void OnQuitSignal(int) { RequestQuit(); }

}  // namespace

void CatchQuitSignals() {
  // No restart: a read waiting on a terminal or a pipe returns, and the program sees the request.
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int signalNumber : kQuitSignals) sigaction(signalNumber, &action, nullptr);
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

}  // namespace platform::detail
