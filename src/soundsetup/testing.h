// Parts of the setup dialog that tests and the fuzzer look at on their own.
#pragma once

// Draws the dialog screen: the blue background, the title, the key hint and the window.
void DrawDialogScreen();

// The dialog's texts and the setup program's closing lines.
enum class SetupText { kTitle, kKeyHint, kSaved, kNotSaved };
const char* SetupTextOf(SetupText text);

// The dialog's state back as at program start.
void ResetSoundSetupState();
