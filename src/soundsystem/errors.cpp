// The error messages and the two reports that end the program.
#include <iterator>
#include <string>

#include "platform/platform.h"
#include "soundsystem/internal.h"
#include "soundsystem/soundsystem.h"

namespace {

// Turns sound error codes into text and ends the program with a report. The table is indexed by
// the code itself, so the order of its entries is fixed by SoundErrorCode. Both reports finish in
// PrintAndExit; they differ in that SoundError shuts the sound system down first, while
// SoundUninitError is reached from within that shutdown.
constexpr const char* kMessages[] = {
    "OK",
    "Undefined error",
    "Out of conventional memory",
    "Conventional memory heap corrupted",
    "Invalid conventional memory block",
    "Out of EMS memory",
    "EMS memory heap corrupted",
    "Invalid EMS memory block",
    "Expanded Memory Manager failure",
    "Out of soundcard memory",
    "Soundcard memory heap corrupted",
    "Invalid soundcard memory block",
    "Out of instrument handles",
    "Unable to open file",
    "Unable to read file",
    "Invalid module file",
    "Invalid instrument in module",
    "Invalid pattern data in module",
    "Invalid channel number",
    "Invalid instrument handle",
    "Sound Device channels not open",
    "Sound Device hardware failure",
    "Invalid function arguments",
    "File does not exist",
    "Invalid file handle",
    "Access denied",
    "File exists",
    "Too many open files",
    "Disk full",
    "Unexpected end of file",
    "Invalid path",
    "Unable to write file",
    "Unable to lock Virtual DMA buffer",
    "Unable to use Virtual DMA Services",
    "Invalid Virtual DMA Service version",
    "DPMI failure",
    "Invalid segment descriptor",
    "Out of system resources",
};
// Catches an added or dropped message, but not two that changed places.
static_assert(std::size(kMessages) == 38);

[[noreturn]] void PrintAndExit(const char* prefix, int16_t code) {
  // Text mode is set before printing, so that the message follows the mode change.
  platform::SetVideoMode(platform::kTextMode);
  platform::ConsoleLine(std::string(prefix) + SoundErrorMessage(code));
  // Exit code 1, not 0: a failure must not look like an orderly end to the caller.
  platform::Exit(kSoundErrorExitCode);
}

}  // namespace

const char* SoundErrorMessage(int16_t code) {
  // Negative codes and those from 38 up read as "Undefined error".
  if (code < 0 || code >= static_cast<int16_t>(std::size(kMessages))) return kMessages[1];
  return kMessages[code];
}

void SoundError(int16_t code) {
  SoundClose();  // a failure in here ends the program through SoundUninitError instead
  PrintAndExit("MIDAS Error: ", code);
}

// Must not call SoundClose: the failing part is still marked as started there, and the shutdown
// would be entered again.
void SoundUninitError(int16_t code) {
  PrintAndExit("FATAL MIDAS uninitialization failure: ", code);
}
