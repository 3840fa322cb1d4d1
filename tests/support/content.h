// The default content that the build generates (pictures, fonts, palette, song, frame times and
// "MIDAS.CFG"), for tests that run the programs on it in a directory of their own.
#pragma once

#include <filesystem>

// Links every content file into directory; with withConfig false "MIDAS.CFG" is left out, for a
// test that writes its own.
void LinkContent(const std::filesystem::path& directory, bool withConfig = true);
// Copies the content into directory, for a test that changes the files.
void CopyContent(const std::filesystem::path& directory);
