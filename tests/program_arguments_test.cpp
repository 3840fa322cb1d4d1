// The programs' help arguments: a usage text on standard output and exit code 0, before any window
// or dialog. Every other argument keeps its meaning, so without a display or a terminal those
// runs fail as before.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/processes.h"

namespace {

using namespace std::chrono_literals;

struct Outcome {
  int exitCode = -1;
  std::string output;
  std::string errors;
};

// Runs a program of the build with arguments, without a display or a controlling terminal.
Outcome RunProgram(const std::vector<std::string>& argv) {
  TemporaryDirectory directory("program_arguments");
  ChildLaunch launch;
  launch.argv = argv;
  launch.argv[0] = std::string(BINARY_DIR) + "/" + argv[0];
  launch.environment = {"-DISPLAY", "-WAYLAND_DISPLAY", "-SDL_VIDEODRIVER"};
  launch.directory = directory.path;
  launch.input = "/dev/null";
  launch.output = directory.path / "out.txt";
  launch.errorOutput = directory.path / "err.txt";
  launch.newSession = true;
  Outcome outcome;
  const pid_t pid = SpawnChild(launch);
  int status = 0;
  if (pid > 0 && WaitForExit(pid, &status, 20s) && WIFEXITED(status)) {
    outcome.exitCode = WEXITSTATUS(status);
  }
  outcome.output = ReadText(directory.path / "out.txt");
  outcome.errors = ReadText(directory.path / "err.txt");
  return outcome;
}

TEST(ProgramArguments, Help_PrintsUsageAndExitsZero) {
  for (const char* program : {"show", "setup"}) {
    for (const char* help : {"--help", "-h", "/?"}) {
      SCOPED_TRACE(std::string(program) + " " + help);
      const Outcome outcome = RunProgram({program, help, "/M"});
      EXPECT_EQ(outcome.exitCode, 0);
      EXPECT_EQ(outcome.output.rfind("Usage: " + std::string(program), 0), 0u) << outcome.output;
      EXPECT_EQ(outcome.errors, "");
    }
  }
  // What a newcomer needs first: the keys of the window and where the show's files are.
  const std::string usage = RunProgram({"show", "--help"}).output;
  EXPECT_NE(usage.find("Alt+Enter"), std::string::npos) << usage;
  EXPECT_NE(usage.find("build/content"), std::string::npos) << usage;
}

TEST(ProgramArguments, OtherArguments_KeepTheirMeaning) {
  struct Case {
    std::vector<std::string> argv;
    const char* errors;  // the line of a run that went on to open its window or terminal
  };
  const Case cases[] = {
      {{"show", "/M", "--help"}, "show: cannot open a window: "},  // only the first one counts
      {{"show", "--HELP"}, "show: cannot open a window: "},
      {{"show", "-help"}, "show: cannot open a window: "},
      {{"setup", "x", "--help"}, "setup: needs a terminal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv[0] + " " + c.argv[1]);
    const Outcome outcome = RunProgram(c.argv);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.errors.rfind(c.errors, 0), 0u) << outcome.errors;
  }
}

}  // namespace
