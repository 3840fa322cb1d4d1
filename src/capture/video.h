// The video. The show's video frames are cut into segments of kSegmentFrames frames; each segment
// is encoded by its own ffmpeg, fed by its own run of the show from the start (a run is cheap),
// at most `jobs` encoders at once, while the audio is encoded once beside them. The segments are
// then joined without encoding again, with the audio, the words as subtitles and the chapters,
// into the named file. The boundaries depend only on the frame count, so the file is the same
// whatever the jobs and the machine.
//
// All of it runs in an encoding process forked before the show's own run, in a process group of
// its own: a signal to capture (or to its group) reaches only capture, which then ends the whole
// group at once and removes the run's temporary files. The temporary files carry capture's
// process id, so that two runs to one name never share them; the last run to finish renames its
// whole file into place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/ffmpeg.h"
#include "capture/output.h"
#include "capture/process.h"

// Each segment starts on a key frame of its own.
inline constexpr int64_t kSegmentFrames = 512;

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

// The run's temporary files beside the target: the joined file, renamed into place at the end,
// and what it is joined from.
struct VideoFiles {
  explicit VideoFiles(const std::string& path);
  std::string SegmentName(int64_t segment) const;  // in the target's folder
  std::string Segment(int64_t segment) const;
  std::vector<std::string> SegmentNames(int64_t segments) const;
  // Removes what the joined file is made from.
  void RemoveParts(int64_t segments) const;

  std::string folder;  // with a trailing separator, or empty
  std::string prefix;  // of every name, in the folder
  std::string joined, audio, list, subtitles, chapters;
};

class VideoWriter {
 public:
  VideoWriter() = default;
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;
  ~VideoWriter() { Abandon(); }

  // Before the show runs: checks the name, finds ffmpeg and forks the encoding process, so that
  // every run of the show starts from the program's untouched state. False with one line.
  bool Open(const VideoSettings& settings, ShowRun runShow, std::string* error);
  // After the show's own run: encodes frameCount frames and the audio, joins them with the
  // subtitles (WebVTT) and the chapters (ffmpeg's metadata) and renames the file into place;
  // false with one line (ffmpeg's own message where it has one). A quit signal stops it.
  bool Finish(int64_t frameCount, const std::string& subtitles, const std::string& chapters,
              std::string* error);
  // Ends the encoding at once and leaves no file.
  void Abandon();

 private:
  VideoSettings settings;
  std::optional<VideoFiles> files;  // once open
  ChildProcess encoder;
  int commandFd = -1;    // the frame count goes here
  int resultFd = -1;     // a line per finished segment, then "ok" or the reason of the failure
  int64_t segments = 0;  // whose files may exist
};
