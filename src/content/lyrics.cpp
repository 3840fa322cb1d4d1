// The song's words, one line per lyric cue, and the cue times they appear after.
#include "content/content.h"

const int32_t LyricCueTimes[kLyricLineCount + 2] = {
    0,  // unused: lines count from 1
    0,     0,     0,     0,     2983,  3488,  3994,  4543,  5048,  5416,   // 1-10
    5669,  5927,  6169,  6421,  6712,  6970,  7229,  7443,  7685,  7954,   // 11-20
    8492,  8734,  10387, 10859, 11370, 11842, 12051, 12315, 12540, 12793,  // 21-30
    13040, 13292, 13540, 13787, 14407, 14607, 14797, 15050, 15297, 15588,  // 31-40
    15802, 16061, 16346, 16566, 16819, 17005, 17346, 17582, 17873, 19466,  // 41-50
    19606, 19966, 20116, 20466, 20606, 20911, 21471, 21621, 21987, 22487,  // 51-60
    22637, 22921, 23536, 23696, 24025, 24175, 24541, 24964, 25164, 25530,  // 61-70
    26035, 26557, 26703, 26963, 27480, 27721, 27947, 29759, 29957, 30182,  // 71-80
    30682, 31154, 31440, 31703, 31918, 32203, 32698, 32928, 33214, 0,      // 81-90
};

// Placeholder words until the song's own lines are written.
const std::string_view LyricLines[kLyricLineCount + 1] = {
    "",
#define LINE "LYRIC LINE",
    LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE
    LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE
    LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE
    LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE
    LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE LINE
#undef LINE
};

// Placeholder logo (a plain block in colour 48) until the emblem is generated.
const uint8_t TitleLogo[6 + kLogoWidth * kLogoHeight] = {kLogoWidth, 0, kLogoHeight, 0, 0, 0};
