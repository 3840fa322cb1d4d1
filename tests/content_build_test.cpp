// The build's content rules as a user meets them: the sound settings that `setup` wrote into the
// content directory survive a rebuild that makes the song again. The test runs the build of this
// very tree, so it runs alone (serial_tests) and puts the content's "MIDAS.CFG" back at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/processes.h"

namespace {

const std::filesystem::path kContent = CONTENT_DIR;
const std::filesystem::path kSongGenerator = BINARY_DIR "/tools/songgen/songgen";

const std::vector<uint8_t> kDefaultConfig = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                             0xff, 0xff, 0xff, 0x44, 0xac, 0x00, 0x00};
// Sound Blaster Pro at 220h, IRQ 7, DMA 1, 44100 Hz, 8-bit stereo, as setup writes it.
const std::vector<uint8_t> kUserConfig = {0x03, 0x00, 0x04, 0x00, 0x20, 0x02, 0x07,
                                          0x00, 0x01, 0x00, 0x44, 0xac, 0x06, 0x00};

// Gives a file the current time, as an edit would.
void Touch(const std::filesystem::path& file) {
  std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now());
}

// Puts a file back as it was when the object was made (or removes it if there was none).
class FileKeeper {
 public:
  explicit FileKeeper(std::filesystem::path file)
      : path(std::move(file)), existed(std::filesystem::exists(path)), bytes(ReadBytes(path)) {}
  ~FileKeeper() {
    if (existed)
      TryWriteBytes(path, bytes);
    else
      std::filesystem::remove(path);
  }
  FileKeeper(const FileKeeper&) = delete;
  FileKeeper& operator=(const FileKeeper&) = delete;

 private:
  std::filesystem::path path;
  bool existed;
  std::vector<uint8_t> bytes;
};

CommandResult BuildSong() {
  return RunCommand("cmake --build '" BINARY_DIR "' --target content_song");
}

TEST(ContentBuild, ARebuildKeepsTheUsersSoundSettings) {
  ASSERT_TRUE(std::filesystem::exists(kSongGenerator)) << "build the content first";
  FileKeeper keeper(kContent / "MIDAS.CFG");
  ASSERT_TRUE(TryWriteBytes(kContent / "MIDAS.CFG", kUserConfig));
  // A newer generator, as after a change to the song or the lyrics, makes the song again.
  std::filesystem::last_write_time(kSongGenerator, std::filesystem::file_time_type::clock::now());
  const auto songBefore = std::filesystem::last_write_time(kContent / "KORVANE.MOD");
  const CommandResult rebuild = BuildSong();
  ASSERT_EQ(rebuild.exitCode, 0) << rebuild.output;
  EXPECT_GT(std::filesystem::last_write_time(kContent / "KORVANE.MOD"), songBefore)
      << "the song was not made again\n"
      << rebuild.output;
  EXPECT_EQ(ReadBytes(kContent / "MIDAS.CFG"), kUserConfig);

  // Without a configuration the build writes the default again.
  std::filesystem::remove(kContent / "MIDAS.CFG");
  const CommandResult restore = BuildSong();
  ASSERT_EQ(restore.exitCode, 0) << restore.output;
  EXPECT_EQ(ReadBytes(kContent / "MIDAS.CFG"), kDefaultConfig);
}

// The generator alone, outside the build: settings in the directory are kept.
TEST(ContentBuild, SongGeneratorKeepsAConfigurationThatIsThere) {
  TemporaryDirectory dir("songgen_settings");
  ASSERT_TRUE(TryWriteBytes(dir / "MIDAS.CFG", kUserConfig));
  const CommandResult result = RunCommand(kSongGenerator.string() + " " + dir.string());
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(std::filesystem::exists(dir / "KORVANE.MOD"));
  EXPECT_EQ(ReadBytes(dir / "MIDAS.CFG"), kUserConfig);
}

// play.sh builds what it plays and no test: a changed test source is left for the test build,
// and the show starts (here its usage text) once the programs and the content are there.
TEST(ContentBuild, PlayBuildsOnlyTheProgramsAndTheContent) {
  Touch(SOURCE_DIR "/tests/support/files.cpp");
  const CommandResult play =
      RunCommand("SHOW_BUILD_DIR='" BINARY_DIR "' bash '" SOURCE_DIR "/scripts/play.sh' --help");
  ASSERT_EQ(play.exitCode, 0) << play.output;
  EXPECT_EQ(play.output.find(" tests/"), std::string::npos) << play.output;
  EXPECT_EQ(play.output.rfind("play.sh: building show, setup and the show's content", 0), 0u)
      << play.output;
  EXPECT_NE(play.output.find("Usage: show"), std::string::npos) << play.output;
}

}  // namespace
