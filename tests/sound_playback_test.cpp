// Playback through the host's audio: SDL's "disk" driver writes what the device plays to a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "support/mod_writer.h"
#include "support/files.h"
#include <functional>
#include "support/audio_fixture.h"
#include "platform/platform.h"
#include "soundsystem/soundsystem.h"
#include "soundsystem/testing.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

class SoundPlaybackTest : public DiskAudioTest {
 protected:
  // Plays the module with the given settings until done() holds (10 s at most), then shuts down.
  void PlayUntil(const SoundConfig& config, const std::function<bool()>& done) {
    SoundSettings() = config;
    ASSERT_EQ(SoundInit(), 0);
    SoundModule* module = nullptr;
    ASSERT_EQ(SoundLoadModule(module_.c_str(), &module), 0);
    ASSERT_EQ(SoundPlayModule(module, 0), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(SoundStopModule(module), 0);
    ASSERT_EQ(SoundFreeModule(module), 0);
    ASSERT_EQ(SoundClose(), 0);
  }
  Bytes Offline(int rate, int channels, int bits, size_t bytes) const {
    std::string error;
    OfflineRender* render = OpenOfflineRender(module_.c_str(), rate, channels, bits, &error);
    EXPECT_NE(render, nullptr) << error;
    Bytes out(bytes);
    if (render != nullptr) out.resize(RenderOffline(render, out.data(), out.size()));
    CloseOfflineRender(render);
    return out;
  }
};

// The first byte of the first frame that is not silence.
size_t FirstSound(const Bytes& bytes, int bits, size_t frameBytes) {
  const uint8_t silent = bits == 8 ? 128 : 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != silent) return i - i % frameBytes;
  }
  return bytes.size();
}

// What the device wrote equals the song rendered offline in the expected format: the same
// samples prove the rate, the channel count and the sample width together.
TEST_F(SoundPlaybackTest, DeviceOutputIsTheSongInTheConfiguredFormat) {
  struct Case {
    uint16_t rate;
    int16_t outputMode;
    int16_t cardType;
    int channels, bits;
  };
  const Case cases[] = {
      {11025, 5, 5, 1, 8},   // 8-bit mono
      {22050, 0, 5, 2, 16},  // the device's choice: 16-bit stereo
      {16000, 9, 5, 1, 16},  // 16-bit mono
      {8000, 10, 1, 1, 8},   // a Sound Blaster 1.0 plays 8-bit mono whatever was asked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, mode " << c.outputMode);
    fs::remove(output_);
    const size_t frameBytes = static_cast<size_t>(c.channels * c.bits / 8);
    const size_t window = c.rate * frameBytes / 4;  // a quarter of a second
    // Plays until the device has written a quarter of a second of the song.
    PlayUntil({3, c.cardType, 0x220, 5, 1, c.rate, c.outputMode}, [&] {
      const Bytes sofar = Played();
      return sofar.size() >= FirstSound(sofar, c.bits, frameBytes) + window;
    });
    const Bytes played = Played();
    const Bytes expected = Offline(c.rate, c.channels, c.bits, c.rate * frameBytes);
    const size_t start = FirstSound(played, c.bits, frameBytes);
    const size_t expectedStart = FirstSound(expected, c.bits, frameBytes);
    ASSERT_GE(played.size(), start + window) << "the device played too little";
    ASSERT_GE(expected.size(), expectedStart + window);
    size_t differing = 0;
    for (size_t i = 0; i < window; ++i)
      differing += played[start + i] != expected[expectedStart + i];
    EXPECT_EQ(differing, 0u);
    size_t sounding = 0;
    for (size_t i = start; i < start + window; i += c.bits / 8) {
      sounding += c.bits == 8 ? played[i] != 128 : (played[i] | played[i + 1]) != 0;
    }
    EXPECT_GT(sounding, window / (c.bits / 8) / 2) << "silent while the song plays";
  }
}

TEST_F(SoundPlaybackTest, NoSoundOpensNoAudio) {
  fs::remove(output_);
  // Nothing is to happen: a while of playing shows that it does not.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  PlayUntil({kNoSoundDevice, -1, -1, -1, -1, 44100, 0},
            [end] { return std::chrono::steady_clock::now() >= end; });
  EXPECT_FALSE(fs::exists(output_));
  EXPECT_EQ(SoundCallbackCount(), 0u);
}

TEST_F(SoundPlaybackTest, SongPlaysOnceThenEnds) {
  // One pattern at speed 1 lasts 64 rows of 20 ms; the player adds a little for the first row.
  const Bytes all = Offline(8000, 1, 8, 8000 * 5);
  EXPECT_GE(all.size(), 8000 * 128 / 100);
  EXPECT_LE(all.size(), 8000 * 150 / 100);
}

}  // namespace
