// The video of `capture`: its frame conversion, the segments that several encoders make and the
// file they are joined into, run on the default content.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "capture/images.h"
#include "capture/yuv.h"
#include "content/content.h"
#include "platform/platform.h"
#include "show/show.h"
#include "show/words.h"
#include "support/content.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/program_state.h"

namespace {

const std::string kCapture = BINARY_DIR "/capture";

// The conversion as the single video stream made it, one pixel at a time in real numbers: the
// converter must give these bytes exactly.
std::vector<uint8_t> ReferenceYuv(const FrameCopy& frame, int width, int height) {
  auto expand = [](uint8_t v) { return static_cast<uint8_t>((v * 255 + 31) / 63); };
  uint8_t luma[256];
  int blue[256], red[256];
  for (int i = 0; i < 256; ++i) {
    const double r = expand(frame.dac[i * 3] & 63) / 255.0;
    const double g = expand(frame.dac[i * 3 + 1] & 63) / 255.0;
    const double b = expand(frame.dac[i * 3 + 2] & 63) / 255.0;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    luma[i] = static_cast<uint8_t>(16 + 219 * y + 0.5);
    blue[i] = static_cast<int>(128 + 224 * (b - y) / 1.8556 + 0.5);
    red[i] = static_cast<int>(128 + 224 * (r - y) / 1.5748 + 0.5);
  }
  auto pixel = [&](int x, int y) {
    return frame.page0[(y * 200 / height) * 320 + x * 320 / width];
  };
  std::vector<uint8_t> out(static_cast<size_t>(width * height * 3 / 2));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out[static_cast<size_t>(y * width + x)] = luma[pixel(x, y)];
  const size_t chroma = static_cast<size_t>(width / 2 * (height / 2));
  for (int y = 0; y < height / 2; ++y)
    for (int x = 0; x < width / 2; ++x) {
      const uint8_t a = pixel(2 * x, 2 * y), b = pixel(2 * x + 1, 2 * y),
                    c = pixel(2 * x, 2 * y + 1), d = pixel(2 * x + 1, 2 * y + 1);
      const size_t at = static_cast<size_t>(width * height + y * (width / 2) + x);
      out[at] = static_cast<uint8_t>((blue[a] + blue[b] + blue[c] + blue[d] + 2) / 4);
      out[at + chroma] = static_cast<uint8_t>((red[a] + red[b] + red[c] + red[d] + 2) / 4);
    }
  return out;
}

// Random pixels and a random DAC, with the bits above 63 set now and then (they are masked).
void RandomFrame(std::mt19937* random, FrameCopy* frame) {
  for (uint8_t& pixel : frame->page0) pixel = static_cast<uint8_t>((*random)());
  for (uint8_t& value : frame->dac) value = static_cast<uint8_t>((*random)() % 80);
}

TEST(YuvConverterTest, GivesTheSingleStreamsBytesAtEverySize) {
  struct Case {
    int width, height;
  };
  std::mt19937 random(16);
  auto frame = std::make_unique<FrameCopy>();
  for (const Case& c :
       {Case{320, 200}, Case{320, 240}, Case{640, 400}, Case{960, 720}, Case{1600, 1200}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    YuvConverter converter(c.width, c.height);
    // Then a new picture under the same DAC, a few changed rows, a new DAC alone, no change,
    // and a new frame again: the rows and the colour table kept from a frame must still fit.
    for (int round = 0; round < 6; ++round) {
      if (round == 0 || round == 5) RandomFrame(&random, frame.get());
      if (round == 1)
        for (uint8_t& pixel : frame->page0) pixel = static_cast<uint8_t>(pixel * 7 + 1);
      if (round == 2)
        for (int row : {0, 1, 57, 199}) frame->page0[row * 320 + row] ^= 0x5a;
      if (round == 3) frame->dac[3 * 200 + 1] ^= 0x21;
      const uint8_t* out = converter.Convert(*frame);
      ASSERT_TRUE(std::vector<uint8_t>(out, out + converter.FrameBytes()) ==
                  ReferenceYuv(*frame, c.width, c.height))
          << "round " << round;
    }
  }
}

struct Result {
  int code;
  std::string err;
};

class CaptureVideoTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kCapture)) << "build the capture_app target first";
    LinkContent(dir_);
  }

  // Runs capture in the test directory; path goes before PATH (a stand-in ffmpeg).
  Result Capture(const std::string& args, const std::string& path = "") {
    std::string command = "cd '" + dir_.string() + "' && ";
    if (!path.empty()) command += "PATH='" + path + "':\"$PATH\" ";
    command += "'" + kCapture + "' --quiet " + args + " 2> err.txt";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(dir_ / "err.txt")};
  }

  std::string Probe(const std::string& entries, const std::string& name) {
    return CommandOutput("ffprobe -v error " + entries + " -of compact '" + (dir_ / name).string() +
                         "'");
  }

  TemporaryDirectory dir_{"capture_video"};
};

