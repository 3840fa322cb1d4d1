/*
 * Turns a recorded show into a video file with a tree of processes. VideoWriter::Open forks an
 * encoding process that waits on a pipe; Finish sends it the frame count, and Abandon closes the
 * pipe unsent. The encoding process forks one job for the audio and one per segment, and each job
 * feeds raw data to its own ffmpeg. A failed job reports through a shared pipe; after success the
 * parts are joined and renamed to the target. The answer to Finish is "ok" or a reason. Open has
 * to come first, as Finish refuses to work without it.
 */
#include "video.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "images.h"
#include "soundsystem/soundsystem.h"
#include "yuv.h"

// The rates an audio codec takes as they are; any other rate is resampled to fallbackRate.
struct AudioRates {
  // A shorter list is filled up with zeros, which match no real sample rate.
  int rates[13];
  int fallbackRate;
};

// Stands outside the anonymous namespace because video.h declares it. The extension is kept in
// lower case with its dot, since ContainerFor lowers only the letters of the file name.
struct VideoContainer {
  std::string_view extension;
  std::string_view muxer;       // ffmpeg's name for the container
  std::string_view videoCodec;  // ffmpeg's arguments, separated by spaces
  std::string_view audioCodec;
  const AudioRates* audioRates;
  bool fastStart;  // the index goes to the front, so that playback can start while loading
};

