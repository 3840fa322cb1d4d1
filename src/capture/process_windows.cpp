// Processes on Windows: programs started with CreateProcess, handing on exactly their pipe and
// their messages file; a job object that ends every program still running when capture ends.
// Windows cannot fork, so a copy of this process is a fresh run of the program with the same
// command line, told its order and its pipe ends through the environment.
// windows.h first: the other Windows headers take their types from it.
// clang-format off
#include <windows.h>
// clang-format on
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "capture/process.h"

namespace {

constexpr char kOrderVariable[] = "PICTURE_SHOW_COPY_ORDER";
constexpr char kHandlesVariable[] = "PICTURE_SHOW_COPY_HANDLES";

struct RunningProgram {
  int64_t id;
  HANDLE process;
};

// The programs started and not yet waited for, and the job that holds them.
struct ProcessState {
  std::vector<RunningProgram> running;
  HANDLE job = nullptr;
};

ProcessState state;

std::string SystemMessage(DWORD code) {
  char* text = nullptr;
  FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = text != nullptr ? text : "error " + std::to_string(code);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

// Where PATH holds the program's file; empty when nowhere.
std::string FindOnPath(const char* name) {
  const std::string file = ProgramFile(name);
  const char* path = std::getenv("PATH");
  std::string_view directories = path != nullptr ? path : "";
  while (!directories.empty()) {
    const size_t semicolon = directories.find(';');
    std::string directory(directories.substr(0, semicolon));
    if (!directory.empty()) {
      if (directory.front() == '"' && directory.size() > 1 && directory.back() == '"') {
        directory = directory.substr(1, directory.size() - 2);
      }
      std::string candidate = directory;
      if (candidate.back() != '\\' && candidate.back() != '/') candidate += '\\';
      candidate += file;
      const DWORD attributes = GetFileAttributesA(candidate.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return candidate;
      }
    }
    if (semicolon == std::string_view::npos) break;
    directories.remove_prefix(semicolon + 1);
  }
  return {};
}

// One argument as the C runtime of the started program splits its command line again.
void AppendArgument(std::string* line, const std::string& argument) {
  if (!line->empty()) *line += ' ';
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
    *line += argument;
    return;
  }
  *line += '"';
  size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    line->append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    *line += c;
  }
  line->append(backslashes * 2, '\\');
  *line += '"';
}

