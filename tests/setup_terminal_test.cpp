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
#include "support/tmux.h"

namespace {

namespace fs = std::filesystem;

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::Installed()) {
      if (std::getenv("CI")) FAIL() << "tmux is missing: the terminal test cannot run";
      GTEST_SKIP() << "tmux is not installed";
    }
  }

  // Starts setup in an 80x25 pane; the pane stays after it ends, showing its exit code.
  bool Start(const std::string& environment) {
    const std::string program = std::string(BINARY_DIR) + "/setup";
    return pane_.Start(directory_, "env -u ULTRASND -u BLASTER SDL_AUDIODRIVER=dummy " +
                                       environment + " " + program,
                       scripts_ / "run.sh");
  }
  std::string Screen(bool escapes = false) { return pane_.Screen(escapes); }
  // Polls the screen until it holds text; false after 30 s.
  bool WaitFor(const std::string& text) { return pane_.WaitFor(text, std::chrono::seconds(30)); }
  void Keys(const std::string& keys) { pane_.Keys(keys); }

  TemporaryDirectory directory_{"setup_terminal"};
  TemporaryDirectory scripts_{"setup_terminal_script"};
  TmuxPane pane_{"setup_test"};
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
  // Esc in the first menu at once; Ctrl-C inside the port entry box; Ctrl-\ in the first menu.
  for (const char* keys :
       {"Escape", "Enter Down Down Down Down Down Down Enter 2 C-c", "'C-\\'"}) {
    SCOPED_TRACE(keys);
    ASSERT_TRUE(Start(""));
    ASSERT_TRUE(WaitFor("Select Sound Card")) << Screen();
    Keys(keys);
    ASSERT_TRUE(WaitFor("exit=0")) << Screen();
    EXPECT_NE(Screen().find("Configuration NOT saved"), std::string::npos) << Screen();
    EXPECT_FALSE(fs::exists(directory_ / "MIDAS.CFG"));
    pane_.Stop();
  }
}

// Shrunk below 80x25 and grown back, the terminal shows the whole screen again, cell for cell,
// whatever the terminal did to its cells meanwhile (here: text written over them, as a terminal
// that rewraps its lines or drops them does).
TEST_F(TerminalTest, ShrunkAndGrownBack_RedrawsTheWholeScreen) {
  ASSERT_TRUE(Start(""));
  ASSERT_TRUE(WaitFor("Select Sound Card")) << Screen();
  const std::string tty = pane_.Flag("pane_tty");
  ASSERT_FALSE(tty.empty());
  auto resize = [&](const char* size) { pane_.Run(std::string("resize-window ") + size); };
  resize("-x 90 -y 28");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string before = Screen(true);
  for (const char* size : {"-x 60 -y 20", "-x 79 -y 28", "-x 90 -y 24"}) {
    SCOPED_TRACE(size);
    resize(size);
    ASSERT_TRUE(WaitFor("Please make the terminal at least 80x25.")) << Screen();
    std::system(("for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do printf "
                 "'stale text '; done > " + tty.substr(0, tty.find('\n'))).c_str());
    resize("-x 90 -y 28");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Screen(true) != before && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(Screen(true), before);
  }
  Keys("Down Down Escape");  // the keys still work as before
  ASSERT_TRUE(WaitFor("exit=0")) << Screen();
  EXPECT_NE(Screen().find("Configuration NOT saved"), std::string::npos) << Screen();
}

TEST(SetupProgram, WithoutATerminal_OneLineAndExitCodeOne) {
  const std::string program = std::string(BINARY_DIR) + "/setup";
  EXPECT_EQ(CommandOutput(program + " </dev/null 2>&1"), "setup: needs a terminal\n");
  EXPECT_NE(std::system((program + " </dev/null >/dev/null 2>&1").c_str()), 0);
}

}  // namespace