// The frames of one run in the way the single video stream sent them: video frame v at time v/fps
// shows the last recorded frame that ended at or before it; nothing after --until is recorded.
std::vector<uint8_t> SingleStream(int fps, int32_t until, int width, int height) {
  const WorkingDirectory content(CONTENT_DIR);
  platform::HeadlessOptions options;
  options.throwOnExit = true;
  options.keys.push_back({until, 27});
  auto previous = std::make_unique<FrameCopy>();
  std::memset(previous.get(), 0, sizeof(FrameCopy));
  std::vector<uint8_t> stream;
  int64_t next = 0;
  int32_t last = 0;
  bool stopped = false;
  auto emit = [&](int32_t showTime, bool inclusive) {
    while (next * 100 < int64_t{showTime} * fps ||
           (inclusive && next * 100 <= int64_t{showTime} * fps)) {
      const std::vector<uint8_t> yuv = ReferenceYuv(*previous, width, height);
      stream.insert(stream.end(), yuv.begin(), yuv.end());
      ++next;
    }
  };
  options.frameHook = [&](const platform::Frame& frame) {
    if (stopped) return;
    emit(frame.showTime, false);
    std::memcpy(previous->page0, frame.page0, platform::kScreenBytes);
    std::memcpy(previous->dac, frame.dac, 768);
    last = frame.showTime;
    stopped = frame.showTime >= until;
  };
  StartHeadlessTest(options);
  SetMusicEnabled(false);
  RunShowUntilItEnds();
  ResetProgramState();
  emit(last, true);
  return stream;
}

// The first piece (of pieceBytes each) in which two byte strings differ, a length counting as a
// difference; -1 when they are equal.
long FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                     size_t pieceBytes) {
  const auto [at, unused] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (at == a.end() && a.size() == b.size()) return -1;
  return static_cast<long>(static_cast<size_t>(at - a.begin()) / pieceBytes);
}

// A stand-in ffmpeg keeps each segment's raw frames and the raw audio, and joins the segments of
// the list in its order by plain concatenation, noting the audio's size beside it. Its file names
// come with the "file:" that keeps them from reading as protocols.
constexpr char kJoiningFfmpeg[] = R"(#!/bin/bash
args=("${@#file:}"); out=${args[-1]}; inputs=()
for ((i = 0; i < ${#args[@]}; i++)); do [ "${args[i]}" = -i ] && inputs+=("${args[i+1]}"); done
case " $* " in
  *" concat "*)
    : > "$out"
    sed -n "s/^file '\(.*\)'$/\1/p" "${inputs[0]}" | while read -r f; do
      cat "$(dirname "${inputs[0]}")/$f" >> "$out"
    done
    stat -c %s "${inputs[1]}" > audio-bytes.txt ;;
  *) cat > "$out" ;;
esac
)";

