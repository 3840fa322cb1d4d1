#include "support/tmux.h"

#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "support/files.h"
#include "support/processes.h"

TmuxPane::TmuxPane(const std::string& stem)
    : base_("LANG=C.UTF-8 tmux -u -f /dev/null -L " + stem + "_" + std::to_string(getpid())) {}

bool TmuxPane::Installed() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

bool TmuxPane::Start(const std::filesystem::path& directory, const std::string& command,
                     const std::filesystem::path& script) {
  Stop();
  // A server of its own for every start: a server just killed may still hold the old socket.
  tmux_ = base_ + "_" + std::to_string(++starts_);
  // From a script, so that the exit code is the program's and the line needs no quoting here. The
  // script's shell shares the program's terminal: its traps keep a typed Ctrl-C or Ctrl-\ from
  // ending it before it says the exit code (a program starts with the default actions again).
  WriteText(script, "trap : INT QUIT\n" + command + "\necho exit=$?\nsleep 60\n");
  return Run("new-session -d -x 80 -y 25 -c '" + directory.string() + "' 'sh " + script.string() +
             "'") == 0;
}

void TmuxPane::Stop() {
  if (!tmux_.empty()) Run("kill-server >/dev/null 2>&1");
  tmux_.clear();
}

std::string TmuxPane::Screen(bool escapes) const {
  return CommandOutput(tmux_ + " capture-pane -p" + (escapes ? " -e" : "") + " 2>/dev/null");
}

bool TmuxPane::WaitFor(const std::string& text, std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (Screen().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void TmuxPane::Keys(const std::string& keys) const { Run("send-keys " + keys); }

std::string TmuxPane::Flag(const std::string& name) const {
  std::string value = CommandOutput(tmux_ + " display-message -p '#{" + name + "}' 2>/dev/null");
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

int TmuxPane::Run(const std::string& subcommand) const {
  return std::system((tmux_ + " " + subcommand).c_str());
}
