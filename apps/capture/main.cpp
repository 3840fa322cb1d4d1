// `capture`: runs the show on the headless backend and records it as a trace, stills, a contact
// sheet, subtitles and a video.
#include "capture/capture.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  platform::StartProgram({.programName = "capture"});
  return CaptureMain(argc, argv);
}