HANDLE TheJob() {
  if (state.job == nullptr) {
    state.job = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (state.job != nullptr) {
      SetInformationJobObject(state.job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
  }
  return state.job;
}

// A file for the program's messages, removed once the last handle to it is closed.
HANDLE MakeMessagesFile() {
  char folder[MAX_PATH + 1];
  char name[MAX_PATH + 1];
  if (GetTempPathA(sizeof folder, folder) == 0 || GetTempFileNameA(folder, "cap", 0, name) == 0) {
    return INVALID_HANDLE_VALUE;
  }
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  return CreateFileA(name, GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

// Starts the command line suspended with only the handles given inherited: the standard input,
// the standard output (also the standard error), and others.
bool CreateWithHandles(std::string commandLine, const std::string& program, HANDLE input,
                       HANDLE output, const std::vector<HANDLE>& others, DWORD flags,
                       PROCESS_INFORMATION* started) {
  std::vector<HANDLE> inherited{input};
  if (output != input) inherited.push_back(output);
  inherited.insert(inherited.end(), others.begin(), others.end());
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> buffer(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return false;
  UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                            inherited.size() * sizeof(HANDLE), nullptr, nullptr);
  STARTUPINFOEXA startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input;
  startup.StartupInfo.hStdOutput = output;
  startup.StartupInfo.hStdError = output;
  startup.lpAttributeList = attributes;
  const BOOL created =
      CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                     CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT | flags,
                     nullptr, nullptr, &startup.StartupInfo, started);
  DeleteProcThreadAttributeList(attributes);
  return created != FALSE;
}

// Puts a started process in the job, lets it run and counts it as running; its id.
int64_t Run(const PROCESS_INFORMATION& started) {
  if (HANDLE job = TheJob()) AssignProcessToJobObject(job, started.hProcess);
  ResumeThread(started.hThread);
  CloseHandle(started.hThread);
  state.running.push_back({static_cast<int64_t>(started.dwProcessId), started.hProcess});
  return started.dwProcessId;
}

HANDLE InheritableCopy(HANDLE handle) {
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

HANDLE OpenNullDevice() {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  return CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &inherited, OPEN_EXISTING, 0, nullptr);
}

HANDLE HandleOf(int64_t id) {
  for (const RunningProgram& program : state.running) {
    if (program.id == id) return program.process;
  }
  return nullptr;
}

// Takes the program out of the running ones; its exit code, or -1 when it is unknown.
int64_t Forget(int64_t id) {
  for (auto program = state.running.begin(); program != state.running.end(); ++program) {
    if (program->id != id) continue;
    DWORD code = 0;
    const int64_t result = GetExitCodeProcess(program->process, &code) ? code : -1;
    CloseHandle(program->process);
    state.running.erase(program);
    return result;
  }
  return -1;
}

}  // namespace

void BecomeSupervisor() { TheJob(); }

bool ProgramOnPath(const char* name) { return !FindOnPath(name).empty(); }

std::string ProgramFile(const char* name) { return std::string(name) + ".exe"; }

bool StartProgram(const std::vector<std::string>& argv, ChildProcess* child, std::string* error) {
  const std::string program = FindOnPath(argv.at(0).c_str());
  if (program.empty()) {
    *error = "cannot run " + ProgramFile(argv.at(0).c_str()) + ": " + std::strerror(ENOENT);
    return false;
  }
  std::string commandLine;
  for (const std::string& argument : argv) AppendArgument(&commandLine, argument);
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  // A large pipe takes a whole frame at once, so the two sides wake each other less often.
  if (!CreatePipe(&readEnd, &writeEnd, &inherited, 1 << 20)) {
    *error = "cannot make a pipe: " + SystemMessage(GetLastError());
    return false;
  }
  SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
  HANDLE messages = MakeMessagesFile();
  PROCESS_INFORMATION started{};
  const bool created = messages != INVALID_HANDLE_VALUE &&
                       CreateWithHandles(commandLine, program, readEnd, messages, {}, 0, &started);
  const DWORD failure = GetLastError();
  CloseHandle(readEnd);
  if (!created) {
    *error = "cannot start " + ProgramFile(argv.at(0).c_str()) + ": " + SystemMessage(failure);
    CloseHandle(writeEnd);
    if (messages != INVALID_HANDLE_VALUE) CloseHandle(messages);
    return false;
  }
  SetHandleInformation(messages, HANDLE_FLAG_INHERIT, 0);
  child->id = Run(started);
  child->inputFd = _open_osfhandle(reinterpret_cast<intptr_t>(writeEnd), _O_WRONLY | _O_BINARY);
  child->messagesFd = _open_osfhandle(reinterpret_cast<intptr_t>(messages), _O_RDONLY | _O_BINARY);
  return true;
}

// The copy runs with the same command line and no standard input or output; a new process group
// keeps the console's Ctrl+C from it, as capture ends its copies itself.
bool StartCopy(const CopyOrder& order, const std::function<int()>&, bool, ChildProcess* child,
               std::string* error) {
  char program[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
  if (length == 0 || length >= sizeof program) {
    *error = "cannot start an encoder: " + SystemMessage(GetLastError());
    return false;
  }
  HANDLE null = OpenNullDevice();
  std::vector<HANDLE> inherited;
  std::string handles;
  for (const int fd : order.fds) {
    HANDLE copy = InheritableCopy(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
    inherited.push_back(copy);
    if (!handles.empty()) handles += ',';
    handles += std::to_string(reinterpret_cast<uintptr_t>(copy));
  }
  SetEnvironmentVariableA(kOrderVariable, order.job.c_str());
  SetEnvironmentVariableA(kHandlesVariable, handles.c_str());
  PROCESS_INFORMATION started{};
  const bool created = CreateWithHandles(GetCommandLineA(), program, null, null, inherited,
                                         CREATE_NEW_PROCESS_GROUP, &started);
  const DWORD failure = GetLastError();
  SetEnvironmentVariableA(kOrderVariable, nullptr);
  SetEnvironmentVariableA(kHandlesVariable, nullptr);
  for (HANDLE handle : inherited) CloseHandle(handle);
  CloseHandle(null);
  if (!created) {
    *error = "cannot start an encoder: " + SystemMessage(failure);
    return false;
  }
  child->id = Run(started);
  return true;
}

std::optional<CopyOrder> OrderOfThisCopy() {
  char job[4096];
  const DWORD length = GetEnvironmentVariableA(kOrderVariable, job, sizeof job);
  if (length == 0 || length >= sizeof job) return std::nullopt;
  CopyOrder order{job, {}};
  char handles[1024] = "";
  GetEnvironmentVariableA(kHandlesVariable, handles, sizeof handles);
  std::string_view list = handles;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    const uintptr_t value = std::strtoull(std::string(list.substr(0, comma)).c_str(), nullptr, 10);
    order.fds.push_back(_open_osfhandle(static_cast<intptr_t>(value), _O_BINARY));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  // What this copy starts in turn gets orders of its own.
  SetEnvironmentVariableA(kOrderVariable, nullptr);
  SetEnvironmentVariableA(kHandlesVariable, nullptr);
  return order;
}

bool WaitFor(ChildProcess* child, std::string* error) {
  CloseFd(&child->inputFd);
  if (HANDLE process = HandleOf(child->id)) WaitForSingleObject(process, INFINITE);
  const int64_t code = Forget(child->id);
  child->id = -1;
  std::string message;
  if (child->messagesFd >= 0) {
    _lseek(child->messagesFd, 0, SEEK_SET);
    message = ReadToEnd(child->messagesFd, 65536);
    CloseFd(&child->messagesFd);
  }
  if (code == 0) return true;
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  const size_t lastLine = message.rfind('\n');
  if (lastLine != std::string::npos) message = message.substr(lastLine + 1);
  *error = message.empty() ? "ended with exit code " + std::to_string(code) : message;
  return false;
}

bool WaitForAny(int64_t* id, bool* succeeded) {
  if (state.running.empty()) return false;
  std::vector<HANDLE> handles;
  for (const RunningProgram& program : state.running) handles.push_back(program.process);
  const DWORD count = static_cast<DWORD>(std::min<size_t>(handles.size(), MAXIMUM_WAIT_OBJECTS));
  const DWORD which = WaitForMultipleObjects(count, handles.data(), FALSE, INFINITE);
  if (which >= WAIT_OBJECT_0 + count) return false;
  *id = state.running[which - WAIT_OBJECT_0].id;
  *succeeded = Forget(*id) == 0;
  return true;
}

void Stop(const ChildProcess& child) {
  if (HANDLE process = HandleOf(child.id)) TerminateProcess(process, 1);
}

// Every process capture started, with all they started, is in the one job.
void KillGroup(ChildProcess* child) {
  if (HANDLE process = HandleOf(child->id)) {
    if (state.job != nullptr) TerminateJobObject(state.job, 1);
    TerminateProcess(process, 1);
    WaitForSingleObject(process, INFINITE);
    Forget(child->id);
  }
  child->id = -1;
  CloseFd(&child->inputFd);
  CloseFd(&child->messagesFd);
}

bool MakePipe(int fds[2], std::string* error) {
  if (_pipe(fds, 1 << 16, _O_BINARY | _O_NOINHERIT) == 0) return true;
  *error = std::string("cannot make a pipe: ") + std::strerror(errno);
  return false;
}

void CloseFd(int* fd) {
  if (*fd >= 0) _close(*fd);
  *fd = -1;
}

bool WriteAll(int fd, const void* data, size_t bytes) {
  const auto* next = static_cast<const uint8_t*>(data);
  while (bytes > 0) {
    const unsigned piece = bytes > (1u << 30) ? (1u << 30) : static_cast<unsigned>(bytes);
    const int n = _write(fd, next, piece);
    if (n <= 0) return false;
    next += n;
    bytes -= static_cast<size_t>(n);
  }
  return true;
}

std::string ReadToEnd(int fd, size_t limit) {
  std::string text;
  char buffer[4096];
  while (text.size() < limit) {
    const int n = _read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

bool WaitReadable(int fd, int timeoutMs) {
  const auto pipe = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  while (true) {
    DWORD waiting = 0;
    // A pipe whose writers are gone reads as its end, which is something to read.
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) || waiting > 0) return true;
    if (GetTickCount64() >= deadline) return false;
    Sleep(5);
  }
}

std::string ReadSome(int fd, size_t limit) {
  std::string text(limit, '\0');
  const int n = _read(fd, text.data(), static_cast<unsigned>(limit));
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

std::string ReadWaiting(int fd, size_t limit) {
  DWORD waiting = 0;
  const auto pipe = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0) return {};
  return ReadSome(fd, std::min<size_t>(limit, waiting));
}
