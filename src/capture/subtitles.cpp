/*
 * Records what words are on screen frame by frame, then turns the record into cues and formats
 * them as WebVTT. WordsTrack stores a change where the text differs from the last one, and Cues,
 * called after the frames, gives each change an end from its successor. Chapters take a separate
 * path, straight from a span to ffmpeg's metadata text. Times are in hundredths throughout.
 */
#include "capture/subtitles.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string WordsNow() {
  const std::string_view caption = CaptionOnScreen();
  const std::string_view lyric = LyricOnScreen();
  std::string text(caption);
  if (!caption.empty() && !lyric.empty()) text += '\n';
  text += lyric;
  return text;
}

std::string Timestamp(int32_t hundredths) {
  char text[32];
  const int32_t seconds = hundredths / 100;
  // 372345 hundredths are 3723 seconds and 45 hundredths, which gives 01:02:03.450.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", seconds / 3600, seconds / 60 % 60,
                seconds % 60, hundredths % 100 * 10);
  return text;
}

// ffmpeg's metadata files give '=', ';', '#', '\' and line ends a backslash.
std::string MetadataValue(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (c == '=' || c == ';' || c == '#' || c == '\\' || c == '\n') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace

void WordsTrack::OnFrame(int32_t showTime) {
  std::string text = WordsNow();
  // Empty text is stored like other text, since it marks where the words before it end.
  if (!changes.empty() && changes.back().text == text) return;
  changes.push_back({showTime, std::move(text)});
}

std::vector<WordsCue> WordsTrack::Cues(int32_t end) const {
  std::vector<WordsCue> cues;
  for (size_t i = 0; i < changes.size(); ++i) {
    const int32_t from = changes[i].at;
    const int32_t to = i + 1 < changes.size() ? changes[i + 1].at : end;
    // With changes at 0 (empty), 120 ("A") and 300 (empty), the result is one cue from 120 to 300.
    // A change at or after end gives no cue.
    if (!changes[i].text.empty() && to > from) cues.push_back({from, to, changes[i].text});
  }
  return cues;
}

std::string WebVtt(const std::vector<WordsCue>& cues) {
  std::string text = "WEBVTT\n";
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "literal" + std::string.
  for (const WordsCue& cue : cues) {
    text += '\n';
    text += Timestamp(cue.from);
    text += " --> ";
    text += Timestamp(cue.to);
    text += '\n';
    text += cue.text;
    text += '\n';
  }
  return text;
}

std::string ChapterMetadata(std::span<const Chapter> chapters, int32_t end) {
  std::string text = ";FFMETADATA1\n";
  // Stops at the first chapter at or after end, so the chapters must be in order of time.
  for (size_t i = 0; i < chapters.size() && chapters[i].showTime < end; ++i) {
    const int32_t to = i + 1 < chapters.size() ? std::min(chapters[i + 1].showTime, end) : end;
    text += "[CHAPTER]\nTIMEBASE=1/100\nSTART=" + std::to_string(chapters[i].showTime) +
            "\nEND=" + std::to_string(to) + "\ntitle=" + MetadataValue(chapters[i].title) + "\n";
  }
  return text;
}
