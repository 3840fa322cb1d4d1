// The words on screen over a run, as subtitle cues (WebVTT) and the chapters (ffmpeg's metadata
// file), for --subtitles and the video's subtitle track and chapters.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "show/words.h"

// One stretch of the run in which the words on screen stayed the same: the verse caption, if any,
// then the lyric line, one line each. Cues never overlap, which every container's text track takes.
struct WordsCue {
  int32_t from, to;  // ShowTime, hundredths; to is where the next cue starts or the run ends
  std::string text;
};

class WordsTrack {
 public:
  // Reads the words on screen at a recorded frame.
  void OnFrame(int32_t showTime);
  // The cues up to end (the run's last ShowTime, or later), without stretches with no words.
  std::vector<WordsCue> Cues(int32_t end) const;

 private:
  struct Change {
    int32_t at;
    std::string text;
  };
  std::vector<Change> changes;
};

std::string WebVtt(const std::vector<WordsCue>& cues);
// ffmpeg's metadata file with the chapters that begin before end, each to the next or to end.
std::string ChapterMetadata(std::span<const Chapter> chapters, int32_t end);
