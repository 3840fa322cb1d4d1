#include "capture/output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"

namespace {

std::string CannotWrite(const std::string& path, int code) {
  return "cannot write " + path + ": " + std::strerror(code);
}

std::filesystem::path FolderOf(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// An existing name that is not a regular file: a device such as /dev/null or /dev/stdout, a FIFO.
// Renaming over it would replace the device itself, so such an output is written in place.
bool IsSpecialFile(const std::string& path) {
  std::error_code code;
  const std::filesystem::file_status status = std::filesystem::status(path, code);
  return !code && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
         !std::filesystem::is_directory(status);
}

}  // namespace

bool CheckOutputPath(const std::string& path, std::string* error) {
  std::error_code code;
  if (std::filesystem::is_directory(path, code)) {
    *error = CannotWrite(path, EISDIR);
    return false;
  }
  const std::filesystem::path folder = FolderOf(path);
  if (!std::filesystem::is_directory(folder, code)) {
    *error = CannotWrite(path, ENOENT) + " (no folder " + folder.string() + ")";
    return false;
  }
  return true;
}

std::string TemporaryNameBeside(const std::string& path, std::string_view role) {
  return (FolderOf(path) / (".capture-" + std::to_string(getpid()) + "." + std::string(role)))
      .string();
}

bool OutputFile::Open(const std::string& finalPath, std::string_view role, std::string* error) {
  Abandon();
  if (!CheckOutputPath(finalPath, error)) return false;
  path = finalPath;
  writeError = 0;
  if (IsSpecialFile(finalPath)) {
    file = platform::OpenInPlaceForWrite(finalPath);
    if (file == nullptr) {
      *error = CannotWrite(path, errno);
      return false;
    }
    return true;
  }
  temporary = TemporaryNameBeside(finalPath, role);
  // A file left under this name can only be from a run that died with this process id.
  file = platform::CreateForWrite(temporary);
  if (file == nullptr) {
    *error = CannotWrite(path, errno);
    std::remove(temporary.c_str());
    temporary.clear();
    return false;
  }
  writeError = 0;
  return true;
}

void OutputFile::WriteFailed() {
  if (writeError == 0) writeError = errno != 0 ? errno : EIO;
}

bool OutputFile::Commit(std::string* error) {
  if (file == nullptr) {
    *error = CannotWrite(path, EBADF);
    return false;
  }
  if (std::fflush(file) != 0 || std::ferror(file) != 0) WriteFailed();
  const int closed = std::fclose(file);
  file = nullptr;
  if (closed != 0) WriteFailed();
  if (writeError == 0 && !temporary.empty() && !platform::RenameReplacing(temporary, path))
    WriteFailed();
  if (writeError != 0) {
    *error = CannotWrite(path, writeError);
    Abandon();
    return false;
  }
  temporary.clear();
  return true;
}

void OutputFile::Abandon() {
  if (file != nullptr) std::fclose(file);
  file = nullptr;
  if (!temporary.empty()) std::remove(temporary.c_str());
  temporary.clear();
}
