/*
 * Builds the command lines for ffmpeg's runs, and the segment list that the join reads.
 * ContainerFor picks a row of kContainers by file name, and the builders take codecs, rates and
 * flags from that row. Segments and audio are encoded from raw data on standard input; the join
 * then copies those streams unchanged, so one video needs the same row throughout. Each builder
 * appends in command-line order: inputs, codec settings, output name.
 */
#include "capture/ffmpeg.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string_view>

// The rates an audio codec takes as they are; any other rate is resampled to fallbackRate.
struct AudioRates {
  int rates[13];
  int fallbackRate;
};

struct VideoContainer {
  std::string_view extension;
  std::string_view muxer;       // ffmpeg's name for the container
  std::string_view videoCodec;  // ffmpeg's arguments, separated by spaces
  std::string_view audioCodec;
  std::string_view subtitleCodec;  // a text codec the container takes
  const AudioRates* audioRates;
  bool fastStart;  // the index goes to the front, so that playback can start while loading
};

namespace {

// Every encoder has a fixed number of threads: the bytes that x264 and libvpx write depend on it.
constexpr char kH264[] =
    "-c:v libx264 -preset superfast -crf 18 -threads 2 -pix_fmt yuv420p -color_range tv "
    "-colorspace bt709 -color_primaries bt709 -color_trc bt709";
// With -b:v 0 the -crf value alone sets the quality; any other bit rate would act as a cap on it.
constexpr char kVp9[] =
    "-c:v libvpx-vp9 -deadline good -cpu-used 5 -crf 32 -b:v 0 -threads 2 -tile-columns 1 "
    "-row-mt 0 -pix_fmt yuv420p -color_range tv -colorspace bt709 -color_primaries bt709 "
    "-color_trc bt709";
constexpr char kAac[] = "-c:a aac -aac_coder fast -b:a 192k";
constexpr char kOpus[] = "-c:a libopus -b:a 160k";

constexpr AudioRates kAacRates = {
    {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350},
    44100};
// 44100 is not in this list, so a source at AudioSource's default rate is resampled to 48000 for
// .webm.
constexpr AudioRates kOpusRates = {{48000, 24000, 16000, 12000, 8000}, 48000};

// Extensions stand in lower case, because ContainerFor lowers only the file name's letters before
// it compares.
constexpr VideoContainer kContainers[] = {
    {".mp4", "mp4", kH264, kAac, "mov_text", &kAacRates, true},
    {".mkv", "matroska", kH264, kAac, "subrip", &kAacRates, false},
    {".webm", "webm", kVp9, kOpus, "webvtt", &kOpusRates, false},
    {".mov", "mov", kH264, kAac, "mov_text", &kAacRates, true},
};

// Repeated spaces give no empty words. There is no quoting, so a setting that itself holds a space
// cannot be written in the codec strings.
std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find(' ', start), text.size());
    if (end > start) words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

void AddWords(std::vector<std::string>* arguments, std::string_view words) {
  for (std::string& word : SplitWords(words)) arguments->push_back(std::move(word));
}

// Standard input carries the raw frames or samples for pipe:0, and -nostdin keeps ffmpeg from
// reading it as keyboard commands.
std::vector<std::string> CommonArguments() {
  return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostats", "-nostdin"};
}

// Nothing that varies from run to run goes into a file: no time stamps, no version strings. The
// metadata comes from the input metadataInput, or none ("-1").
void AddReproducible(std::vector<std::string>* arguments, const char* streamFlags,
                     const char* metadataInput = "-1") {
  arguments->insert(arguments->end(), {"-map_metadata", metadataInput, "-fflags", "+bitexact",
                                       streamFlags, "+bitexact"});
}

// Must be the last step: ffmpeg applies options to the next file named, so anything added after
// the path would miss this output. With -y an existing file is replaced.
void AddOutput(std::vector<std::string>* arguments, const VideoContainer& container,
               const std::string& path) {
  arguments->insert(arguments->end(),
                    {"-f", std::string(container.muxer), "-y", FfmpegFileName(path)});
}

// Microseconds from the video's start to frame n, rounded, so that the segments' durations add
// up to the frames' own times and the joined timestamps stay even.
int64_t FrameMicros(int64_t frame, int fps) { return (frame * 1000000 + fps / 2) / fps; }

}  // namespace

