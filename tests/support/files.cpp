/*
 * Gives tests directories that clean up after themselves and whole-file reads and writes. The two
 * directory classes remember the working directory they replace and go back to it in their
 * destructors, where errors are dropped instead of thrown. All writes go through TryWriteText, and
 * the variants differ in whether a failure is returned or reported to the test.
 */
#include "support/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

TemporaryDirectory::TemporaryDirectory(std::string_view stem) {
  std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "_XXXXXX")).string();
  // mkdtemp replaces the six X characters in place, so afterwards pattern holds the name of the
  // directory it made.
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a directory like " + pattern);
  path = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  // Leaves the directory before it is removed, so that the process does not stay in a deleted one.
  if (!previous.empty()) fs::current_path(previous, ignored);
  // A test may have taken away the owner's rights to check a read-only place.
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path, ignored);
}

void TemporaryDirectory::Enter() {
  // Only the first call records where to return to; a second one would otherwise record the
  // temporary directory itself.
  if (previous.empty()) previous = fs::current_path();
  fs::current_path(path);
}

WorkingDirectory::WorkingDirectory(const fs::path& directory) : previous(fs::current_path()) {
  fs::current_path(directory);
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ignored;
  fs::current_path(previous, ignored);
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

namespace {

bool TryWriteText(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the buffer, so a write that fails only then, as on a full disk, still shows in
  // the stream's state below.
  out.close();
  return static_cast<bool>(out);
}

std::string_view AsText(const std::vector<uint8_t>& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

bool TryWriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  return TryWriteText(path, AsText(bytes));
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  WriteText(path, AsText(bytes));
}

void WriteText(const fs::path& path, std::string_view text) {
  if (!TryWriteText(path, text)) ADD_FAILURE() << "cannot write " << path;
}

std::string GoldenTrace(const std::string& name) {
  std::string text;
  gzFile file = gzopen((std::string(TEST_DATA_DIR) + "/" + name).c_str(), "rb");
  if (file == nullptr) return text;
  char buffer[1 << 16];
  int got = 0;
  // gzread returns 0 at the end and a negative number on an error; both end the loop.
  while ((got = gzread(file, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<size_t>(got));
  gzclose(file);
  return text;
}
