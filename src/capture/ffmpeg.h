// What ffmpeg is told: the containers and their codecs with every setting, and the arguments of
// each of its runs (a segment of the video, the audio, the join). No process is started here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AudioSource {
  std::string modulePath;  // empty: silence
  int rate = 44100;
  int channels = 2;
  int bits = 16;
};

// How one kind of file is written: ffmpeg's muxer, and the codecs with their settings.
struct VideoContainer;

// The container that the file name's extension names (.mp4, .mkv, .webm, .mov); nullptr for any
// other name, which capture refuses rather than write one format under another's name.
const VideoContainer* ContainerFor(const std::string& path);
// The extensions ContainerFor takes, for messages: ".mp4, .mkv, .webm or .mov".
const char* ContainerNames();

// A file name as ffmpeg must be given it so that no part of it reads as a protocol ("a:b.mp4").
std::string FfmpegFileName(const std::string& path);

struct SegmentFormat {
  int width, height, fps;
};
std::vector<std::string> SegmentArguments(const SegmentFormat& format,
                                          const VideoContainer& container, const std::string& path);
std::vector<std::string> AudioArguments(const AudioSource& audio, const VideoContainer& container,
                                        const std::string& path);
// The files a video is joined from; every name absolute or relative to the current folder.
struct JoinInputs {
  std::string segmentList;  // ffmpeg's concat list, naming the segments relative to itself
  std::string audio;
  std::string subtitles;  // WebVTT
  std::string chapters;   // ffmpeg's metadata file
};
std::vector<std::string> JoinArguments(const VideoContainer& container, const JoinInputs& inputs,
                                       const std::string& path);

// The video frames of a run whose last recorded frame ended at lastShowTime: one at every 1/fps
// second from 0 up to and including lastShowTime.
int64_t VideoFrameCount(int32_t lastShowTime, int fps);
// The concat list: each segment (by its name in the list's folder) with its exact duration.
std::string SegmentList(const std::vector<std::string>& segmentNames, int64_t segmentFrames,
                        int64_t frameCount, int fps);
