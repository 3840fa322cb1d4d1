// Files for tests: a temporary directory that removes itself, and whole-file reads and writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// A fresh directory with a unique name under the system's temporary folder, removed with all it
// holds when the object goes. It stands wherever a path does: dir / "name", ReadText(dir).
class TemporaryDirectory {
 public:
  // The name starts with stem, so a leftover tells which test made it.
  explicit TemporaryDirectory(std::string_view stem = "test");
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  // Makes it the working directory until the object goes, when the one before comes back.
  void Enter();

  operator const std::filesystem::path&() const { return path; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path / name; }
  std::string string() const { return path.string(); }
  const char* c_str() const { return path.c_str(); }

  std::filesystem::path path;

 private:
  std::filesystem::path previous;  // empty: never entered
};

// Makes directory the working directory for the object's life, then returns to the one before.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& directory);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path previous;
};

// The whole file; empty when it cannot be read.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
std::string ReadText(const std::filesystem::path& path);
// A golden trace of tests/data (a .trace.gz), unpacked; empty when it cannot be read.
std::string GoldenTrace(const std::string& name);
// Replaces the file with bytes; false when it cannot be written.
bool TryWriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
// The same, and the current test fails when the file cannot be written.
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
void WriteText(const std::filesystem::path& path, std::string_view text);
