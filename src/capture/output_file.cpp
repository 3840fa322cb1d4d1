/*
 * Takes one output from a path check to a finished file. Open makes a hidden temporary file beside
 * the target, the caller writes to its stream, and Commit flushes, closes and renames it. The
 * first failure is kept in writeError, so one failed write makes Commit discard everything.
 * Abandon may run at any point, even twice, because it clears what it releases.
 */
#include "capture/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

std::string CannotWrite(const std::string& path, int code) {
  return "cannot write " + path + ": " + std::strerror(code);
}

// A bare name such as "out.png" has an empty parent, which stands for the current folder.
std::filesystem::path FolderOf(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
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
  temporary = TemporaryNameBeside(finalPath, role);
  // A file left under this name can only be from a run that died with this process id.
  const int fd =
      open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd >= 0) file = fdopen(fd, "wb");
  // Abandon left file null, so a failed open and a failed fdopen both arrive here; only the latter
  // has a descriptor to close.
  if (file == nullptr) {
    *error = CannotWrite(path, errno);
    if (fd >= 0) close(fd);
    std::remove(temporary.c_str());
    temporary.clear();
    return false;
  }
  writeError = 0;
  return true;
}

void OutputFile::WriteFailed() {
  // Later failures are often consequences, so the first code stays; EIO stands in when errno is 0,
  // since 0 here means success.
  if (writeError == 0) writeError = errno != 0 ? errno : EIO;
}

bool OutputFile::Commit(std::string* error) {
  if (file == nullptr) {
    *error = CannotWrite(path, EBADF);
    return false;
  }
  if (std::fflush(file) != 0 || std::ferror(file) != 0) WriteFailed();
  const int closed = std::fclose(file);
  // fclose releases the stream even when it fails, so Abandon must not close it again.
  file = nullptr;
  if (closed != 0) WriteFailed();
  if (writeError == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) WriteFailed();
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
