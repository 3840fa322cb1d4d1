#include "video.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "soundsystem/soundsystem.h"

namespace {

bool WriteAll(int fd, const uint8_t* data, size_t bytes) {
  while (bytes > 0) {
    const ssize_t n = write(fd, data, bytes);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    bytes -= static_cast<size_t>(n);
  }
  return true;
}

bool IsAacRate(int rate) {
  constexpr int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                            22050, 16000, 12000, 11025, 8000,  7350};
  for (int r : kRates)
    if (r == rate) return true;
  return false;
}

}  // namespace

bool VideoWriter::Open(const std::string& path, int width, int height, int fps,
                       const AudioSource& audio, int64_t expectedHundredths, std::string* error) {
  std::signal(SIGPIPE, SIG_IGN);  // a vanished ffmpeg shows as a failed write
  finalPath = path;
  const std::filesystem::path target(path);
  tempPath = (target.parent_path() / ("." + target.filename().string() + ".part")).string();
  frameBytes = width * height * 3 / 2;

  int videoPipe[2], audioPipe[2], errorPipe[2], execPipe[2];
  if (pipe(videoPipe) != 0 || pipe(audioPipe) != 0 || pipe(errorPipe) != 0 ||
      pipe2(execPipe, O_CLOEXEC) != 0) {
    *error = std::string("cannot make pipes for ffmpeg: ") + std::strerror(errno);
    return false;
  }
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string audioInput = "/dev/fd/" + std::to_string(audioPipe[0]);
  // clang-format off
  std::vector<std::string> args = {
      "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostats",
      "-f", "rawvideo", "-pix_fmt", "yuv420p", "-color_range", "tv", "-colorspace", "bt709",
      "-s", size, "-r", std::to_string(fps), "-i", "pipe:0",
      "-f", audio.bits == 8 ? "u8" : "s16le", "-ar", std::to_string(audio.rate),
      "-ac", std::to_string(audio.channels), "-i", audioInput,
      "-map", "0:v", "-map", "1:a",
      "-c:v", "libx264", "-preset", "superfast", "-crf", "18", "-pix_fmt", "yuv420p",
      "-color_range", "tv", "-colorspace", "bt709", "-color_primaries", "bt709",
      "-color_trc", "bt709",
      "-c:a", "aac", "-b:a", "192k"};
  // clang-format on
  if (!IsAacRate(audio.rate)) args.insert(args.end(), {"-ar", "44100"});
  args.insert(args.end(), {"-shortest", "-movflags", "+faststart", "-f", "mp4", "-y", tempPath});

  const pid_t child = fork();
  if (child < 0) {
    *error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
    return false;
  }
  if (child == 0) {
    dup2(videoPipe[0], 0);
    dup2(errorPipe[1], 2);
    close(videoPipe[0]);
    close(videoPipe[1]);
    close(audioPipe[1]);
    close(errorPipe[0]);
    close(errorPipe[1]);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp("ffmpeg", argv.data());
    const int code = errno;
    (void)!write(execPipe[1], &code, sizeof code);
    _exit(127);
  }
  close(videoPipe[0]);
  close(audioPipe[0]);
  close(errorPipe[1]);
  close(execPipe[1]);
  int execError = 0;
  const bool execFailed = read(execPipe[0], &execError, sizeof execError) == sizeof execError;
  close(execPipe[0]);
  pid = child;
  videoFd = videoPipe[1];
  audioFd = audioPipe[1];
  errorFd = errorPipe[0];
  errorThread = std::thread(&VideoWriter::CollectErrors, this);
  if (execFailed) {
    Abandon();
    *error = std::string("cannot run ffmpeg: ") + std::strerror(execError);
    return false;
  }
  const int64_t bytesPerSecond = int64_t{audio.rate} * audio.channels * (audio.bits / 8);
  const int64_t totalBytes = (bytesPerSecond * expectedHundredths / 100) /
                             (audio.channels * (audio.bits / 8)) *
                             (audio.channels * (audio.bits / 8));
  audioThread = std::thread(&VideoWriter::RunAudio, this, audio, totalBytes);
  return true;
}

// The song from its start, then silence up to the expected length; ffmpeg cuts it to the video.
void VideoWriter::RunAudio(AudioSource audio, int64_t totalBytes) {
  OfflineRender* render = nullptr;
  if (!audio.modulePath.empty()) {
    render = OpenOfflineRender(audio.modulePath.c_str(), audio.rate, audio.channels, audio.bits,
                               &audioError);
  }
  const uint8_t silence = audio.bits == 8 ? 0x80 : 0;
  std::vector<uint8_t> buffer(65536);
  int64_t written = 0;
  while (written < totalBytes) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(buffer.size(), totalBytes - written));
    size_t got = render != nullptr ? RenderOffline(render, buffer.data(), want) : 0;
    if (got < want) std::memset(buffer.data() + got, silence, want - got);
    if (!WriteAll(audioFd, buffer.data(), want)) break;
    written += static_cast<int64_t>(want);
  }
  if (render != nullptr) CloseOfflineRender(render);
  close(audioFd);
  audioFd = -1;
}

void VideoWriter::CollectErrors() {
  char buffer[4096];
  while (true) {
    const ssize_t n = read(errorFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (ffmpegMessage.size() < 65536) ffmpegMessage.append(buffer, static_cast<size_t>(n));
  }
  close(errorFd);
  errorFd = -1;
}

bool VideoWriter::WriteFrame(const uint8_t* yuv) {
  if (broken) return false;
  if (!WriteAll(videoFd, yuv, static_cast<size_t>(frameBytes))) broken = true;
  return !broken;
}

bool VideoWriter::Finish(std::string* error) {
  close(videoFd);
  videoFd = -1;
  int status = 0;
  waitpid(pid, &status, 0);
  pid = -1;
  if (audioThread.joinable()) audioThread.join();
  if (errorThread.joinable()) errorThread.join();
  const bool ok = !broken && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!ok) {
    std::string message = ffmpegMessage;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
      message.pop_back();
    const size_t lastLine = message.rfind('\n');
    if (lastLine != std::string::npos) message = message.substr(lastLine + 1);
    if (message.empty()) message = "ffmpeg ended early";
    *error = "ffmpeg failed: " + message;
    std::remove(tempPath.c_str());
    return false;
  }
  if (std::rename(tempPath.c_str(), finalPath.c_str()) != 0) {
    *error = "cannot rename " + tempPath + " to " + finalPath + ": " + std::strerror(errno);
    std::remove(tempPath.c_str());
    return false;
  }
  return true;
}

void VideoWriter::Abandon() {
  if (videoFd >= 0) close(videoFd);
  videoFd = -1;
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  if (audioThread.joinable()) audioThread.join();
  if (errorThread.joinable()) errorThread.join();
  std::remove(tempPath.c_str());
}
