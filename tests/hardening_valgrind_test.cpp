// valgrind's memcheck over a whole headless show, with and without music, and over the setup
// dialog's paths on the headless text screen: no invalid access, nothing definitely or indirectly
// lost. Runs in the build without sanitizers (valgrind cannot run sanitized programs).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/content.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

class Valgrind : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kSanitized) GTEST_SKIP() << "valgrind does not run sanitized programs";
    if (std::system("valgrind --version >/dev/null 2>&1") != 0) {
      if (std::getenv("CI")) FAIL() << "valgrind is missing";
      GTEST_SKIP() << "valgrind is not installed";
    }
  }

  // The show's content linked into the test's directory, "MIDAS.CFG" included.
  void LinkShowContent() { LinkContent(directory_); }

  // Runs command under memcheck in the test's directory; the program must exit 0 and memcheck
  // find nothing. Leaves valgrind's report in the log for a failure message.
  void ExpectClean(const std::string& command, const std::string& environment = "") {
    const fs::path log = directory_ / "memcheck.log";
    const std::string run = "cd '" + directory_.string() + "' && " + environment +
                            " valgrind --tool=memcheck --leak-check=full"
                            " --errors-for-leak-kinds=definite,indirect --error-exitcode=99"
                            " --log-file='" + log.string() + "' " + command + " >/dev/null 2>&1";
    const int status = std::system(run.c_str());
    const std::string report = ReadText(log);
    ASSERT_TRUE(WIFEXITED(status)) << report;
    EXPECT_EQ(WEXITSTATUS(status), 0) << report;
    EXPECT_NE(report.find("ERROR SUMMARY: 0 errors from 0 contexts"), std::string::npos) << report;
    // Either no block at all is left, or none of them is lost.
    const bool freed = report.find("All heap blocks were freed") != std::string::npos;
    if (!freed) {
      EXPECT_NE(report.find("definitely lost: 0 bytes in 0 blocks"), std::string::npos) << report;
      EXPECT_NE(report.find("indirectly lost: 0 bytes in 0 blocks"), std::string::npos) << report;
    }
  }

  TemporaryDirectory directory_{"hardening_valgrind"};
};

std::string Program(const std::string& name) { return std::string(BINARY_DIR) + "/" + name; }

TEST_F(Valgrind, WholeHeadlessShow_WithoutMusic) {
  LinkShowContent();
  ExpectClean(Program("capture") + " /M --trace /dev/null --quiet");
}

TEST_F(Valgrind, WholeHeadlessShow_WithMusic) {
  LinkShowContent();
  ExpectClean(Program("capture") + " --trace /dev/null --quiet");
}

TEST_F(Valgrind, SetupDialogAndWidgetPaths) {
  for (const char* test : {"setup_dialog_test", "setup_widgets_test"}) {
    SCOPED_TRACE(test);
    ExpectClean(Program("tests/") + test, "SDL_AUDIODRIVER=dummy");
  }
}

TEST_F(Valgrind, SafeSaveAndItsFailures) {
  ExpectClean(Program("tests/hardening_faults_test") + " --gtest_filter='SafeSave.*'");
}

}  // namespace
