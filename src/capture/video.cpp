/*
 * Encodes a run of the show to video with ffmpeg, in parallel segments that are joined at the end.
 * VideoWriter::Open starts an encoding process that waits on a pipe for the frame count, which
 * Finish sends once the run is over. That process starts one job for the audio and one per
 * segment; a segment job replays the show from its start and feeds its share of frames to its own
 * ffmpeg. Result lines come back over a second pipe, and Finish renames the joined file to the
 * target or removes the temporary files.
 */
#include "capture/video.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "capture/images.h"
#include "capture/messages.h"
#include "capture/output_file.h"
#include "capture/yuv.h"
#include "platform/platform.h"
#include "soundsystem/soundsystem.h"

namespace {

constexpr size_t kMessageLimit = 1000;  // one report from a job, written to a pipe at once
constexpr int kPollMillis = 50;         // how often a wait looks at the quit flag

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
    std::memset(previous.get(), 0, sizeof(FrameCopy));
  }

  void OnFrame(const platform::Frame& frame) {
    if (stopped) return;
    // Frames due before this one show the previous picture, so they must go out before it is
    // overwritten.
    Emit(frame.showTime, false);
    std::memcpy(previous->page0, frame.page0, platform::kScreenBytes);
    std::memcpy(previous->dac, frame.dac, 768);
    // The converted picture belongs to the old frame; Emit converts again when a video frame needs
    // the new one.
    yuv = nullptr;
    lastShowTime = frame.showTime;
    // The show's own run records nothing after --until; the frames due up to it are the last.
    if (until >= 0 && frame.showTime >= until) OnShowEnd();
  }

  void OnShowEnd() {
    if (!stopped) Emit(lastShowTime, true);
    stopped = true;
  }

  // A broken pipe counts as complete too, so that the job stops running the show when nobody
  // reads.
  bool Complete() const { return next >= end || broken; }
  bool Broken() const { return broken; }
  int64_t Emitted() const { return next; }

 private:
  void Emit(int32_t showTime, bool inclusive) {
    // Video frame n is due at n * 100 / fps hundredths; multiplying both sides by fps avoids
    // rounding. At 30 fps and showTime 10 the limit is 300, so frames 0 to 2 go out, and frame 3,
    // due at exactly 10, waits unless inclusive is set. 64 bits keep the product from overflowing.
    const int64_t limit = int64_t{showTime} * fps;
    while (next < end && !broken && (next * 100 < limit || (inclusive && next * 100 <= limit))) {
      // Frames before the segment are counted but neither converted nor written, as the run starts
      // at the beginning of the show for every segment.
      if (next >= first) {
        // Converted once per recorded frame, however many video frames repeat it.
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

// What a job hands back: its exit code, and on failure one report line to the encoding process.
int EndJob(int reportFd, const std::string& failure) {
  if (failure.empty()) return 0;
  // Leaves room for the line end. At most 1000 bytes is below Linux's limit for atomic pipe
  // writes, so lines from different jobs do not mix.
  std::string message = failure.substr(0, kMessageLimit - 1);
  message += '\n';  // several jobs may fail at once: the first line is the first report
  WriteAll(reportFd, message.data(), message.size());
  return 1;
}

std::string EndSegment(const SegmentFeed& feed, int64_t endFrame, ChildProcess* ffmpeg) {
  std::string error;
  // Comes first because ffmpeg's own exit says more than the broken pipe that follows from it.
  if (!WaitFor(ffmpeg, &error)) return "ffmpeg failed: " + error;
  if (feed.Broken()) return "ffmpeg stopped reading";
  // A replay that ends early would leave the segment short and shift all that follows it in the
  // joined video. Emitted counts from the start of the show, hence the comparison with endFrame
  // and not with the segment's length.
  if (feed.Emitted() != endFrame)
    return "a run of the show gave " + std::to_string(feed.Emitted()) + " video frames, not " +
           std::to_string(endFrame);
  return {};
}

// A job: runs the show and encodes video frames [first, end) of one segment.
int EncodeSegment(const VideoSettings& settings, const VideoContainer& container,
                  const ShowRun& runShow, const VideoFiles& files, int64_t segment,
                  int64_t frameCount, int reportFd) {
  const int64_t first = segment * kSegmentFrames;
  // The last segment may be shorter: with 300 frames to a segment and 700 in all, segment 2 would
  // cover 600 to 700.
  const int64_t end = std::min(first + kSegmentFrames, frameCount);
  ChildProcess ffmpeg;
  std::string error;
  const SegmentFormat format{settings.width, settings.height, settings.fps};
  if (!StartProgram(SegmentArguments(format, container, files.Segment(segment)), &ffmpeg, &error))
    return EndJob(reportFd, error);
  SegmentFeed feed(settings, first, end, ffmpeg.inputFd);
  // The run stops once the segment is complete: nothing after it is needed.
  runShow([&](const platform::Frame& frame) {
    feed.OnFrame(frame);
    // Leaves from inside the callback, as the show has not returned. _exit skips exit handlers and
    // the flushing of stdio buffers that this process copied from its parent.
    if (feed.Complete()) _exit(EndJob(reportFd, EndSegment(feed, end, &ffmpeg)));
  });
  // Reached when the show ends before the segment is complete; the frames due up to the last
  // recorded time are still owed.
  feed.OnShowEnd();
  return EndJob(reportFd, EndSegment(feed, end, &ffmpeg));
}

// A job: the song from its start, then silence, exactly as long as the video.
int EncodeAudio(const VideoSettings& settings, const VideoContainer& container,
                const VideoFiles& files, int64_t frameCount, int reportFd) {
  const AudioSource& audio = settings.audio;
  ChildProcess ffmpeg;
  std::string error;
  if (!StartProgram(AudioArguments(audio, container, files.audio), &ffmpeg, &error))
    return EndJob(reportFd, error);
  OfflineRender* render = nullptr;
  // Without a module, render stays null and the whole track is silence.
  if (!audio.modulePath.empty()) {
    render =
        OpenOfflineRender(audio.modulePath.c_str(), audio.rate, audio.channels, audio.bits, &error);
    if (render == nullptr) return EndJob(reportFd, "cannot render the song: " + error);
  }
  const int64_t sampleBytes = int64_t{audio.channels} * (audio.bits / 8);
  // Divides before multiplying by sampleBytes, so the total is a whole number of samples for all
  // channels. 90 frames at 30 fps and 44100 Hz are 132300 samples, or 529200 bytes in 16-bit
  // stereo.
  const int64_t totalBytes = frameCount * audio.rate / settings.fps * sampleBytes;
  // 8-bit samples are unsigned, with their middle at 0x80; wider ones are signed around 0.
  const uint8_t silence = audio.bits == 8 ? 0x80 : 0;
  std::vector<uint8_t> buffer(65536);
  bool broken = false;
  for (int64_t written = 0; written < totalBytes && !broken;) {
    const size_t want = static_cast<size_t>(
        std::min<int64_t>(static_cast<int64_t>(buffer.size()), totalBytes - written));
    const size_t got = render != nullptr ? RenderOffline(render, buffer.data(), want) : 0;
    // Once the song gives less than asked for, the rest is filled up, so the audio reaches the
    // video's length.
    if (got < want) std::memset(buffer.data() + got, silence, want - got);
    broken = !WriteAll(ffmpeg.inputFd, buffer.data(), want);
    written += static_cast<int64_t>(want);
  }
  if (render != nullptr) CloseOfflineRender(render);
  if (!WaitFor(&ffmpeg, &error)) return EndJob(reportFd, "ffmpeg failed: " + error);
  return EndJob(reportFd, broken ? "ffmpeg stopped reading" : "");
}

void Report(int resultFd, const std::string& line) {
  const std::string text = line + "\n";
  WriteAll(resultFd, text.data(), text.size());
}

// Encodes the audio and the segments, at most settings.jobs at once, then joins them; reports
// each finished segment. Empty, or the reason of the failure.
std::string EncodeAndJoin(const VideoSettings& settings, const VideoFiles& files,
                          const ShowRun& runShow, int64_t frameCount, int resultFd) {
  // Not null, since VideoWriter::Open refuses a path without a container before it starts this
  // process.
  const VideoContainer& container = *ContainerFor(settings.path);
  // Rounds up, so a partial last segment counts. VideoWriter::Finish computes the same number for
  // its progress and cleanup.
  const int64_t segments = (frameCount + kSegmentFrames - 1) / kSegmentFrames;
  int reports[2];
  std::string error;
  if (!MakePipe(reports, &error)) return error;
  std::map<int64_t, int64_t> running;  // process id to job; job -1 is the audio
  int64_t nextJob = -1;
  // At least one, or the loop would find nothing running and go on to join files that were not
  // made.
  const size_t jobs = static_cast<size_t>(std::max(1, settings.jobs));
  bool failed = false;
  // Fills the free places with jobs, then waits for one child to end. After a failure no new job
  // starts, and the loop drains those still running.
  while (true) {
    while (!failed && running.size() < jobs && nextJob < segments) {
      const int64_t job = nextJob;
      ChildProcess copy;
      const bool started = StartCopy(
          [&] {
            close(reports[0]);
            if (job < 0) return EncodeAudio(settings, container, files, frameCount, reports[1]);
            return EncodeSegment(settings, container, runShow, files, job, frameCount, reports[1]);
          },
          false, &copy, &error);
      if (!started) {
        failed = true;
        break;
      }
      running[copy.id] = nextJob++;
    }
    if (running.empty()) break;
    int64_t id = 0;
    bool succeeded = false;
    if (!WaitForAny(&id, &succeeded)) break;
    const auto job = running.find(id);
    if (job == running.end()) continue;  // an ffmpeg whose job was stopped
    const bool audioJob = job->second < 0;
    running.erase(job);
    if (succeeded) {
      // The audio job is left out, so the lines received match the count of segments shown as
      // progress.
      if (!audioJob) Report(resultFd, "segment");
      continue;
    }
    // The first failure's reason is kept; later ones may just be jobs stopped below.
    if (failed) continue;
    failed = true;
    close(reports[1]);
    reports[1] = -1;
    // Jobs that failed wrote their line before they ended, so it is there to read.
    fcntl(reports[0], F_SETFL, O_NONBLOCK);
    error = ReadSome(reports[0], kMessageLimit);
    // Without a line end, find gives npos and the minimum keeps the whole text.
    error.resize(std::min(error.size(), error.find('\n')));
    if (error.empty()) error = "an encoder stopped unexpectedly";
    for (const auto& other : running) Stop(ChildProcess{other.first});
  }
  CloseFd(&reports[0]);
  CloseFd(&reports[1]);
  if (failed) {
    int64_t id = 0;
    bool succeeded = false;
    // Collects the remaining children, ffmpegs included, before the failure is reported and the
    // temporary files are removed.
    while (WaitForAny(&id, &succeeded)) {
    }
    return error;
  }
  FILE* list = std::fopen(files.list.c_str(), "w");
  const std::string text =
      SegmentList(files.SegmentNames(segments), kSegmentFrames, frameCount, settings.fps);
  const bool listWritten = list != nullptr && std::fputs(text.c_str(), list) >= 0;
  // Buffered text may fail to reach the disk until fclose, so its result counts as well as that of
  // fputs.
  if (list == nullptr || std::fclose(list) != 0 || !listWritten)
    return "cannot write " + files.list + ": " + std::strerror(errno);
  ChildProcess join;
  const JoinInputs inputs{files.list, files.audio, files.subtitles, files.chapters};
  if (!StartProgram(JoinArguments(container, inputs, files.joined), &join, &error)) return error;
  if (!WaitFor(&join, &error)) return "ffmpeg failed: " + error;
  return {};
}

// The encoding process: waits for the frame count, encodes, and answers. Without a frame count
// (the show failed) it does nothing.
int RunEncoding(int commandFd, int resultFd, const VideoSettings& settings, const VideoFiles& files,
                const ShowRun& runShow) {
  BecomeSupervisor();  // so that no ffmpeg outlives a stopped job unreaped
  int64_t frameCount = 0;
  // Blocks until the count arrives or the other end closes. A pipe closed without a count gives a
  // short string, and the process ends without an answer.
  const std::string command = ReadToEnd(commandFd, sizeof frameCount);
  if (command.size() != sizeof frameCount) return 0;
  std::memcpy(&frameCount, command.data(), sizeof frameCount);
  const std::string error = frameCount > 0
                                ? EncodeAndJoin(settings, files, runShow, frameCount, resultFd)
                                : "no video frames";
  // The answer is the last line: VideoWriter::Finish takes the first line other than "segment" as
  // the result.
  Report(resultFd, error.empty() ? "ok" : "error " + error);
  return error.empty() ? 0 : 1;
}

// Redraws one line in place on a terminal. Elsewhere it prints just the closing summary, and
// nothing at all when quiet.
class EncodingProgress {
 public:
  EncodingProgress(bool quietRun, int64_t segmentCount)
      : quiet(quietRun), segments(segmentCount), terminal(StandardErrorIsTerminal()) {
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
    // Blanks 78 columns and returns to the start, so the summary does not run into the remains of
    // the progress line.
    if (terminal) Say("\r%78s\r", "");
    Say("capture: %lld video frames in %lld segments in %.1f s\n", static_cast<long long>(frames),
        static_cast<long long>(segments), elapsed);
  }
  void Clear() {
    if (!quiet && terminal) Say("\r%78s\r", "");
  }

 private:
  void Show() const {
    if (quiet || !terminal) return;
    Say("\rcapture: encoding the video, %lld of %lld segments done ", static_cast<long long>(done),
        static_cast<long long>(segments));
  }

  bool quiet;
  int64_t segments;
  bool terminal;
  int64_t done = 0;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

bool WriteWholeFile(const std::string& path, const std::string& text, std::string* error) {
  FILE* file = std::fopen(path.c_str(), "w");
  const bool written =
      file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose runs whenever the file was opened, even after a short write, and its failure counts
  // because it flushes the rest.
  if (file == nullptr || std::fclose(file) != 0 || !written) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

VideoFiles::VideoFiles(const std::string& path) {
  // Only the run's id goes into the names, never the target's name: ffmpeg reads the segments'
  // names from a list, where a line end or a quote in a name would break it.
  const std::string base = TemporaryNameBeside(path, "video");
  const size_t slash = base.rfind('/');
  // A base of "/tmp/x" splits into "/tmp/" and "x". Without a slash the folder is empty and the
  // names stay relative to the current directory.
  folder = slash == std::string::npos ? std::string() : base.substr(0, slash + 1);
  prefix = base.substr(folder.size());
  joined = base + ".part";
  audio = base + ".audio";
  list = base + ".list";
  subtitles = base + ".vtt";
  chapters = base + ".chapters";
}

std::string VideoFiles::SegmentName(int64_t segment) const {
  char suffix[24];
  // Segment 7 gets ".007"; numbers from 1000 on simply grow longer.
  std::snprintf(suffix, sizeof suffix, ".%03lld", static_cast<long long>(segment));
  return prefix + suffix;
}

// The full path, for creating and removing the file. The list holds bare names, which ffmpeg
// resolves against the list's own folder.
std::string VideoFiles::Segment(int64_t segment) const { return folder + SegmentName(segment); }

std::vector<std::string> VideoFiles::SegmentNames(int64_t segments) const {
  std::vector<std::string> names;
  for (int64_t segment = 0; segment < segments; ++segment) names.push_back(SegmentName(segment));
  return names;
}

// Leaves the joined file alone, because Finish calls this before renaming it. Parts that were not
// made are no problem, as the result of remove is ignored.
void VideoFiles::RemoveParts(int64_t segments) const {
  for (int64_t segment = 0; segment < segments; ++segment) std::remove(Segment(segment).c_str());
  for (const std::string* name : {&audio, &list, &subtitles, &chapters}) std::remove(name->c_str());
}

// Checks the name, the output path and ffmpeg before starting a process, so these mistakes show
// before the show is run.
bool VideoWriter::Open(const VideoSettings& videoSettings, ShowRun runShow, std::string* error) {
  settings = videoSettings;
  if (ContainerFor(settings.path) == nullptr) {
    *error = "cannot write a video named " + settings.path + ": the name must end in " +
             ContainerNames();
    return false;
  }
  if (!CheckOutputPath(settings.path, error)) return false;
  if (!ProgramOnPath("ffmpeg")) {
    *error = std::string("cannot run ffmpeg: ") + std::strerror(ENOENT);
    return false;
  }
  BecomeSupervisor();
  // Chosen before the process is copied, so both sides use the same temporary names.
  files.emplace(settings.path);
  int command[2], result[2];
  if (!MakePipe(command, error)) return false;
  if (!MakePipe(result, error)) {
    close(command[0]);
    close(command[1]);
    return false;
  }
  const VideoFiles& names = *files;
  const bool started = StartCopy(
      [&] {
        // If the copy kept this write end, it would not see the pipe close when the parent gives
        // up, and would wait for a count forever.
        close(command[1]);
        close(result[0]);
        return RunEncoding(command[0], result[1], settings, names, runShow);
      },
      true, &encoder, error);
  close(command[0]);
  // With the parent's write end closed, the read in Finish reports the end of the pipe if the
  // encoders die.
  close(result[1]);
  if (!started) {
    close(command[1]);
    close(result[0]);
    return false;
  }
  commandFd = command[1];
  resultFd = result[0];
  return true;
}

bool VideoWriter::Finish(int64_t frameCount, const std::string& subtitles,
                         const std::string& chapters, std::string* error) {
  if (encoder.id < 0) {
    *error = "the video was not started";
    return false;
  }
  // Set before the first possible Abandon, which removes this many segments.
  segments = (frameCount + kSegmentFrames - 1) / kSegmentFrames;
  if (!WriteWholeFile(files->subtitles, subtitles, error) ||
      !WriteWholeFile(files->chapters, chapters, error)) {
    Abandon();
    return false;
  }
  // Sent as raw bytes, since the reader is a copy of this same process. The encoding starts when
  // it has them.
  WriteAll(commandFd, &frameCount, sizeof frameCount);
  CloseFd(&commandFd);
  EncodingProgress progress(settings.quiet, segments);
  std::string pending, result;
  while (result.empty()) {
    if (platform::QuitRequested()) {
      progress.Clear();
      Abandon();
      *error = "stopped by a signal while encoding the video; no video was written";
      return false;
    }
    // A timeout leads back to the top of the loop, so a quit request is noticed within about 50 ms
    // even while no segment finishes.
    if (!WaitReadable(resultFd, kPollMillis)) continue;
    const std::string got = ReadSome(resultFd, 4096);
    // A readable pipe that yields nothing has been closed: the encoding process ended without an
    // answer.
    if (got.empty()) {
      result = "error the video's encoders stopped unexpectedly";
      break;
    }
    // A read may end inside a line, so the remainder is kept: "seg" followed by "ment\nok\n" still
    // gives the lines "segment" and "ok".
    pending += got;
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (line == "segment")
        progress.SegmentDone();
      else
        result = line;
    }
  }
  std::string ended;
  // Waits for the process to end before its parts are removed, and requires a good exit as well as
  // the answer "ok".
  const bool exited = WaitFor(&encoder, &ended);
  const bool encoded = exited && result == "ok";
  files->RemoveParts(segments);
  // The target's name is touched only here, after a complete encoding, so a failed run leaves an
  // existing video as it was.
  const bool renamed = encoded && std::rename(files->joined.c_str(), settings.path.c_str()) == 0;
  // Saved at once, since the calls before the message is built may change errno.
  const int renameError = errno;
  if (renamed) {
    progress.Finish(frameCount);
    // With the names gone, a later Abandon has no files to remove.
    files.reset();
    CloseFd(&resultFd);
    return true;
  }
  progress.Clear();
  if (encoded)
    *error = "cannot rename " + files->joined + " to " + settings.path + ": " +
             std::strerror(renameError);
  else if (result.starts_with("error "))
    *error = result.substr(6);
  else
    *error = "the video's encoders " + ended;
  std::remove(files->joined.c_str());
  Abandon();
  return false;
}

void VideoWriter::Abandon() {
  // Stops the encoders before removing their files, so that they do not create more of them
  // afterwards.
  if (encoder.id > 0) KillGroup(&encoder);
  CloseFd(&commandFd);
  CloseFd(&resultFd);
  if (files) {
    files->RemoveParts(segments);
    std::remove(files->joined.c_str());
  }
  // A second call finds no names and skips the removal.
  files.reset();
}
