// `capture` as a program: its options, its outputs and its failures, run in an empty directory
// (no pictures: the show runs all the same on black pages).
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "support/content.h"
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

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3
  const uint8_t* At(int x, int y) const {
    return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
  }
};

// An 8-bit RGB PNG as capture writes it; an empty picture when the file cannot be read.
Picture ReadPng(const std::filesystem::path& path) {
  Picture picture;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return picture;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_read_info(png, info);
  picture.width = static_cast<int>(png_get_image_width(png, info));
  picture.height = static_cast<int>(png_get_image_height(png, info));
  picture.rgb.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3);
  for (int y = 0; y < picture.height; ++y)
    png_read_row(png, picture.rgb.data() + static_cast<size_t>(y) * picture.width * 3, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return picture;
}

TEST_F(CaptureAppTest, HelpNamesEveryOption) {
  const Result result = Capture("--help");
  EXPECT_EQ(result.code, 0);
  for (const char* option :
       {"/F", "/M", "--trace", "--png-at", "--out", "--scale", "--aspect", "--contact-sheet",
        "--video", "--subtitles", "--jobs", "--fps", "--keys", "--start", "--until", "--quiet",
        "--path-options", "Example"}) {
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
  }
}

// The launcher makes the values of the options capture lists absolute: the list must hold every
// option that --help gives a FILE or a DIR, and only those.
TEST_F(CaptureAppTest, PathOptionsAreTheOptionsThatTakeAFileOrAFolder) {
  const Result help = Capture("--help");
  std::string fromHelp;
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string option, value;
    words >> option >> value;
    if (option.starts_with("--") && (value == "FILE" || value == "DIR")) fromHelp += option + "\n";
  }
  const Result listed = Capture("--path-options");
  EXPECT_EQ(listed.code, 0);
  EXPECT_EQ(listed.out, fromHelp);
  EXPECT_NE(fromHelp.find("--subtitles"), std::string::npos);
}

TEST_F(CaptureAppTest, ABadOptionGetsOneLineAndExitCode2) {
  for (const char* args : {"--bogus", "--scale 0", "--scale", "--png-at 10,x --out d",
                           "--png-at 100", "--keys 100-27", "--start 25:00:00.00", "--fps 0",
                           "--jobs 0"}) {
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

// The sheet is written although the run ended before its first step: that is a failure all the
// same, since the sheet lacks what was asked for.
TEST_F(CaptureAppTest, EscapeKeyEndsTheRunAndOutputsAreFinished) {
  const Result result =
      Capture("/F /M --quiet --keys 600:27 --trace run.trace --contact-sheet sheet.png");
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.err.find("--contact-sheet steps 1 to 163"), std::string::npos) << result.err;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "sheet.png"));
  const std::string trace = ReadText(dir_ / "run.trace");
  const size_t lastLine = trace.rfind('\n', trace.size() - 2);
  const long lastTime = std::stol(trace.substr(trace.find(' ', lastLine) + 1));
  EXPECT_GE(lastTime, 600);
  EXPECT_LT(lastTime, 602);
}

// A requested output that the run ended before is a failure: one line naming what was missed and
// where the show ended, exit code 1, and what was reached is written all the same.
TEST_F(CaptureAppTest, AnOutputTheRunEndedBeforeFailsWithOneLine) {
  struct Case {
    const char* args;
    const char* missed;  // how the line names what was missed
    const char* written;
    const char* notWritten;
  };
  for (const Case& c : {
           Case{"--png-at 100,36500,40000 --out stills", "--png-at 36500,40000",
                "stills/frame-00100.png", "stills/frame-36500.png"},
           Case{"--keys 600:27 --png-at 500,700 --out stills", "--png-at 700",
                "stills/frame-00500.png", "stills/frame-00700.png"},
           Case{"--until 1200 --png-at 1100,1300 --out stills", "--png-at 1300",
                "stills/frame-01100.png", "stills/frame-01300.png"},
           Case{"--until 40000 --trace run.trace", "--until 40000", "run.trace", ""},
           Case{"--keys 1900:27 --contact-sheet sheet.png", "--contact-sheet steps 2 to 163",
                "sheet.png", ""},
       }) {
    SCOPED_TRACE(c.args);
    std::filesystem::remove_all(dir_ / "stills");
    const Result result = Capture(std::string("/F /M --quiet ") + c.args);
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.err.rfind("capture: the show ended at ShowTime ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(c.missed), std::string::npos) << result.err;
    EXPECT_TRUE(std::filesystem::exists(dir_ / c.written));
    if (*c.notWritten != '\0') {
      EXPECT_FALSE(std::filesystem::exists(dir_ / c.notWritten));
    }
  }
}

// The last still and the last step are those of the last frame, at the end of the show.
TEST_F(CaptureAppTest, ARunToTheEndReachesTheLastCue) {
  const Result result =
      Capture("/F /M --quiet --until 36000 --png-at 36000 --out stills --contact-sheet sheet.png");
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "stills/frame-36000.png"));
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

// On the default content: a step that ends in black shows the picture it held before (here the
// zoom scenes, a fade to black, a step that loads under black), and one that ends on a picture
// shows its last frame, the one on screen at its cue, halved by 2 x 2 means.
TEST_F(CaptureAppTest, ContactSheetShowsEachStepAsItSettled) {
  LinkContent(dir_);
  const Result result = Capture("/M --quiet --contact-sheet sheet.png --png-at 3552,12720 --out s");
  ASSERT_EQ(result.code, 0) << result.err;
  const Picture sheet = ReadPng(dir_ / "sheet.png");
  ASSERT_EQ(sheet.width, 1688);
  auto thumbnail = [&sheet](int step, int x, int y) {
    return sheet.At(8 + (step - 1) % 10 * 168 + x, 8 + (step - 1) / 10 * 130 + y);
  };
  for (int step : {1, 2, 4, 13, 27, 43}) {
    SCOPED_TRACE(step);
    int lit = 0;  // of the thumbnail's picture area, above the lyric strip
    for (int y = 0; y < 89; ++y)
      for (int x = 0; x < 160; ++x)
        lit += *std::max_element(thumbnail(step, x, y), thumbnail(step, x, y) + 3) > 24;
    EXPECT_GT(lit, 160 * 89 / 10);
  }
  struct Case {
    int step;
    const char* still;
  };
  for (const Case& c : {Case{6, "s/frame-03552.png"}, Case{30, "s/frame-12720.png"}}) {
    SCOPED_TRACE(c.step);
    const Picture still = ReadPng(dir_ / c.still);
    ASSERT_EQ(still.width, 320);
    int differing = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 160; ++x)
        for (int k = 0; k < 3; ++k) {
          const int sum = still.At(2 * x, 2 * y)[k] + still.At(2 * x + 1, 2 * y)[k] +
                          still.At(2 * x, 2 * y + 1)[k] + still.At(2 * x + 1, 2 * y + 1)[k];
          differing += thumbnail(c.step, x, y)[k] != (sum + 2) / 4;
        }
    EXPECT_EQ(differing, 0);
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
