// Files on Windows, whose file systems already match names ignoring case. Only a file on disk
// counts for reading: a device name such as CON could wait for the keyboard, or never end.
// windows.h first: the other Windows headers take their types from it.
// clang-format off
#include <windows.h>
// clang-format on
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace platform {
namespace {

HANDLE OpenHandle(const std::string& path, DWORD access, DWORD creation) {
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, creation,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool OnDisk(HANDLE handle) { return GetFileType(handle) == FILE_TYPE_DISK; }

FileError LastWriteError() {
  const DWORD error = GetLastError();
  return (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) ? FileError::kDiskFull
                                                                       : FileError::kWriteFailed;
}

FileError WriteAll(HANDLE handle, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const DWORD piece = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
    DWORD written = 0;
    if (!WriteFile(handle, bytes, piece, &written, nullptr)) return LastWriteError();
    if (written == 0) return FileError::kDiskFull;
    bytes += written;
    count -= written;
  }
  return FileError::kNone;
}

FileError CopyContents(HANDLE source, HANDLE destination) {
  uint8_t buffer[4096];
  while (true) {
    DWORD got = 0;
    if (!ReadFile(source, buffer, sizeof buffer, &got, nullptr)) return FileError::kCannotWrite;
    if (got == 0) return FileError::kNone;
    if (FileError error = WriteAll(destination, buffer, got); error != FileError::kNone) {
      return error;
    }
  }
}

}  // namespace

struct WrittenFile {
  HANDLE handle = INVALID_HANDLE_VALUE;
  // Both empty when writing in place.
  std::string temporaryPath;
  std::string targetPath;
  bool failed = false;  // a write failed: the close discards the copy
};

FILE* OpenForRead(const std::string& name) {
  HANDLE handle = OpenHandle(name, GENERIC_READ, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  if (!OnDisk(handle)) {
    CloseHandle(handle);
    return nullptr;
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  FILE* file = _fdopen(descriptor, "rb");
  if (!file) _close(descriptor);
  return file;
}

std::string ResolveWriteName(const std::string& name) { return name; }

WrittenFile* OpenForWrite(const std::string& name, FileError* error) {
  auto file = std::make_unique<WrittenFile>();
  *error = FileError::kCannotWrite;
  const std::string target = ResolveWriteName(name);
  const DWORD attributes = GetFileAttributesA(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return nullptr;
  HANDLE original = INVALID_HANDLE_VALUE;
  if (exists) {
    // The file must itself be writable: a read-only file is refused, not replaced.
    original = OpenHandle(target, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    if (original == INVALID_HANDLE_VALUE) {
      file->handle = OpenHandle(target, GENERIC_WRITE, OPEN_EXISTING);
      if (file->handle == INVALID_HANDLE_VALUE) return nullptr;
      *error = FileError::kNone;
      return file.release();
    }
    if (!OnDisk(original)) {  // a device is written in place
      file->handle = original;
      *error = FileError::kNone;
      return file.release();
    }
  }
  for (int attempt = 0; attempt < 100 && file->handle == INVALID_HANDLE_VALUE; ++attempt) {
    file->temporaryPath =
        target + ".new" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
    file->handle = OpenHandle(file->temporaryPath, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
    if (file->handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file->handle == INVALID_HANDLE_VALUE) {
    if (original != INVALID_HANDLE_VALUE) CloseHandle(original);
    return nullptr;
  }
  file->targetPath = target;
  FileError result = FileError::kNone;
  if (original != INVALID_HANDLE_VALUE) {
    result = CopyContents(original, file->handle);
    CloseHandle(original);
  }
  if (result == FileError::kNone &&
      SetFilePointer(file->handle, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
    result = FileError::kCannotWrite;
  }
  if (result != FileError::kNone) {
    CloseHandle(file->handle);
    DeleteFileA(file->temporaryPath.c_str());
    *error = result;
    return nullptr;
  }
  *error = FileError::kNone;
  return file.release();
}

FileError WriteToFile(WrittenFile* file, const void* bytes, size_t count) {
  const FileError error = WriteAll(file->handle, static_cast<const uint8_t*>(bytes), count);
  if (error != FileError::kNone) file->failed = true;
  return error;
}

FileError CloseWrittenFile(WrittenFile* file) {
  const std::unique_ptr<WrittenFile> owned(file);
  FileError result = FileError::kNone;
  // A full disk can show only at the flush; a device has nothing to flush.
  if (OnDisk(file->handle) && !FlushFileBuffers(file->handle)) result = LastWriteError();
  if (!CloseHandle(file->handle) && result == FileError::kNone) result = FileError::kWriteFailed;
  if (file->temporaryPath.empty()) return result;
  if (result == FileError::kNone && !file->failed &&
      !MoveFileExA(file->temporaryPath.c_str(), file->targetPath.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    result = FileError::kCannotWrite;
  }
  if (result != FileError::kNone || file->failed) DeleteFileA(file->temporaryPath.c_str());
  return result;
}

namespace {

// A write stream over descriptor, or nullptr with errno kept and the descriptor closed.
FILE* StreamFor(int descriptor) {
  if (descriptor < 0) return nullptr;
  FILE* file = _fdopen(descriptor, "wb");
  if (file == nullptr) {
    const int error = errno;
    _close(descriptor);
    errno = error;
  }
  return file;
}

}  // namespace

FILE* CreateForWrite(const std::string& path) {
  // Not inherited, so that an ffmpeg started meanwhile cannot keep the file open.
  const int descriptor =
      _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
            _S_IREAD | _S_IWRITE);
  return StreamFor(descriptor);
}

FILE* OpenInPlaceForWrite(const std::string& path) {
  const int descriptor = _open(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
  return StreamFor(descriptor);
}

// A plain rename on Windows refuses to replace a file.
bool RenameReplacing(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return false;
}

}  // namespace platform
