// DOS file names are case-insensitive: content copied from a DOS disk is often all upper-case, so
// a name that is absent as given is looked up ignoring case in its directory.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/platform.h"

namespace platform {
namespace {

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// The entry of name's directory that matches its last component ignoring ASCII case, with the
// directory part kept as given; empty when there is none. Of several, the smallest name wins,
// so the choice does not depend on the directory's order.
std::string FindIgnoringCase(const std::string& name) {
  const size_t slash = name.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  const std::string prefix = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.empty()) return {};
  DIR* dir = opendir(directory.c_str());
  if (!dir) return {};
  std::string best;
  while (const dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, base.c_str()) != 0) continue;
    if (best.empty() || best > entry->d_name) best = entry->d_name;
  }
  closedir(dir);
  return best.empty() ? std::string() : prefix + best;
}

FileError DiskError(int error) {
  return (error == ENOSPC || error == EDQUOT || error == EFBIG) ? FileError::kDiskFull
                                                                : FileError::kWriteFailed;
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

FileError WriteAll(int descriptor, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(descriptor, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return DiskError(errno);
    }
    if (written == 0) return FileError::kDiskFull;
    bytes += written;
    count -= static_cast<size_t>(written);
  }
  return FileError::kNone;
}

// Copies every byte of source into destination from its start.
FileError CopyContents(int source, int destination) {
  uint8_t buffer[4096];
  while (true) {
    const ssize_t got = ::read(source, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return FileError::kCannotWrite;
    }
    if (got == 0) return FileError::kNone;
    if (FileError error = WriteAll(destination, buffer, static_cast<size_t>(got));
        error != FileError::kNone) {
      return error;
    }
  }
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

struct WrittenFile {
  int descriptor = -1;  // a plain descriptor, so that short writes and close errors are seen
  // Both empty when writing in place.
  std::string temporaryPath;
  std::string targetPath;
  bool failed = false;  // a write failed: the close discards the copy
};

// Only a regular file counts: a FIFO or a device in its place could block the open or a read for
// ever, or never end, so it is treated as a file that cannot be read.
FILE* OpenForRead(const std::string& name) {
  std::string path = name;
  if (!Exists(path)) path = FindIgnoringCase(name);
  if (path.empty()) return nullptr;
  // Without O_NONBLOCK, opening a FIFO that nobody writes would wait for a writer.
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  struct stat info {};
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) ||
      fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(descriptor);
    return nullptr;
  }
  FILE* file = fdopen(descriptor, "rb");
  if (!file) close(descriptor);
  return file;
}

std::string ResolveWriteName(const std::string& name) {
  if (Exists(name)) return name;
  std::string found = FindIgnoringCase(name);
  return found.empty() ? name : found;
}

// The copy of an existing regular file (or a new empty file) beside it, or the target itself
// when it is not a regular file (a device such as /dev/full).
WrittenFile* OpenForWrite(const std::string& name, FileError* error) {
  auto file = std::make_unique<WrittenFile>();
  *error = FileError::kCannotWrite;
  const std::string target = FollowLinks(ResolveWriteName(name));
  struct stat info;
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (exists && !S_ISREG(info.st_mode)) {
    file->descriptor = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (file->descriptor < 0) return nullptr;
    *error = FileError::kNone;
    return file.release();
  }
  int original = -1;
  if (exists) {
    // The file must itself be writable: a write-protected file is refused, not replaced.
    original = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
    if (original < 0) {
      file->descriptor = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
      // Writable but unreadable: its bytes cannot be copied, so it is written in place.
      if (file->descriptor < 0) return nullptr;
      *error = FileError::kNone;
      return file.release();
    }
  }
  for (int attempt = 0; attempt < 100 && file->descriptor < 0; ++attempt) {
    file->temporaryPath =
        target + ".new" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    file->descriptor =
        ::open(file->temporaryPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file->descriptor < 0 && errno != EEXIST) break;
  }
  if (file->descriptor < 0) {
    if (original >= 0) ::close(original);
    return nullptr;
  }
  file->targetPath = target;
  FileError result = FileError::kNone;
  if (original >= 0) {
    result = CopyContents(original, file->descriptor);
    ::close(original);
    if (result == FileError::kNone && ::fchmod(file->descriptor, info.st_mode & 07777) != 0) {
      result = FileError::kCannotWrite;
    }
    // Only root can give the copy the owner of the old file; others keep their own.
    [[maybe_unused]] const int owned = ::fchown(file->descriptor, info.st_uid, info.st_gid);
  }
  if (result == FileError::kNone && ::lseek(file->descriptor, 0, SEEK_SET) != 0) {
    result = FileError::kCannotWrite;
  }
  if (result != FileError::kNone) {
    ::close(file->descriptor);
    ::unlink(file->temporaryPath.c_str());
    *error = result;
    return nullptr;
  }
  *error = FileError::kNone;
  return file.release();
}

FileError WriteToFile(WrittenFile* file, const void* bytes, size_t count) {
  // A write that stores fewer bytes than asked is retried for the rest; storing nothing more
  // means the disk is full, which must not pass as success.
  const FileError error = WriteAll(file->descriptor, static_cast<const uint8_t*>(bytes), count);
  if (error != FileError::kNone) file->failed = true;
  return error;
}

FileError CloseWrittenFile(WrittenFile* file) {
  const std::unique_ptr<WrittenFile> owned(file);
  FileError result = FileError::kNone;
  // Delayed allocation can report a full disk only at the flush; devices that cannot be
  // flushed (EINVAL, EROFS) have nothing to report.
  if (::fsync(file->descriptor) != 0 && errno != EINVAL && errno != EROFS) {
    result = DiskError(errno);
  }
  if (::close(file->descriptor) != 0 && errno != EINTR && result == FileError::kNone) {
    result = DiskError(errno);
  }
  if (file->temporaryPath.empty()) return result;
  if (result == FileError::kNone && !file->failed &&
      ::rename(file->temporaryPath.c_str(), file->targetPath.c_str()) != 0) {
    result = FileError::kCannotWrite;
  }
  if (result != FileError::kNone || file->failed) {
    ::unlink(file->temporaryPath.c_str());
  } else {
    SyncDirectoryOf(file->targetPath);
  }
  return result;
}

namespace {

// A write stream over descriptor, or nullptr with errno kept and the descriptor closed.
FILE* StreamFor(int descriptor) {
  if (descriptor < 0) return nullptr;
  FILE* file = fdopen(descriptor, "wb");
  if (file == nullptr) {
    const int error = errno;
    ::close(descriptor);
    errno = error;
  }
  return file;
}

}  // namespace

FILE* CreateForWrite(const std::string& path) {
  const int descriptor =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  return StreamFor(descriptor);
}

FILE* OpenInPlaceForWrite(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  return StreamFor(descriptor);
}

bool RenameReplacing(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace platform
