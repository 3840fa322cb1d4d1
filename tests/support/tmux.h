// A program in a real terminal: tmux runs it in an 80x25 pane, send-keys types, capture-pane
// reads the screen.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

class TmuxPane {
 public:
  // The servers' names come from stem and this process's pid, so test programs never share one.
  explicit TmuxPane(const std::string& stem);
  ~TmuxPane() { Stop(); }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  static bool Installed();

  // Runs the shell line command in an 80x25 pane of a fresh server, in directory, from a script
  // written to script. The pane stays after it ends and shows "exit=N", N its exit code. False
  // when tmux cannot start the session.
  bool Start(const std::filesystem::path& directory, const std::string& command,
             const std::filesystem::path& script);
  void Stop();  // ends the server, the program with it

  std::string Screen(bool escapes = false) const;
  // Polls the screen until it holds text; false after limit.
  bool WaitFor(const std::string& text, std::chrono::milliseconds limit) const;
  void Keys(const std::string& keys) const;
  // A format variable of the pane (such as "alternate_on"), without its newline.
  std::string Flag(const std::string& name) const;
  // Runs a tmux subcommand on the server (e.g. "resize-window -x 90 -y 28"); its exit status.
  int Run(const std::string& subcommand) const;

 private:
  std::string base_;
  std::string tmux_;  // the command line that reaches the current server; empty before Start
  int starts_ = 0;
};