const VideoContainer* ContainerFor(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  for (const VideoContainer& container : kContainers) {
    const std::string_view extension = container.extension;
    if (name.size() <= extension.size()) continue;
    const std::string_view tail = std::string_view(name).substr(name.size() - extension.size());
    if (std::equal(tail.begin(), tail.end(), extension.begin(),
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
      return &container;
  }
  return nullptr;
}

const char* ContainerNames() { return ".mp4, .mkv, .webm or .mov"; }

std::string FfmpegFileName(const std::string& path) { return "file:" + path; }

// Show times are hundredths of a second: 250 at 60 fps gives 250 * 60 / 100 + 1 = 151 frames,
// numbered 0 to 150. A negative time means no frames at all.
int64_t VideoFrameCount(int32_t lastShowTime, int fps) {
  return lastShowTime < 0 ? 0 : int64_t{lastShowTime} * fps / 100 + 1;
}

// The options before -i describe the bytes that arrive, already yuv420p in BT.709 video range, so
// the caller must write frames of exactly this size: 960x720 takes 1036800 bytes each.
std::vector<std::string> SegmentArguments(const SegmentFormat& format,
                                          const VideoContainer& container,
                                          const std::string& path) {
  std::vector<std::string> arguments = CommonArguments();
  const std::string size = std::to_string(format.width) + "x" + std::to_string(format.height);
  arguments.insert(arguments.end(), {"-f", "rawvideo", "-pix_fmt", "yuv420p", "-color_range", "tv",
                                     "-colorspace", "bt709", "-s", size, "-r",
                                     std::to_string(format.fps), "-i", "pipe:0", "-map", "0:v"});
  AddWords(&arguments, container.videoCodec);
  AddReproducible(&arguments, "-flags:v");
  AddOutput(&arguments, container, path);
  return arguments;
}

// 8-bit samples are read as unsigned, any other depth as signed 16-bit little-endian. modulePath
// plays no part here, as the samples come through the pipe.
std::vector<std::string> AudioArguments(const AudioSource& audio, const VideoContainer& container,
                                        const std::string& path) {
  std::vector<std::string> arguments = CommonArguments();
  arguments.insert(arguments.end(),
                   {"-f", audio.bits == 8 ? "u8" : "s16le", "-ar", std::to_string(audio.rate),
                    "-ac", std::to_string(audio.channels), "-i", "pipe:0", "-map", "0:a"});
  AddWords(&arguments, container.audioCodec);
  const AudioRates& rates = *container.audioRates;
  // The -ar before -i states the rate of the input; a second one after it asks for resampling.
  // 22050 passes unchanged to AAC but becomes 48000 for Opus.
  if (std::find(std::begin(rates.rates), std::end(rates.rates), audio.rate) ==
      std::end(rates.rates))
    arguments.insert(arguments.end(), {"-ar", std::to_string(rates.fallbackRate)});
  AddReproducible(&arguments, "-flags:a");
  AddOutput(&arguments, container, path);
  return arguments;
}

// The -map numbers count the -i inputs in order: 0 segments, 1 audio, 2 subtitles, 3 chapters. An
// input added between them shifts those numbers, including the "3" given to AddReproducible. -safe
// 0 admits file names that the concat reader would otherwise refuse.
std::vector<std::string> JoinArguments(const VideoContainer& container, const JoinInputs& inputs,
                                       const std::string& path) {
  std::vector<std::string> arguments = CommonArguments();
  arguments.insert(arguments.end(), {"-f",
                                     "concat",
                                     "-safe",
                                     "0",
                                     "-i",
                                     FfmpegFileName(inputs.segmentList),
                                     "-i",
                                     FfmpegFileName(inputs.audio),
                                     "-f",
                                     "webvtt",
                                     "-i",
                                     FfmpegFileName(inputs.subtitles),
                                     "-f",
                                     "ffmetadata",
                                     "-i",
                                     FfmpegFileName(inputs.chapters),
                                     "-map",
                                     "0:v",
                                     "-map",
                                     "1:a",
                                     "-map",
                                     "2:s",
                                     "-map_chapters",
                                     "3",
                                     "-c:v",
                                     "copy",
                                     "-c:a",
                                     "copy",
                                     "-c:s",
                                     std::string(container.subtitleCodec)});
  // The metadata file has no tags of its own: the chapters keep their titles, nothing else comes
  // in.
  AddReproducible(&arguments, "-flags", "3");
  if (container.fastStart) arguments.insert(arguments.end(), {"-movflags", "+faststart"});
  AddOutput(&arguments, container, path);
  return arguments;
}

// At 60 fps with 100 frames a segment and 250 in all, the ends fall at 1666667, 3333333 and
// 4166667 microseconds, so the durations are 1.666667, 1.666666 and 0.833334, which add up
// exactly. Rounding each length by itself would let the error grow.
std::string SegmentList(const std::vector<std::string>& segmentNames, int64_t segmentFrames,
                        int64_t frameCount, int fps) {
  std::string list = "ffconcat version 1.0\n";
  int64_t first = 0;
  for (const std::string& name : segmentNames) {
    const int64_t end = std::min(first + segmentFrames, frameCount);
    std::string quoted;
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds \' and opens
    // it again: it's becomes 'it'\''s'.
    for (char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    const int64_t micros = FrameMicros(end, fps) - FrameMicros(first, fps);
    char duration[64];
    std::snprintf(duration, sizeof duration, "duration %lld.%06lld\n",
                  static_cast<long long>(micros / 1000000),
                  static_cast<long long>(micros % 1000000));
    list += "file '" + quoted + "'\n" + duration;
    first = end;
  }
  return list;
}
