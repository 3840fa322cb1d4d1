// The show's side of the song: starting and stopping it through the sound system.
#pragma once

#include <string_view>

void StartMusic(
    std::string_view fileName);  // returns once the song plays; failures end the program
void StopMusic();
