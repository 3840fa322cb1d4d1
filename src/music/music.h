// The show's side of the song: starting and stopping it through the sound system.
#pragma once

#include <string_view>

// Returns once the song plays; failures end the program.
void StartMusic(std::string_view fileName);
void StopMusic();
