// `setup` in a real terminal: tmux runs it, send-keys types, capture-pane reads the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/processes.h"

namespace {

namespace fs = std::filesystem;

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmuxBase_ = "LANG=C.UTF-8 tmux -u -f /dev/null -L setup_test_" + std::to_string(getpid());
    if (std::system("tmux -V >/dev/null 2>&1") != 0) {
      if (std::getenv("CI")) FAIL() << "tmux is missing: the terminal test cannot run";
      GTEST_SKIP() << "tmux is not installed";
    }
  }
  void TearDown() override {
    if (!tmux_.empty()) std::system((tmux_ + " kill-server >/dev/null 2>&1").c_str());
  }

  // Starts setup in an 80x25 pane; the pane stays after it ends, showing its exit code.
  bool Start(const std::string& environment) {
    // A server of its own for every start: a server just killed may still hold the old socket.
    tmux_ = tmuxBase_ + "_" + std::to_string(++starts_);
    const std::string program = std::string(BINARY_DIR) + "/setup";
    const std::string command = "env -u ULTRASND -u BLASTER SDL_AUDIODRIVER=dummy " +
                                environment + " " + program + "; echo exit=$?; sleep 60";
    const std::string start = tmux_ + " new-session -d -x 80 -y 25 -c '" + directory_.string() +
                              "' \"" + command + "\"";
    return std::system(start.c_str()) == 0;
  }
  std::string Screen(bool escapes = false) {
    return CommandOutput(tmux_ + " capture-pane -p" + (escapes ? " -e" : "") + " 2>/dev/null");
  }
  // Polls the screen until it holds text; false after 10 s.
  bool WaitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void Keys(const std::string& keys) {
    std::system((tmux_ + " send-keys " + keys).c_str());
  }

  std::string tmuxBase_;
  std::string tmux_;
  int starts_ = 0;
  TemporaryDirectory directory_{"setup_terminal"};
};

TEST_F(TerminalTest, SoundBlasterProFromBlaster_DrawsSavesAndSaysSo) {
  if (!Start("BLASTER='A220 I7 D1 T4'")) {
    if (std::getenv("CI")) FAIL() << "tmux could not start a session";
    GTEST_SKIP() << "tmux could not start a session";
  }
  ASSERT_TRUE(WaitFor("Select Sound Card")) << Screen();
  const std::string screen = Screen();
  EXPECT_NE(screen.find("MIDAS Sound System v0.40a configuration"), std::string::npos);
  EXPECT_NE(screen.find("Use arrows to select, Enter to confirm or Esc to cancel"),
            std::string::npos);
  for (const char* piece : {"┌", "┐", "└", "┘", "│", "─", "█", "▄", "▀"})
    EXPECT_NE(screen.find(piece), std::string::npos) << piece << "\n" << screen;
  EXPECT_NE(screen.find("      ▄▄▄▄"), std::string::npos) << "the window starts at column 7";
  // The blue screen and the bar: the found Sound Blaster Pro is drawn light grey on black.
  const std::string coloured = Screen(true);
  EXPECT_NE(coloured.find("44m"), std::string::npos);
  EXPECT_NE(coloured.find("40m Sound Blaster Pro (DSP v3.xx)"), std::string::npos) << coloured;

  Keys("Enter");
  ASSERT_TRUE(WaitFor("Select Sound Card I/O Port Address")) << Screen();
  Keys("Enter");
  ASSERT_TRUE(WaitFor("Select Sound Card IRQ Number")) << Screen();
  Keys("Enter");
  ASSERT_TRUE(WaitFor("Select Sound Card DMA Channel Number")) << Screen();
  Keys("Enter");
  ASSERT_TRUE(WaitFor("Select mixing rate")) << Screen();
  Keys("Enter");
  ASSERT_TRUE(WaitFor("Select output mode")) << Screen();
  EXPECT_EQ(Screen().find("16-bit"), std::string::npos) << "the Pro plays 8-bit only";
  Keys("Down Enter");
  ASSERT_TRUE(WaitFor("exit=0")) << Screen();
  EXPECT_NE(Screen().find("Configuration written to MIDAS.CFG"), std::string::npos) << Screen();

  const std::vector<uint8_t> saved = ReadBytes(directory_ / "MIDAS.CFG");
  EXPECT_EQ(saved, (std::vector<uint8_t>{0x03, 0x00, 0x04, 0x00, 0x20, 0x02, 0x07, 0x00, 0x01,
                                         0x00, 0x44, 0xAC, 0x06, 0x00}));
}

TEST_F(TerminalTest, EscAndInterrupt_SaveNothing) {
  // Esc in the first menu at once; Ctrl-C inside the port entry box.
  for (const char* keys : {"Escape", "Enter Down Down Down Down Down Down Enter 2 C-c"}) {
    SCOPED_TRACE(keys);
    ASSERT_TRUE(Start(""));
    ASSERT_TRUE(WaitFor("Select Sound Card")) << Screen();
    Keys(keys);
    ASSERT_TRUE(WaitFor("exit=0")) << Screen();
    EXPECT_NE(Screen().find("Configuration NOT saved"), std::string::npos) << Screen();
    EXPECT_FALSE(fs::exists(directory_ / "MIDAS.CFG"));
    std::system((tmux_ + " kill-server >/dev/null 2>&1").c_str());
  }
}

TEST(SetupProgram, WithoutATerminal_OneLineAndExitCodeOne) {
  const std::string program = std::string(BINARY_DIR) + "/setup";
  EXPECT_EQ(CommandOutput(program + " </dev/null 2>&1"), "setup: needs a terminal\n");
  EXPECT_NE(std::system((program + " </dev/null >/dev/null 2>&1").c_str()), 0);
}

}  // namespace
