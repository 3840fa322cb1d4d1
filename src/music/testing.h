// What the tests and benchmarks reach in music beyond the public header.
#pragma once

#include "music/music.h"

// Forgets the loaded module without any shutdown step (the sound system's reset releases it).
void ResetMusicState();