TEST_F(CaptureVideoTest, SegmentsJoinedInOrderAreTheSingleStreamsFrames) {
  const std::filesystem::path bin = dir_ / "bin";
  std::filesystem::create_directories(bin);
  WriteText(bin / "ffmpeg", kJoiningFfmpeg);
  std::filesystem::permissions(bin / "ffmpeg", std::filesystem::perms::owner_all);
  // 1201 video frames: two whole segments and part of a third.
  const std::vector<uint8_t> expected = SingleStream(240, 500, 320, 200);
  ASSERT_EQ(expected.size(), 1201u * 96000);
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    const Result result =
        Capture(std::string("/M --scale 1 --fps 240 --until 500 --video show.mp4 --jobs ") + jobs,
                bin.string());
    ASSERT_EQ(result.code, 0) << result.err;
    const std::vector<uint8_t> joined = ReadBytes(dir_ / "show.mp4");
    ASSERT_EQ(joined.size(), expected.size());
    EXPECT_EQ(FirstDifference(joined, expected, 96000), -1) << "the first video frame that differs";
    // The audio is exactly as long as the video: 1201 frames at 240 Hz of 44100 Hz 16-bit stereo.
    EXPECT_EQ(std::stol(ReadText(dir_ / "audio-bytes.txt")), 1201L * 44100 / 240 * 4);
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
  }
}

// The joined file plays without a seam: every frame, even timestamps, a key frame at each
// segment's start, and audio as long as the video.
TEST_F(CaptureVideoTest, JoinedFileHasEveryFrameWithEvenTimestamps) {
  const Result result = Capture("--scale 1 --fps 240 --until 500 --video show.mp4");
  ASSERT_EQ(result.code, 0) << result.err;
  std::istringstream packets(CommandOutput(
      "ffprobe -v error -select_streams v -show_entries packet=pts,flags -of csv=p=0 '" +
      (dir_ / "show.mp4").string() + "'"));
  std::vector<long> times;
  std::vector<size_t> keys;
  std::string line;
  while (std::getline(packets, line)) {
    if (line.find('K') != std::string::npos) keys.push_back(times.size());
    times.push_back(std::stol(line));
  }
  ASSERT_EQ(times.size(), 1201u);
  for (size_t start : {0u, 512u, 1024u})
    EXPECT_NE(std::find(keys.begin(), keys.end(), start), keys.end()) << start;
  std::sort(times.begin(), times.end());
  const long step = times[1] - times[0];
  for (size_t i = 0; i < times.size(); ++i) ASSERT_EQ(times[i], times[0] + long(i) * step) << i;
  const std::string streams = Probe("-show_entries stream=codec_type,duration", "show.mp4");
  const size_t video = streams.find("codec_type=video|duration="),
               audio = streams.find("codec_type=audio|duration=");
  ASSERT_NE(video, std::string::npos) << streams;
  ASSERT_NE(audio, std::string::npos) << streams;
  EXPECT_NEAR(std::stod(streams.substr(video + 26)), 1201.0 / 240, 1e-6);
  EXPECT_NEAR(std::stod(streams.substr(audio + 26)), 1201.0 / 240, 0.025);  // one AAC frame
}

// Two runs give the same bytes, with the song, whatever the number of encoders.
TEST_F(CaptureVideoTest, TwoRunsGiveTheSameFile) {
  struct Case {
    const char* name;
    const char* options;
  };
  for (const Case& c : {Case{"mp4", "--until 1000"}, Case{"mkv", "--scale 1 --until 700"},
                        Case{"webm", "--scale 1 --until 700"}}) {
    SCOPED_TRACE(c.name);
    const std::string options = c.options;
    const std::string a = std::string("a.") + c.name, b = std::string("b.") + c.name;
    ASSERT_EQ(Capture(options + " --jobs 1 --video " + a).code, 0);
    const Result result = Capture(options + " --video " + b);
    ASSERT_EQ(result.code, 0) << result.err;
    const std::vector<uint8_t> first = ReadBytes(dir_ / a);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(FirstDifference(first, ReadBytes(dir_ / b), 1), -1) << "the first byte that differs";
  }
}

