// The file layer and the memory layer. Every call returns a sound error code.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/platform.h"
#include "soundsystem/internal.h"
#include "soundsystem/soundsystem.h"
#include "soundsystem/testing.h"

struct SoundFile {
  FILE* reader;  // reading goes through the platform's case-insensitive open
  int writer;    // writing uses a plain descriptor so that short writes and close errors are seen
  // Writing a regular file goes to a copy beside it, renamed over it at the close, so that a
  // failure half-way leaves the old file whole. Both empty when writing in place.
  std::string temporaryPath;
  std::string targetPath;
  bool failed;  // a write failed: the close discards the copy
};

namespace {

int16_t DiskErrorCode(int error) {
  return (error == ENOSPC || error == EDQUOT || error == EFBIG) ? kErrDiskFull
                                                                : kErrInvalidFileHandle;
}

// The file that name finally stands for when it is a symbolic link (which need not exist yet),
// so that a replacement goes beside the link's target and the link stays.
std::string FollowLinks(std::string path) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char link[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), link, sizeof link - 1);
    if (length < 0) return path;
    const std::string target(link, static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    path = (target.front() == '/' || slash == std::string::npos)
               ? target
               : path.substr(0, slash + 1) + target;
  }
  return path;  // a loop of links: the open fails on it
}

int16_t WriteAll(int descriptor, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(descriptor, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return DiskErrorCode(errno);
    }
    if (written == 0) return kErrDiskFull;
    bytes += written;
    count -= static_cast<size_t>(written);
  }
  return kErrOk;
}

// Copies every byte of source into destination from its start.
int16_t CopyContents(int source, int destination) {
  uint8_t buffer[4096];
  while (true) {
    const ssize_t got = ::read(source, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return kErrUnableToWrite;
    }
    if (got == 0) return kErrOk;
    if (int16_t error = WriteAll(destination, buffer, static_cast<size_t>(got))) return error;
  }
}

// Opens file->writer for the write: a copy of the existing regular file (or a new empty file)
// beside it, or the target itself when it is not a regular file (a device such as /dev/full).
int16_t OpenForReplace(const char* fileName, SoundFile* file) {
  const std::string target = FollowLinks(platform::ResolveWriteName(fileName));
  struct stat info;
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (exists && !S_ISREG(info.st_mode)) {
    file->writer = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    return file->writer < 0 ? kErrUnableToWrite : kErrOk;
  }
  int original = -1;
  if (exists) {
    // The file must itself be writable: a write-protected file is refused, not replaced.
    original = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
    if (original < 0) {
      file->writer = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
      // Writable but unreadable: its bytes cannot be copied, so it is written in place.
      return file->writer < 0 ? kErrUnableToWrite : kErrOk;
    }
  }
  for (int attempt = 0; attempt < 100 && file->writer < 0; ++attempt) {
    file->temporaryPath =
        target + ".new" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    file->writer = ::open(file->temporaryPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file->writer < 0 && errno != EEXIST) break;
  }
  if (file->writer < 0) {
    file->temporaryPath.clear();
    if (original >= 0) ::close(original);
    return kErrUnableToWrite;
  }
  file->targetPath = target;
  int16_t error = kErrOk;
  if (original >= 0) {
    error = CopyContents(original, file->writer);
    ::close(original);
    if (error == kErrOk && ::fchmod(file->writer, info.st_mode & 07777) != 0) {
      error = kErrUnableToWrite;
    }
    // Only root can give the copy the owner of the old file; others keep their own.
    [[maybe_unused]] const int owned = ::fchown(file->writer, info.st_uid, info.st_gid);
  }
  if (error == kErrOk && ::lseek(file->writer, 0, SEEK_SET) != 0) error = kErrUnableToWrite;
  if (error != kErrOk) {
    ::close(file->writer);
    file->writer = -1;
    ::unlink(file->temporaryPath.c_str());
    file->temporaryPath.clear();
  }
  return error;
}

// Makes the rename itself durable; a directory that cannot be synced has nothing to report.
void SyncDirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

}  // namespace

int16_t SoundMemAlloc(size_t bytes, void** block) {
  SoundSystemState& state = detail::State();
  *block = nullptr;
  if (state.memoryLimit != 0 &&
      (bytes > state.memoryLimit || state.bytesInUse > state.memoryLimit - bytes)) {
    return kErrOutOfMemory;
  }
  void* memory = std::malloc(bytes == 0 ? 1 : bytes);
  if (memory == nullptr) return kErrOutOfMemory;
  try {
    state.liveBlocks.emplace(memory, bytes);
  } catch (const std::bad_alloc&) {
    std::free(memory);
    return kErrOutOfMemory;
  }
  state.bytesInUse += bytes;
  *block = memory;
  return kErrOk;
}

