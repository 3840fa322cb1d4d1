// The video: ffmpeg as a subprocess, fed raw YUV 4:2:0 frames on its standard input and raw audio
// through a second pipe, writing to a temporary name that is renamed on success.
#pragma once

#include <cstdint>
#include <string>
#include <thread>

struct AudioSource {
  std::string modulePath;  // empty: silence
  int rate = 44100;
  int channels = 2;
  int bits = 16;
};

class VideoWriter {
 public:
  // Starts ffmpeg; false with a reason when it cannot be started.
  bool Open(const std::string& path, int width, int height, int fps, const AudioSource& audio,
            int64_t expectedHundredths, std::string* error);
  // One video frame of width * height * 3 / 2 bytes; false once ffmpeg has gone away.
  bool WriteFrame(const uint8_t* yuv);
  // Ends the streams, waits for ffmpeg, renames the file into place; false with ffmpeg's message.
  bool Finish(std::string* error);
  // Stops ffmpeg and removes the partial file.
  void Abandon();

 private:
  void RunAudio(AudioSource audio, int64_t totalBytes);
  void CollectErrors();

  std::string finalPath, tempPath;
  int frameBytes = 0;
  int videoFd = -1, audioFd = -1, errorFd = -1;
  int pid = -1;
  std::thread audioThread, errorThread;
  std::string ffmpegMessage;
  std::string audioError;
  bool broken = false;
};
