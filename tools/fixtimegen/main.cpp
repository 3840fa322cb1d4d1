// fixtimegen: records "fixtime.dat" from a whole run of the show paced by retrace, without music,
// on the headless backend in the current directory. Value n is the ShowTime at which tick n ended,
// so a run paced by the file keeps the frames of the recorded run.
#include <cstdio>
#include <string>
#include <vector>

#include "pacing/pacing.h"
#include "platform/platform.h"
#include "show/show.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fixtimegen OUTPUT  (run in the content directory)\n");
    return 2;
  }
  const std::string output = argv[1];
  std::vector<uint8_t> bytes;
  platform::HeadlessOptions options;
  options.throwOnExit = true;
  options.frameHook = [&bytes](const platform::Frame& frame) {
    const int32_t t = frame.showTime;
    bytes.push_back(static_cast<uint8_t>(t & 0xff));
    bytes.push_back(static_cast<uint8_t>(t >> 8));
  };
  platform::StartHeadlessBackend(options);
  SetMusicEnabled(false);
  SetRetraceSync(true);
  int code = 0;
  try {
    RunShow();
  } catch (const platform::ProgramExit& exit) {
    code = exit.code;
  }
  if (code != 0) {
    std::fprintf(stderr, "fixtimegen: the show ended with exit code %d\n", code);
    return 1;
  }
  const std::string temp = output + ".part";
  FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
      std::fclose(file) != 0 || std::rename(temp.c_str(), output.c_str()) != 0) {
    std::perror(("fixtimegen: " + output).c_str());
    std::remove(temp.c_str());
    return 1;
  }
  return 0;
}
