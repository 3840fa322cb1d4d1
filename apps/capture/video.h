// The video. The show's video frames are cut into segments of kSegmentFrames frames; each segment
// is encoded by its own ffmpeg, fed by its own run of the show from the start (a run is cheap),
// at most `jobs` encoders at once, while the audio is encoded once beside them. The segments are
// then joined without encoding again, with the audio, into the named file. The boundaries depend
// only on the frame count, so the file is the same whatever the jobs and the machine.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/platform.h"

struct AudioSource {
  std::string modulePath;  // empty: silence
  int rate = 44100;
  int channels = 2;
  int bits = 16;
};

// Each segment starts on a key frame of its own.
inline constexpr int64_t kSegmentFrames = 512;

// How one kind of file is written: ffmpeg's muxer, and the codecs with their settings.
struct VideoContainer;

// The container that the file name's extension names (.mp4, .mkv, .webm, .mov); nullptr for any
// other name, which capture refuses rather than write one format under another's name.
const VideoContainer* ContainerFor(const std::string& path);
// The extensions ContainerFor takes, for messages: ".mp4, .mkv, .webm or .mov".
const char* ContainerNames();

// The video frames of a run whose last recorded frame ended at lastShowTime: one at every 1/fps
// second from 0 up to and including lastShowTime.
int64_t VideoFrameCount(int32_t lastShowTime, int fps);

struct VideoSettings {
  std::string path;
  int width = 960;
  int height = 720;
  int fps = 60;
  AudioSource audio;
  int jobs = 1;        // encoders at once
  int32_t until = -1;  // the ShowTime at which the run stops recording; -1: none
  bool quiet = false;  // no progress lines
};

// Runs the show once from its start on the headless backend, every frame into frameHook; the
// show's exit code.
using ShowRun = std::function<int(std::function<void(const platform::Frame&)> frameHook)>;

class VideoWriter {
 public:
  VideoWriter() = default;
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;
  ~VideoWriter() { Abandon(); }

  // Before the show runs: finds ffmpeg and forks the process that later runs the show once per
  // segment, so that every run starts from the program's untouched state. False with a reason.
  bool Open(const VideoSettings& settings, ShowRun runShow, std::string* error);
  // After the show's own run: encodes frameCount frames and the audio, joins them and renames
  // the file into place; false with the reason (ffmpeg's own message where it has one).
  bool Finish(int64_t frameCount, std::string* error);
  // Encodes nothing and leaves no file.
  void Abandon();

 private:
  int commandFd = -1;  // the frame count goes here; closing it unsent cancels the video
  int resultFd = -1;   // "ok" or the reason of a failure comes back here
  pid_t encoderPid = -1;
};