int16_t SoundMemFree(void* block) {
  SoundSystemState& state = detail::State();
  auto entry = state.liveBlocks.find(block);
  if (entry == state.liveBlocks.end()) return kErrInvalidMemoryBlock;
  state.bytesInUse -= entry->second;
  state.liveBlocks.erase(entry);
  std::free(block);
  return kErrOk;
}

void SoundSetMemoryLimit(size_t bytes) { detail::State().memoryLimit = bytes; }

void ResetMemoryLayer() {
  SoundSystemState& state = detail::State();
  for (auto& [block, bytes] : state.liveBlocks) std::free(block);
  state.liveBlocks.clear();
  state.bytesInUse = 0;
  state.memoryLimit = 0;
}

int16_t SoundFileOpen(const char* fileName, SoundFileMode mode, SoundFile** file) {
  *file = nullptr;
  void* record = nullptr;
  if (int16_t error = SoundMemAlloc(sizeof(SoundFile), &record)) return error;
  auto* opened = new (record) SoundFile{nullptr, -1, {}, {}, false};
  if (mode == kFileRead) {
    opened->reader = platform::OpenForRead(fileName);
    if (opened->reader == nullptr) {
      opened->~SoundFile();
      SoundMemFree(record);
      return kErrFileNotFound;
    }
  } else {
    // An existing file keeps its bytes after the ones written: the copy starts as the whole file.
    if (int16_t error = OpenForReplace(fileName, opened)) {
      opened->~SoundFile();
      SoundMemFree(record);
      return error;
    }
  }
  *file = opened;
  return kErrOk;
}

int16_t SoundFileRead(SoundFile* file, void* buffer, size_t count) {
  if (file == nullptr || file->reader == nullptr) return kErrInvalidFileHandle;
  const size_t got = std::fread(buffer, 1, count, file->reader);
  if (got == count) return kErrOk;
  return std::ferror(file->reader) ? kErrInvalidFileHandle : kErrUnexpectedEnd;
}

int16_t SoundFileWrite(SoundFile* file, const void* buffer, size_t count) {
  if (file == nullptr || file->writer < 0) return kErrInvalidFileHandle;
  // A write that stores fewer bytes than asked is retried for the rest; storing nothing more
  // means the disk is full, which must not pass as success.
  const int16_t error = WriteAll(file->writer, static_cast<const uint8_t*>(buffer), count);
  if (error != kErrOk) file->failed = true;
  return error;
}

int16_t SoundFileSize(SoundFile* file, size_t* size) {
  if (file == nullptr || file->reader == nullptr) return kErrInvalidFileHandle;
  const long here = std::ftell(file->reader);
  if (here < 0 || std::fseek(file->reader, 0, SEEK_END) != 0) return kErrInvalidFileHandle;
  const long end = std::ftell(file->reader);
  if (end < 0 || std::fseek(file->reader, here, SEEK_SET) != 0) return kErrInvalidFileHandle;
  *size = static_cast<size_t>(end);
  return kErrOk;
}

int16_t SoundFileClose(SoundFile* file) {
  if (file == nullptr) return kErrInvalidFileHandle;
  int16_t result = kErrOk;
  if (file->reader != nullptr) {
    if (std::fclose(file->reader) != 0) result = kErrInvalidFileHandle;
  } else if (file->writer >= 0) {
    // Delayed allocation can report a full disk only at the flush; devices that cannot be
    // flushed (EINVAL, EROFS) have nothing to report.
    if (::fsync(file->writer) != 0 && errno != EINVAL && errno != EROFS) {
      result = DiskErrorCode(errno);
    }
    if (::close(file->writer) != 0 && errno != EINTR && result == kErrOk) {
      result = DiskErrorCode(errno);
    }
    if (!file->temporaryPath.empty()) {
      if (result == kErrOk && !file->failed &&
          ::rename(file->temporaryPath.c_str(), file->targetPath.c_str()) != 0) {
        result = kErrUnableToWrite;
      }
      if (result != kErrOk || file->failed) {
        ::unlink(file->temporaryPath.c_str());
      } else {
        SyncDirectoryOf(file->targetPath);
      }
    }
  }
  file->~SoundFile();
  if (int16_t error = SoundMemFree(file); error != kErrOk && result == kErrOk) result = error;
  return result;
}
