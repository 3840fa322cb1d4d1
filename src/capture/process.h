// The child processes of the video: ffmpeg, started by name with a pipe to its standard input and
// its messages kept aside; and copies of this process that each do one job (encode one segment).
// This is the one place that knows how a system starts, waits for and ends processes: the POSIX
// form is process_posix.cpp, and another system's is a file of its own beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ChildProcess {
  int64_t id = -1;
  int inputFd = -1;     // a program's standard input; -1 for a copy
  int messagesFd = -1;  // a program's standard error, kept to report its last line
};

// Makes this process the one that reaps every process it starts and their children, and has a
// write to a vanished child fail instead of ending the process.
void BecomeSupervisor();
bool ProgramOnPath(const char* name);
// Starts argv[0], found on PATH; false with one line.
bool StartProgram(const std::vector<std::string>& argv, ChildProcess* child, std::string* error);
// Runs job in a copy of this process that ends with job's exit code, and ends at once when this
// process does. With ownGroup the copy and all it starts form a group that KillGroup ends at once,
// and that signals sent to this process's group do not reach.
bool StartCopy(const std::function<int()>& job, bool ownGroup, ChildProcess* child,
               std::string* error);
// Closes the child's input, waits for it; true when it exited with code 0, else false with its
// last line of messages (or how it ended) in error.
bool WaitFor(ChildProcess* child, std::string* error);
// Waits for any child to end: its id, and whether it exited with code 0. False when none is left.
bool WaitForAny(int64_t* id, bool* succeeded);
// Ends a child now (it is still waited for); what it started ends with it.
void Stop(const ChildProcess& child);
// Ends a copy started with ownGroup and everything in its group at once, and waits for them all.
void KillGroup(ChildProcess* child);

// Pipes between this process and its children.
bool MakePipe(int fds[2], std::string* error);
void CloseFd(int* fd);
bool WriteAll(int fd, const void* data, size_t bytes);
// Everything until end of file, at most limit bytes.
std::string ReadToEnd(int fd, size_t limit);
// Waits at most timeoutMs for fd to have something to read (or its end); false on time out.
bool WaitReadable(int fd, int timeoutMs);
// What one read gives now, at most limit bytes; empty at end of file.
std::string ReadSome(int fd, size_t limit);
