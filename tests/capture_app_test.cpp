// `capture` as a program: its options, its outputs and its failures, run in an empty directory
// (no pictures: the show runs all the same on black pages).
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "support/files.h"

namespace {

const std::string kCapture = BINARY_DIR "/capture";

struct Result {
  int code;
  std::string out, err;
};

class CaptureAppTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kCapture)) << "build the capture_app target first";
  }

  // Runs capture in the test directory; pathPrefix goes before PATH (a fake or no ffmpeg).
  Result Capture(const std::string& args, const std::string& path = "") {
    std::string command = "cd '" + dir_.string() + "' && ";
    if (!path.empty()) command += "PATH='" + path + "' ";
    command += "'" + kCapture + "' " + args + " > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(dir_ / "out.txt"),
            ReadText(dir_ / "err.txt")};
  }

  TemporaryDirectory dir_{"capture_app"};
};

TEST_F(CaptureAppTest, HelpNamesEveryOption) {
  const Result result = Capture("--help");
  EXPECT_EQ(result.code, 0);
  for (const char* option :
       {"/F", "/M", "--trace", "--png-at", "--out", "--scale", "--aspect", "--contact-sheet",
        "--video", "--fps", "--keys", "--start", "--until", "--quiet", "Example"}) {
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
  }
}

TEST_F(CaptureAppTest, ABadOptionGetsOneLineAndExitCode2) {
  for (const char* args : {"--bogus", "--scale 0", "--scale", "--png-at 10,x --out d",
                           "--png-at 100", "--keys 100-27", "--start 25:00:00.00", "--fps 0"}) {
    SCOPED_TRACE(args);
    const Result result = Capture(args);
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.err.rfind("capture: ", 0), 0u) << result.err;
  }
}

TEST_F(CaptureAppTest, TraceHasOneLinePerFrameUntilTheStopTime) {
  const Result result = Capture("/F /M --quiet --until 1500 --trace run.trace");
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.err, "");  // --quiet
  const std::string trace = ReadText(dir_ / "run.trace");
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), '\n');
  std::istringstream lines(trace);
  const std::regex format("([0-9]+) ([0-9]+) [0-9a-f]{8} [0-9a-f]{8}");
  std::string line;
  long n = 0, lastTime = 0;
  while (std::getline(lines, line)) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, format)) << line;
    EXPECT_EQ(std::stol(match[1]), n++);
    lastTime = std::stol(match[2]);
  }
  EXPECT_GE(lastTime, 1500);
  EXPECT_LT(lastTime, 1502);
}

// The show's clock is relative to its start, so a run across midnight records the same frames.
TEST_F(CaptureAppTest, StartBeforeMidnightGivesTheSameTrace) {
  ASSERT_EQ(Capture("/F /M --quiet --until 6000 --trace noon.trace").code, 0);
  ASSERT_EQ(Capture("/F /M --quiet --until 6000 --start 23:59:30.00 --trace night.trace").code, 0);
  const std::string noon = ReadText(dir_ / "noon.trace");
  EXPECT_FALSE(noon.empty());
  EXPECT_EQ(noon, ReadText(dir_ / "night.trace"));
}

TEST_F(CaptureAppTest, EscapeKeyEndsTheRunAndOutputsAreFinished) {
  const Result result = Capture("/F /M --keys 600:27 --trace run.trace --contact-sheet sheet.png");
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "sheet.png"));
  const std::string trace = ReadText(dir_ / "run.trace");
  const size_t lastLine = trace.rfind('\n', trace.size() - 2);
  const long lastTime = std::stol(trace.substr(trace.find(' ', lastLine) + 1));
  EXPECT_GE(lastTime, 600);
  EXPECT_LT(lastTime, 602);
}

TEST_F(CaptureAppTest, PngsHaveTheScaledAndStretchedSize) {
  struct Case {
    const char* options;
    png_uint_32 width, height;
  };
  for (const Case& c :
       {Case{"", 320, 200}, Case{"--scale 2", 640, 400}, Case{"--scale 2 --aspect", 640, 480}}) {
    SCOPED_TRACE(c.options);
    std::filesystem::remove_all(dir_ / "stills");
    const Result result = Capture(
        std::string("/F /M --quiet --until 1100 --png-at 1000,50 --out stills ") + c.options);
    ASSERT_EQ(result.code, 0) << result.err;
    for (const char* name : {"stills/frame-00050.png", "stills/frame-01000.png"}) {
      FILE* file = std::fopen((dir_ / name).c_str(), "rb");
      ASSERT_NE(file, nullptr) << name;
      png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
      png_infop info = png_create_info_struct(png);
      png_init_io(png, file);
      png_read_info(png, info);
      EXPECT_EQ(png_get_image_width(png, info), c.width);
      EXPECT_EQ(png_get_image_height(png, info), c.height);
      png_destroy_read_struct(&png, &info, nullptr);
      std::fclose(file);
    }
  }
}

// A failing ffmpeg is reported with its message, and neither the video nor a partial file stays.
TEST_F(CaptureAppTest, FfmpegFailuresLeaveNoFileBehind) {
  const std::filesystem::path bin = dir_ / "bin";
  std::filesystem::create_directories(bin);
  WriteText(bin / "ffmpeg", "#!/bin/sh\necho 'Unknown encoder libx264: boom' >&2\nexit 1\n");
  std::filesystem::permissions(bin / "ffmpeg", std::filesystem::perms::owner_all);
  struct Case {
    std::string path;
    const char* message;
  };
  for (const Case& c : {Case{bin.string(), "boom"}, Case{(dir_ / "nothing").string(), "ffmpeg"}}) {
    SCOPED_TRACE(c.message);
    const Result result = Capture("/F /M --quiet --until 400 --video show.mp4", c.path);
    EXPECT_NE(result.code, 0);
    EXPECT_NE(result.code, 2);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      EXPECT_EQ(entry.path().string().find("show.mp4"), std::string::npos) << entry.path();
  }
}

// Without "/M" and without "MIDAS.CFG" the show stops at its start with the sound system's line.
TEST_F(CaptureAppTest, AShowThatFailsLeavesNoVideo) {
  const Result result = Capture("/F --quiet --video show.mp4");
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.err.find("MIDAS Error: "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("capture: the show ended with exit code 1"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "show.mp4"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / ".show.mp4.part"));
}

TEST_F(CaptureAppTest, VideoHasPictureAndSoundOfTheRunsLength) {
  const Result result = Capture("/F /M --quiet --until 300 --fps 20 --video show.mp4");
  ASSERT_EQ(result.code, 0) << result.err;
  ASSERT_TRUE(std::filesystem::exists(dir_ / "show.mp4"));
  const std::string probe =
      "ffprobe -v error -show_entries stream=codec_name,width,height "
      "-show_entries format=duration -of compact '" +
      (dir_ / "show.mp4").string() + "' > '" + (dir_ / "probe.txt").string() + "'";
  ASSERT_EQ(std::system(probe.c_str()), 0);
  const std::string info = ReadText(dir_ / "probe.txt");
  EXPECT_NE(info.find("codec_name=h264|width=960|height=720"), std::string::npos) << info;
  EXPECT_NE(info.find("codec_name=aac"), std::string::npos) << info;
  const size_t at = info.find("duration=");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NEAR(std::stod(info.substr(at + 9)), 3.0, 0.15);
}

}  // namespace
