// The setup program: a text-mode dialog that picks the sound card and its settings and writes
// them to "MIDAS.CFG".
#pragma once

// The setup program once the text screen is up: defaults, the dialog, the text screen given
// back, the save and the closing line. Returns the exit code (a sound error ends it with 1).
int RunSetup();
