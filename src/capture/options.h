// The command line of `capture`: the show's switches and capture's own options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

struct CaptureOptions {
  bool noMusic = false;      // "/M"
  bool retraceSync = false;  // "/F"
  std::string tracePath;
  std::vector<int32_t> pngTimes;
  std::string outDir;
  int scale = 0;  // 0: not given
  bool aspect = false;
  std::string contactSheetPath;
  std::string videoPath;
  std::string subtitlesPath;
  int fps = 60;
  int jobs = 0;  // video encoders at once; 0: one per core
  std::vector<platform::ScriptedKey> keys;
  int64_t startMicros = 12LL * 3600 * 1000000;
  int32_t until = -1;  // -1: to the end of the show
  bool quiet = false;
  bool help = false;
  bool pathOptions = false;  // print CapturePathOptionsText and end
};

// Fills options from argv; on a bad option or value returns false with one line in error.
bool ParseCaptureOptions(int argc, const char* const* argv, CaptureOptions* options,
                         std::string* error);
const char* CaptureHelpText();
// The options whose value names a file or a folder, one a line: what a wrapper that starts
// capture elsewhere must make absolute.
std::string CapturePathOptionsText();
