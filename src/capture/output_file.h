// Files written whole or not at all: under a temporary name of this run in the same folder, renamed
// over the final name once complete, removed on any failure, so that an earlier file under the
// final name stays as it was until the new one is whole.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Before the run: whether path can become a file, by what can be checked without writing: not a
// directory, in a folder that exists. False with one line.
bool CheckOutputPath(const std::string& path, std::string* error);

// A name in the folder of path that only this process uses for its output `role` (".capture-PID.
// role"): a later run never takes it, and two runs to the same name never share one.
std::string TemporaryNameBeside(const std::string& path, std::string_view role);

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { Abandon(); }

  // Creates the temporary file for path; false with one line.
  bool Open(const std::string& path, std::string_view role, std::string* error);
  FILE* Stream() const { return file; }
  // Notes a failed write now, while errno still says why.
  void WriteFailed();
  // Completes the file and renames it into place; false with one line, and nothing left behind.
  bool Commit(std::string* error);
  // Removes the temporary file; the final name is not touched.
  void Abandon();

 private:
  std::string path;
  std::string temporary;
  FILE* file = nullptr;
  int writeError = 0;
};
