// What tests and measurements reach beyond the programs' routines: the headless text screen, the
// state of the screens, stopping the backend, and the audio output's counters.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/textscreen.h"

namespace platform {

// Closes the window and audio if open; safe to call more than once.
void StopBackend();
// Puts everything back as at program start, on a default headless backend, the text screen too.
void ResetPlatformState();

// The audio output's counters since it was opened; all 0 where no host output is used.
AudioStats AudioStatistics();
// True on the audio thread while the callback runs (lets a measurement see what it allocates).
// Never allocates, so that a replaced malloc may call it.
bool InsideAudioCallback();

struct HeadlessTextOptions {
  // Key bytes as the console delivers them: an ordinary key is its character, an extended key
  // two bytes, 0 and then its scan code. Once they run out every read gets Esc.
  std::vector<uint8_t> keys;
  // Called before each key is read (not again before an extended key's scan code); may be empty.
  std::function<void()> beforeKeyRead;
};

// Starts the headless text screen; its screen starts as after mode 3.
void StartHeadlessTextScreen(HeadlessTextOptions options);
// Ends either text screen and forgets all its state, the hook too.
void ResetTextScreenState();

TextCell ReadTextCell(int column, int row);
const std::vector<std::string>& TextConsoleLines();  // headless: the lines written so far
int UnreadScriptedKeys();                            // headless: scripted bytes not read yet
// 25 lines of the characters (UTF-8), then 25 lines of 80 attributes as two hex digits each.
std::string DumpTextScreen();

}  // namespace platform