TEST_F(CaptureVideoTest, ContainerFollowsTheFileName) {
  struct Case {
    const char* name;
    const char* format;
    const char* video;
    const char* audio;
  };
  for (const Case& c :
       {Case{"show.mkv", "matroska,webm", "h264", "aac"},
        Case{"show.webm", "matroska,webm", "vp9", "opus"},
        Case{"show.mov", "mov,mp4", "h264", "aac"}, Case{"SHOW.MP4", "mov,mp4", "h264", "aac"}}) {
    SCOPED_TRACE(c.name);
    const Result result = Capture(std::string("/M --scale 1 --until 200 --video ") + c.name);
    ASSERT_EQ(result.code, 0) << result.err;
    const std::string info =
        Probe("-show_entries stream=codec_name -show_entries format=format_name", c.name);
    EXPECT_NE(info.find(std::string("codec_name=") + c.video), std::string::npos) << info;
    EXPECT_NE(info.find(std::string("codec_name=") + c.audio), std::string::npos) << info;
    EXPECT_NE(info.find(std::string("format_name=") + c.format), std::string::npos) << info;
  }
}

TEST_F(CaptureVideoTest, ANameWithoutAKnownContainerIsRefused) {
  for (const char* name : {"show.avi", "show", "show.mp4.txt", ".mp4", "dir/"}) {
    SCOPED_TRACE(name);
    const Result result = Capture(std::string("/M --until 200 --video '") + name + "'");
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find(".mp4, .mkv, .webm or .mov"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / name));
  }
}

}  // namespace

namespace {

std::vector<std::string> TextLinesOf(const std::string& webVtt) {
  std::vector<std::string> lines;
  std::istringstream in(webVtt);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line != "WEBVTT" && line.find("-->") == std::string::npos)
      lines.push_back(line);
  return lines;
}

// The words of the first minute: lyric lines 1 to 12 (line 13 comes at 6169) and the three
// captions before 6000, each as a line of a cue; and the four chapters that begin in it.
TEST_F(CaptureVideoTest, VideoCarriesTheWordsAndChaptersOfItsMinute) {
  std::vector<std::string> expected;
  for (int line = 1; line <= 12; ++line) expected.emplace_back(kLyricLines[line]);
  const std::span<const Chapter> chapters = ShowChapters();
  for (size_t i = 1; i <= 3; ++i) expected.emplace_back(chapters[i].title);
  std::sort(expected.begin(), expected.end());
  struct Case {
    const char* name;
    const char* options;
    const char* codec;
  };
  for (const Case& c :
       {Case{"x.mp4", "", "mov_text"}, Case{"x.mkv", "--scale 1", "subrip"},
        Case{"x.webm", "--scale 1", "webvtt"}, Case{"x.mov", "--scale 1", "mov_text"}}) {
    SCOPED_TRACE(c.name);
    const Result result = Capture(std::string("/M --jobs 4 --until 6000 --subtitles x.vtt ") +
                                  c.options + " --video " + c.name);
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_NE(Probe("-show_entries stream=codec_name", c.name).find(c.codec), std::string::npos);
    // The track, read back as WebVTT, holds the same lines as --subtitles wrote.
    const std::vector<std::string> track = TextLinesOf(CommandOutput(
        "ffmpeg -nostdin -v error -i '" + (dir_ / c.name).string() + "' -map 0:s -f webvtt -"));
    std::vector<std::string> lines = TextLinesOf(ReadText(dir_ / "x.vtt"));
    EXPECT_EQ(track, lines);
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    EXPECT_EQ(lines, expected);
    const std::string probed = Probe("-show_chapters", c.name);
    for (size_t i = 0; i < chapters.size(); ++i) {
      const bool begins = chapters[i].showTime < 6000;
      EXPECT_EQ(probed.find("title=" + std::string(chapters[i].title)) != std::string::npos, begins)
          << chapters[i].title << " in " << probed;
    }
    char start[32];
    std::snprintf(start, sizeof start, "start_time=%.6f", chapters[3].showTime / 100.0);
    EXPECT_NE(probed.find(start), std::string::npos) << probed;
  }
}

}  // namespace
