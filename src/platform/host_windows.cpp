// The host process on Windows: the console's Ctrl+C, Ctrl+Break and close events and the C
// signals as quit requests, the standard descriptors, which thread is the program's own, the
// console, the local time and the sleep precision.
// windows.h first: the other Windows headers take their types from it.
// clang-format off
#include <windows.h>
// clang-format on
#include <fcntl.h>
#include <io.h>
#include <mmsystem.h>

#include <csignal>
#include <cstdio>
#include <ctime>

#include "platform/backend.h"

namespace platform::detail {
namespace {

// Static initialisation runs on the program's own thread, before main.
const DWORD kProgramThread = GetCurrentThreadId();

void OnQuitSignal(int signalNumber) {
  // The C runtime puts the default handler back before it calls this one.
  std::signal(signalNumber, OnQuitSignal);
  RequestQuit();
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      RequestQuit();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // Windows ends the process as soon as this returns, so it waits here while the program's
      // thread ends in order; that thread's exit ends this one too.
      RequestQuit();
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void CatchQuitSignals() {
  for (int signalNumber : kQuitSignals) std::signal(signalNumber, OnQuitSignal);
  // Registered last, so called first: the C runtime's own console handler never sees the events.
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool OnProgramThread() { return GetCurrentThreadId() == kProgramThread; }

FILE* OpenConsoleForWrite() { return std::fopen("CONOUT$", "w"); }

std::tm LocalTime(std::time_t seconds) {
  std::tm local{};
  localtime_s(&local, &seconds);
  return local;
}

// Without this a sleep lasts to the next 15.6 ms tick of the system timer.
void UseFineSleeps() { timeBeginPeriod(1); }

// Windows does not stop a process as SIGSTOP does; a suspended one is a debugger's doing.
void WatchForContinue() {}

// Windows has no signal mask.
void UnblockQuitSignals() {}

// A Windows program inherits no ignored signals.
void RememberIgnoredQuitSignals() {}

void OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) != -1) continue;
    const int opened = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
    if (opened >= 0 && opened != fd) {
      _dup2(opened, fd);
      _close(opened);
    }
  }
}

// A write to a pipe whose reader is gone fails on Windows; there is no signal to ignore.
void IgnoreBrokenPipes() {}

}  // namespace platform::detail