namespace {

// Every encoder has a fixed number of threads: the bytes that x264 and libvpx write depend on it.
constexpr char kH264[] =
    "-c:v libx264 -preset superfast -crf 18 -threads 2 -pix_fmt yuv420p -color_range tv "
    "-colorspace bt709 -color_primaries bt709 -color_trc bt709";
// With -b:v 0 the -crf value alone sets the quality; libvpx would otherwise treat the bit rate as
// a cap.
constexpr char kVp9[] =
    "-c:v libvpx-vp9 -deadline good -cpu-used 5 -crf 32 -b:v 0 -threads 2 -tile-columns 1 "
    "-row-mt 0 -pix_fmt yuv420p -color_range tv -colorspace bt709 -color_primaries bt709 "
    "-color_trc bt709";
constexpr char kAac[] = "-c:a aac -aac_coder fast -b:a 192k";
constexpr char kOpus[] = "-c:a libopus -b:a 160k";

constexpr AudioRates kAacRates = {
    {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350},
    44100};
// 44100 Hz is not among these, so a .webm with the default audio rate is resampled to 48000 Hz,
// while an .mp4 keeps 44100.
constexpr AudioRates kOpusRates = {{48000, 24000, 16000, 12000, 8000}, 48000};

// ContainerFor returns pointers into this table, which stay valid for the whole program and in the
// forked processes too.
constexpr VideoContainer kContainers[] = {
    {".mp4", "mp4", kH264, kAac, &kAacRates, true},
    {".mkv", "matroska", kH264, kAac, &kAacRates, false},
    {".webm", "webm", kVp9, kOpus, &kOpusRates, false},
    {".mov", "mov", kH264, kAac, &kAacRates, true},
};

// Linux writes up to 4096 bytes to a pipe in one piece, so reports of this size from several jobs
// cannot mix.
constexpr size_t kMessageLimit = 1000;  // one report from a job, written to a pipe at once

// Loops because write may take only part of the data. False means an error other than an
// interruption; a reader that is gone shows up here as EPIPE, provided that SIGPIPE is ignored.
bool WriteAll(int fd, const void* data, size_t bytes) {
  const auto* next = static_cast<const uint8_t*>(data);
  while (bytes > 0) {
    const ssize_t n = write(fd, next, bytes);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    next += n;
    bytes -= static_cast<size_t>(n);
  }
  return true;
}

// Everything until end of file, at most limit bytes.
std::string ReadAvailable(int fd, size_t limit) {
  std::string text;
  char buffer[4096];
  while (text.size() < limit) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // End of file, an error and an empty non-blocking pipe all end the loop. EncodeAndJoin relies
    // on the last, because it holds a write end of its report pipe itself and so would see no end
    // of file.
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

// Runs of spaces give no empty words. There is no quoting, so an argument in the codec strings
// cannot contain a space.
std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start < text.size()) {
    // At the last word find gives npos, which min turns into the end of the text.
    const size_t end = std::min(text.find(' ', start), text.size());
    if (end > start) words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

bool FindProgram(const char* name) {
  const char* path = std::getenv("PATH");
  std::string_view directories = path != nullptr ? path : "/usr/bin:/bin";
  while (true) {
    const size_t colon = directories.find(':');
    std::string directory(directories.substr(0, colon));
    // An empty entry in PATH, as in "/bin::/usr/bin", stands for the current directory.
    if (directory.empty()) directory = ".";
    if (access((directory + "/" + name).c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    directories.remove_prefix(colon + 1);
  }
}

// The temporary files beside the target: the joined file, which is renamed into place at the
// end, and the segments, the audio and the list of segments it is joined from.
struct VideoFiles {
  // For "out/show.mp4" the joined file is "out/.show.mp4.part". It lies in the target's own
  // directory so that the final rename stays within one file system.
  explicit VideoFiles(const std::string& path) {
    const std::filesystem::path target(path);
    joinedName = "." + target.filename().string() + ".part";
    directory = target.parent_path();
    joined = (directory / joinedName).string();
  }
  // Segment 7 of show.mp4 is ".show.mp4.part.007"; from 1000 on the number just grows wider.
  std::string SegmentName(int64_t segment) const {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%03lld", static_cast<long long>(segment));
    return joinedName + suffix;
  }
  std::string Segment(int64_t segment) const { return (directory / SegmentName(segment)).string(); }
  std::string Audio() const { return (directory / (joinedName + ".audio")).string(); }
  std::string List() const { return (directory / (joinedName + ".list")).string(); }
  // Files that were not made are passed over, since the results of remove are ignored. A failed
  // run can therefore give the full segment count. The joined file is left to the caller.
  void RemoveParts(int64_t segments) const {
    for (int64_t segment = 0; segment < segments; ++segment) std::remove(Segment(segment).c_str());
    std::remove(Audio().c_str());
    std::remove(List().c_str());
  }

  std::filesystem::path directory;
  std::string joinedName;
  std::string joined;
};

// One ffmpeg: its standard input is a pipe, its messages go to a file in memory.
struct Ffmpeg {
  pid_t pid = -1;
  int inputFd = -1;
  // Stays -1 if the file could not be made; ffmpeg then writes to the standard error it inherits.
  int messagesFd = -1;
};

// Returns once ffmpeg is running or has failed to start. The exec pipe tells which: a successful
// exec closes its write end, so the read finds end of file, while a failed one sends errno through
// it. On success the caller must end with FinishFfmpeg, which closes the descriptors and reaps the
// process.
bool StartFfmpeg(const std::vector<std::string>& arguments, Ffmpeg* ffmpeg, std::string* error) {
  int input[2], exec[2];
  if (pipe2(input, O_CLOEXEC) != 0) {
    *error = std::string("cannot make a pipe for ffmpeg: ") + std::strerror(errno);
    return false;
  }
  if (pipe2(exec, O_CLOEXEC) != 0) {
    *error = std::string("cannot make a pipe for ffmpeg: ") + std::strerror(errno);
    close(input[0]);
    close(input[1]);
    return false;
  }
  // A file, unlike a pipe, cannot fill up and block ffmpeg while this side is itself blocked
  // writing frames.
  const int messages = memfd_create("ffmpeg-messages", MFD_CLOEXEC);
  // execvp takes writable char pointers. They point into copies, which must stay unchanged until
  // the exec.
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // This setting survives exec, so ffmpeg gets SIGTERM when the process that started it dies.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The copies made by dup2 lack the close-on-exec flag: descriptors 0 and 2 stay open in ffmpeg
    // while the pipes' original descriptors close.
    dup2(input[0], 0);
    if (messages >= 0) dup2(messages, 2);
    execvp("ffmpeg", argv.data());
    const int code = errno;
    (void)!write(exec[1], &code, sizeof code);
    _exit(127);
  }
  // Both ends belong to the child now. With input[0] open here, a write after ffmpeg's death would
  // not fail; with exec[1] open, the read below would never see end of file.
  close(input[0]);
  close(exec[1]);
  int execError = 0;
  const bool execFailed = child > 0 && read(exec[0], &execError, sizeof execError) > 0;
  close(exec[0]);
  if (child < 0 || execFailed) {
    *error = std::string(child < 0 ? "cannot start ffmpeg: " : "cannot run ffmpeg: ") +
             std::strerror(child < 0 ? errno : execError);
    close(input[1]);
    if (messages >= 0) close(messages);
    if (child > 0) waitpid(child, nullptr, 0);
    return false;
  }
  // A larger pipe takes a whole frame at once, so the two sides wake each other less often.
  fcntl(input[1], F_SETPIPE_SZ, 1 << 20);
  ffmpeg->pid = child;
  ffmpeg->inputFd = input[1];
  ffmpeg->messagesFd = messages;
  return true;
}

// Ends ffmpeg's input and waits for it; false with the last line it wrote.
bool FinishFfmpeg(Ffmpeg* ffmpeg, std::string* error) {
  // End of file on its input is what makes ffmpeg complete the file, so the close must come before
  // the wait.
  if (ffmpeg->inputFd >= 0) close(ffmpeg->inputFd);
  ffmpeg->inputFd = -1;
  int status = 0;
  while (waitpid(ffmpeg->pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::string message;
  if (ffmpeg->messagesFd >= 0) {
    // ffmpeg wrote through a duplicate that shares this file offset, which therefore stands at the
    // end of the messages.
    lseek(ffmpeg->messagesFd, 0, SEEK_SET);
    message = ReadAvailable(ffmpeg->messagesFd, 65536);
    close(ffmpeg->messagesFd);
    ffmpeg->messagesFd = -1;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  const size_t lastLine = message.rfind('\n');
  if (lastLine != std::string::npos) message = message.substr(lastLine + 1);
  if (message.empty()) message = "ffmpeg ended early";
  *error = "ffmpeg failed: " + message;
  return false;
}

// The first word is argv[0]. Only errors are logged, so the messages file holds nothing else for
// FinishFfmpeg to pick its last line from.
std::vector<std::string> CommonArguments() {
  return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostats"};
}

// Nothing that varies from run to run goes into a file: no time stamps, no version strings.
void AddReproducible(std::vector<std::string>* arguments, const char* streamFlags) {
  // These are output options, so callers add them after the inputs and before the output path.
  // streamFlags names the option that takes the second "+bitexact", such as "-flags:v".
  arguments->insert(arguments->end(),
                    {"-map_metadata", "-1", "-fflags", "+bitexact", streamFlags, "+bitexact"});
}

// ffmpeg applies options to the next file named: those before "-i" describe the input, those after
// it the output. Raw video has no header, so the size, rate and pixel format given here must match
// what SegmentFeed writes.
std::vector<std::string> SegmentArguments(const VideoSettings& settings,
                                          const VideoContainer& container,
                                          const std::string& path) {
  std::vector<std::string> arguments = CommonArguments();
  const std::string size = std::to_string(settings.width) + "x" + std::to_string(settings.height);
  arguments.insert(arguments.end(), {"-f", "rawvideo", "-pix_fmt", "yuv420p", "-color_range", "tv",
                                     "-colorspace", "bt709", "-s", size, "-r",
                                     std::to_string(settings.fps), "-i", "pipe:0", "-map", "0:v"});
  for (std::string& word : SplitWords(container.videoCodec)) arguments.push_back(std::move(word));
  AddReproducible(&arguments, "-flags:v");
  arguments.insert(arguments.end(), {"-f", std::string(container.muxer), "-y", path});
  return arguments;
}

std::vector<std::string> AudioArguments(const AudioSource& audio, const VideoContainer& container,
                                        const std::string& path) {
  std::vector<std::string> arguments = CommonArguments();
  arguments.insert(arguments.end(),
                   {"-f", audio.bits == 8 ? "u8" : "s16le", "-ar", std::to_string(audio.rate),
                    "-ac", std::to_string(audio.channels), "-i", "pipe:0", "-map", "0:a"});
  for (std::string& word : SplitWords(container.audioCodec)) arguments.push_back(std::move(word));
  const AudioRates& rates = *container.audioRates;
  // Without an "-ar" after the input the codec gets the source rate unchanged.
  if (std::find(std::begin(rates.rates), std::end(rates.rates), audio.rate) ==
      std::end(rates.rates))
    arguments.insert(arguments.end(), {"-ar", std::to_string(rates.fallbackRate)});
  AddReproducible(&arguments, "-flags:a");
  arguments.insert(arguments.end(), {"-f", std::string(container.muxer), "-y", path});
  return arguments;
}

std::vector<std::string> JoinArguments(const VideoContainer& container, const VideoFiles& files) {
  std::vector<std::string> arguments = CommonArguments();
  // "-safe 0" is needed because the concat reader otherwise refuses names that begin with a dot,
  // as the segments' do. "-map" takes the picture from the list and the sound from the audio file.
  arguments.insert(arguments.end(),
                   {"-nostdin", "-f", "concat", "-safe", "0", "-i", files.List(), "-i",
                    files.Audio(), "-map", "0:v", "-map", "1:a", "-c", "copy"});
  AddReproducible(&arguments, "-flags");
  if (container.fastStart) arguments.insert(arguments.end(), {"-movflags", "+faststart"});
  arguments.insert(arguments.end(), {"-f", std::string(container.muxer), "-y", files.joined});
  return arguments;
}

// Microseconds from the video's start to frame n, rounded, so that the segments' durations add
// up to the frames' own times and the joined timestamps stay even.
int64_t FrameMicros(int64_t frame, int fps) { return (frame * 1000000 + fps / 2) / fps; }

// The list that ffmpeg's concat reader joins: each segment with its exact duration.
std::string SegmentList(const VideoFiles& files, int64_t frameCount, int fps) {
  std::string list = "ffconcat version 1.0\n";
  for (int64_t first = 0, segment = 0; first < frameCount; first += kSegmentFrames, ++segment) {
    // The last segment may be shorter: 1000 frames give 512 and 488.
    const int64_t end = std::min(first + kSegmentFrames, frameCount);
    // The name goes in without its directory, because concat resolves relative names against the
    // place of the list itself.
    std::string name = files.SegmentName(segment);
    std::string quoted;
    // A quote cannot be escaped inside single quotes, so it closes them, adds an escaped quote and
    // opens them again: it's becomes it'\''s.
    for (char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    // The difference of two rounded times, not a rounded length. At 60 fps the boundaries 0, 512,
    // 1024 and 1536 lie at 0, 8533333, 17066667 and 25600000, so the durations are 8.533333,
    // 8.533334 and 8.533333 and add up to exactly 25.6 seconds.
    const int64_t micros = FrameMicros(end, fps) - FrameMicros(first, fps);
    char duration[64];
    std::snprintf(duration, sizeof duration, "duration %lld.%06lld\n",
                  static_cast<long long>(micros / 1000000),
                  static_cast<long long>(micros % 1000000));
    list += "file '" + quoted + "'\n" + duration;
  }
  return list;
}

// The video frames of one segment, from one run of the show: each video frame shows the last
// recorded frame that ended at or before its time, black before the first.
class SegmentFeed {
 public:
  SegmentFeed(const VideoSettings& settings, int64_t firstFrame, int64_t endFrame, int fd)
      : fps(settings.fps),
        until(settings.until),
        first(firstFrame),
        end(endFrame),
        outputFd(fd),
        converter(settings.width, settings.height),
        previous(std::make_unique<FrameCopy>()) {
    // A zeroed page with a zeroed palette is the black picture shown before the first recorded
    // frame.
    std::memset(previous.get(), 0, sizeof(FrameCopy));
  }

  void OnFrame(const platform::Frame& frame) {
    if (stopped) return;
    // Comes before the copy: showTime is when this frame ended, so video frames due earlier still
    // show the previous one. A video frame due at exactly this time is left for the new picture.
    Emit(frame.showTime, false);
    std::memcpy(previous->page0, frame.page0, platform::kScreenBytes);
    std::memcpy(previous->dac, frame.dac, 768);
    // Marks the converted picture as stale. Emit converts again only when a video frame of this
    // segment needs it, so the part of the run before the segment costs no conversion.
    yuv = nullptr;
    lastShowTime = frame.showTime;
    // The show's own run records nothing after --until; the frames due up to it are the last.
    if (until >= 0 && frame.showTime >= until) OnShowEnd();
  }

  // Adds the video frame due at exactly the last show time, which VideoFrameCount counts as well.
  // The stopped flag makes a second call harmless, as when OnFrame has already ended the feed at
  // until.
  void OnShowEnd() {
    if (!stopped) Emit(lastShowTime, true);
    stopped = true;
  }

  // A failed write also counts as complete, so that the run ends at once instead of playing on for
  // nobody.
  bool Complete() const { return next >= end || broken; }
  bool Broken() const { return broken; }
  // Counts from the start of the video, not of the segment, so a full segment ends with this equal
  // to its end frame.
  int64_t Emitted() const { return next; }

 private:
  // Show time is in hundredths of a second, and comparing next * 100 with showTime * fps avoids
  // fractions. At 60 fps and show time 5 the limit is 300: frames 0, 1 and 2 are emitted, and
  // frame 3, due at exactly that time, only if inclusive.
  void Emit(int32_t showTime, bool inclusive) {
    const int64_t limit = int64_t{showTime} * fps;
    while (next < end && !broken && (next * 100 < limit || (inclusive && next * 100 <= limit))) {
      // Frames before the segment are counted but not written.
      if (next >= first) {
        if (yuv == nullptr) yuv = converter.Convert(*previous);
        if (!WriteAll(outputFd, yuv, converter.FrameBytes())) broken = true;
      }
      ++next;
    }
  }

  const int fps;
  const int32_t until;
  const int64_t first, end;
  const int outputFd;
  YuvConverter converter;
  std::unique_ptr<FrameCopy> previous;
  const uint8_t* yuv = nullptr;  // previous as YUV, once converted
  int64_t next = 0;
  int32_t lastShowTime = 0;
  bool stopped = false;
  bool broken = false;
};

// Ends a job: its report, if it failed, goes to the pipe that the encoding process reads.
[[noreturn]] void EndJob(int reportFd, bool ok, std::string message) {
  if (!ok) {
    // Leaves room for the newline, so the report stays within kMessageLimit.
    if (message.size() > kMessageLimit - 1) message.resize(kMessageLimit - 1);
    message += '\n';  // several jobs may fail at once: the first line is the first report
    WriteAll(reportFd, message.data(), message.size());
  }
  // _exit skips the exit handlers and stdio buffers that this forked copy inherited from capture.
  _exit(ok ? 0 : 1);
}

// A failure that ffmpeg reports itself takes precedence over a broken pipe, and that over a wrong
// frame count. The count differs if this run of the show ended earlier than the run it was taken
// from.
[[noreturn]] void EndSegment(int reportFd, const SegmentFeed& feed, int64_t endFrame,
                             Ffmpeg* ffmpeg) {
  std::string error;
  const bool encoded = FinishFfmpeg(ffmpeg, &error);
  if (encoded && feed.Broken()) error = "ffmpeg stopped reading";
  if (encoded && !feed.Broken() && feed.Emitted() != endFrame)
    error = "a run of the show gave " + std::to_string(feed.Emitted()) + " video frames, not " +
            std::to_string(endFrame);
  EndJob(reportFd, error.empty(), error);
}

// A process of its own: runs the show and encodes video frames [first, end).
[[noreturn]] void EncodeSegment(const VideoSettings& settings, const VideoContainer& container,
                                const ShowRun& runShow, const VideoFiles& files, int64_t segment,
                                int64_t frameCount, int reportFd) {
  const int64_t first = segment * kSegmentFrames;
  const int64_t end = std::min(first + kSegmentFrames, frameCount);
  Ffmpeg ffmpeg;
  std::string error;
  if (!StartFfmpeg(SegmentArguments(settings, container, files.Segment(segment)), &ffmpeg, &error))
    EndJob(reportFd, false, error);
  SegmentFeed feed(settings, first, end, ffmpeg.inputFd);
  // The run stops once the segment is complete: nothing after it is needed.
  runShow([&](const platform::Frame& frame) {
    feed.OnFrame(frame);
    // EndSegment does not return, so the process exits from inside the hook and the rest of the
    // show is dropped.
    if (feed.Complete()) EndSegment(reportFd, feed, end, &ffmpeg);
  });
  // Reached only if the show ends before the segment is complete, for instance when the final
  // video frame falls at exactly the last show time.
  feed.OnShowEnd();
  EndSegment(reportFd, feed, end, &ffmpeg);
}

// A process of its own: the song from its start, then silence, exactly as long as the video.
[[noreturn]] void EncodeAudio(const VideoSettings& settings, const VideoContainer& container,
                              const VideoFiles& files, int64_t frameCount, int reportFd) {
  const AudioSource& audio = settings.audio;
  Ffmpeg ffmpeg;
  std::string error;
  if (!StartFfmpeg(AudioArguments(audio, container, files.Audio()), &ffmpeg, &error))
    EndJob(reportFd, false, error);
  OfflineRender* render = nullptr;
  if (!audio.modulePath.empty()) {
    render =
        OpenOfflineRender(audio.modulePath.c_str(), audio.rate, audio.channels, audio.bits, &error);
    if (render == nullptr) EndJob(reportFd, false, "cannot render the song: " + error);
  }
  const int64_t sampleBytes = int64_t{audio.channels} * (audio.bits / 8);
  // The division comes before sampleBytes so that the total is a whole number of samples for every
  // channel. 100 frames at 60 fps and 44100 Hz are 73500 samples, or 294000 bytes in 16-bit
  // stereo.
  const int64_t totalBytes = frameCount * audio.rate / settings.fps * sampleBytes;
  // Unsigned 8-bit samples are centred on 0x80, signed 16-bit ones on 0.
  const uint8_t silence = audio.bits == 8 ? 0x80 : 0;
  std::vector<uint8_t> buffer(65536);
  bool broken = false;
  for (int64_t written = 0; written < totalBytes && !broken;) {
    const size_t want = static_cast<size_t>(
        std::min<int64_t>(static_cast<int64_t>(buffer.size()), totalBytes - written));
    // Whatever the renderer does not fill becomes silence, so the end of the song and an empty
    // modulePath take the same path.
    const size_t got = render != nullptr ? RenderOffline(render, buffer.data(), want) : 0;
    if (got < want) std::memset(buffer.data() + got, silence, want - got);
    broken = !WriteAll(ffmpeg.inputFd, buffer.data(), want);
    written += static_cast<int64_t>(want);
  }
  if (render != nullptr) CloseOfflineRender(render);
  const bool encoded = FinishFfmpeg(&ffmpeg, &error);
  if (encoded && broken) error = "ffmpeg stopped reading";
  EndJob(reportFd, error.empty(), error);
}

// Reaps every child, the orphaned ffmpegs of stopped jobs included.
void ReapAll() {
  while (true) {
    const pid_t pid = waitpid(-1, nullptr, 0);
    if (pid < 0 && errno == EINTR) continue;
    // With no children left waitpid fails, which ends the loop. Orphans show up here because
    // RunEncoding made this process a subreaper.
    if (pid < 0) return;
  }
}

// The running count appears only on a terminal; the closing line is also written to a redirected
// standard error. A quiet run prints neither.
class EncodingProgress {
 public:
  EncodingProgress(bool quietRun, int64_t segmentCount)
      : quiet(quietRun), segments(segmentCount), terminal(isatty(2) != 0) {
    Show();
  }
  void SegmentDone() {
    ++done;
    Show();
  }
  void Finish(int64_t frames) {
    if (quiet) return;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (terminal) std::fprintf(stderr, "\r%78s\r", "");
    std::fprintf(stderr, "capture: %lld video frames in %lld segments in %.1f s\n",
                 static_cast<long long>(frames), static_cast<long long>(segments), elapsed);
  }

 private:
  void Show() const {
    if (quiet || !terminal) return;
    std::fprintf(stderr, "\rcapture: encoding the video, %lld of %lld segments done ",
                 static_cast<long long>(done), static_cast<long long>(segments));
  }

  bool quiet;
  int64_t segments;
  bool terminal;
  int64_t done = 0;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

// Encodes the audio and the segments, at most settings.jobs at once, then joins them.
bool EncodeAndJoin(const VideoSettings& settings, const ShowRun& runShow, int64_t frameCount,
                   std::string* error) {
  // Not null, because Open refuses such a path before it forks.
  const VideoContainer& container = *ContainerFor(settings.path);
  const VideoFiles files(settings.path);
  // Rounded up: 1000 frames need (1000 + 511) / 512 = 2 segments.
  const int64_t segments = (frameCount + kSegmentFrames - 1) / kSegmentFrames;
  int reports[2];
  // Non-blocking, because a job that was killed leaves no report and a blocking read would then
  // wait forever.
  if (pipe2(reports, O_CLOEXEC | O_NONBLOCK) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  EncodingProgress progress(settings.quiet, segments);
  std::map<pid_t, int64_t> running;  // job -1 is the audio
  int64_t nextJob = -1;
  const size_t jobs = static_cast<size_t>(std::max(1, settings.jobs));
  bool failed = false;
  while (true) {
    // The audio job takes one of the places too. After a failure nothing new starts, and the loop
    // goes on only to collect the running jobs.
    while (!failed && running.size() < jobs && nextJob < segments) {
      const pid_t pid = fork();
      if (pid == 0) {
        close(reports[0]);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Neither call returns, so the child does not reach the parent's code below.
        if (nextJob < 0) EncodeAudio(settings, container, files, frameCount, reports[1]);
        EncodeSegment(settings, container, runShow, files, nextJob, frameCount, reports[1]);
      }
      if (pid < 0) {
        *error = std::string("cannot start an encoder: ") + std::strerror(errno);
        failed = true;
        break;
      }
      running[pid] = nextJob++;
    }
    if (running.empty()) break;
    int status = 0;
    const pid_t pid = waitpid(-1, &status, 0);
    if (pid < 0 && errno == EINTR) continue;
    if (pid < 0) break;
    const auto job = running.find(pid);
    if (job == running.end()) continue;  // an ffmpeg whose job was stopped
    const bool audioJob = job->second < 0;
    // Removed before any kill below, so no signal goes to a process number that was already
    // reaped.
    running.erase(job);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      if (!audioJob) progress.SegmentDone();
      continue;
    }
    // Later failures are mostly the jobs terminated below; the first reason is kept.
    if (failed) continue;
    failed = true;
    *error = ReadAvailable(reports[0], kMessageLimit);
    error->resize(std::min(error->size(), error->find('\n')));
    if (error->empty()) error->assign("an encoder stopped unexpectedly");
    // Only the jobs are signalled; each one's ffmpeg is terminated by its parent-death signal.
    for (const auto& other : running) kill(other.first, SIGTERM);
  }
  close(reports[0]);
  close(reports[1]);
  if (failed) {
    // Waiting comes first, since an ffmpeg still running could create its file after the removal.
    ReapAll();
    files.RemoveParts(segments);
    return false;
  }
  FILE* list = std::fopen(files.List().c_str(), "w");
  const std::string text = SegmentList(files, frameCount, settings.fps);
  const bool listWritten = list != nullptr && std::fputs(text.c_str(), list) >= 0;
  // fclose also runs after a failed fputs, so the file is closed either way. Its result matters
  // because buffered text may reach the disk only then.
  if (list == nullptr || std::fclose(list) != 0 || !listWritten) {
    *error = "cannot write " + files.List() + ": " + std::strerror(errno);
    files.RemoveParts(segments);
    return false;
  }
  Ffmpeg join;
  bool joined = StartFfmpeg(JoinArguments(container, files), &join, error);
  if (joined) joined = FinishFfmpeg(&join, error);
  files.RemoveParts(segments);
  if (!joined) {
    std::remove(files.joined.c_str());
    return false;
  }
  // The rename replaces an older file of that name in one step, so a half-written video does not
  // appear under it.
  if (std::rename(files.joined.c_str(), settings.path.c_str()) != 0) {
    *error = "cannot rename " + files.joined + " to " + settings.path + ": " + std::strerror(errno);
    std::remove(files.joined.c_str());
    return false;
  }
  progress.Finish(frameCount);
  return true;
}

// The process forked before the show runs: it waits for the frame count, encodes, and answers
// "ok" or the reason of the failure. Without a frame count (the show failed) it does nothing.
[[noreturn]] void RunEncoding(int commandFd, int resultFd, const VideoSettings& settings,
                              const ShowRun& runShow) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  prctl(PR_SET_CHILD_SUBREAPER, 1);  // so that no ffmpeg outlives a stopped job unreaped
  std::signal(SIGPIPE, SIG_IGN);     // a vanished ffmpeg shows as a failed write
  int64_t frameCount = 0;
  size_t got = 0;
  while (got < sizeof frameCount) {
    const ssize_t n =
        read(commandFd, reinterpret_cast<char*>(&frameCount) + got, sizeof frameCount - got);
    if (n < 0 && errno == EINTR) continue;
    // End of file before a whole count means that Abandon closed the pipe or that capture died.
    if (n <= 0) _exit(0);
    got += static_cast<size_t>(n);
  }
  std::string error;
  const bool ok = frameCount > 0 && EncodeAndJoin(settings, runShow, frameCount, &error);
  const std::string result = ok ? "ok" : error.empty() ? "no video frames" : error;
  WriteAll(resultFd, result.data(), result.size());
  _exit(ok ? 0 : 1);
}

}  // namespace

const VideoContainer* ContainerFor(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  for (const VideoContainer& container : kContainers) {
    const std::string_view extension = container.extension;
    // Something must stand before the extension: a file named just ".mp4" is refused, while
    // "SHOW.MP4" is taken.
    if (name.size() <= extension.size()) continue;
    const std::string_view tail = std::string_view(name).substr(name.size() - extension.size());
    if (std::equal(tail.begin(), tail.end(), extension.begin(),
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
      return &container;
  }
  return nullptr;
}

// Written by hand, so a new row in kContainers needs its extension added here.
const char* ContainerNames() { return ".mp4, .mkv, .webm or .mov"; }

// A negative time means that nothing was recorded. Show time 250 at 60 fps gives 15000 / 100 + 1 =
// 151 frames, the 1 being the frame at time 0.
int64_t VideoFrameCount(int32_t lastShowTime, int fps) {
  return lastShowTime < 0 ? 0 : int64_t{lastShowTime} * fps / 100 + 1;
}

bool VideoWriter::Open(const VideoSettings& settings, ShowRun runShow, std::string* error) {
  if (ContainerFor(settings.path) == nullptr) {
    *error = "cannot write a video named " + settings.path + ": the name must end in " +
             ContainerNames();
    return false;
  }
  if (!FindProgram("ffmpeg")) {
    *error = std::string("cannot run ffmpeg: ") + std::strerror(ENOENT);
    return false;
  }
  int command[2], result[2];
  if (pipe2(command, O_CLOEXEC) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  if (pipe2(result, O_CLOEXEC) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    close(command[0]);
    close(command[1]);
    return false;
  }
  // Text still buffered at the fork would exist in both processes and could be written twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // With its own copy of the write end open, the child would never see end of file when capture
    // closes the pipe.
    close(command[1]);
    close(result[0]);
    RunEncoding(command[0], result[1], settings, runShow);
  }
  // result[1] must close here as well, or the read in Finish would not end.
  close(command[0]);
  close(result[1]);
  if (child < 0) {
    *error = std::string("cannot start the video's encoders: ") + std::strerror(errno);
    close(command[1]);
    close(result[0]);
    return false;
  }
  // A write to the encoding process after it died must fail, not end capture.
  std::signal(SIGPIPE, SIG_IGN);
  commandFd = command[1];
  resultFd = result[0];
  encoderPid = child;
  return true;
}

bool VideoWriter::Finish(int64_t frameCount, std::string* error) {
  if (encoderPid < 0) {
    *error = "the video was not started";
    return false;
  }
  // The result is not checked: if the encoding process has died, the empty answer and its exit
  // status show it below.
  WriteAll(commandFd, &frameCount, sizeof frameCount);
  close(commandFd);
  commandFd = -1;
  // Blocks until the write end is closed, which is when the encoding has ended.
  std::string result = ReadAvailable(resultFd, 65536);
  close(resultFd);
  resultFd = -1;
  int status = 0;
  while (waitpid(encoderPid, &status, 0) < 0 && errno == EINTR) {
  }
  // Makes the Abandon in the destructor do nothing.
  encoderPid = -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && result == "ok") return true;
  if (result.empty()) result = "the video's encoders stopped unexpectedly";
  *error = result;
  return false;
}

// Does nothing if Open did not succeed or the video is already finished.
void VideoWriter::Abandon() {
  if (encoderPid < 0) return;
  close(commandFd);  // unsent: the encoding process ends without starting anything
  commandFd = -1;
  close(resultFd);
  resultFd = -1;
  while (waitpid(encoderPid, nullptr, 0) < 0 && errno == EINTR) {
  }
  encoderPid = -1;
}
