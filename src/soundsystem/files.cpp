// The file layer and the memory layer. Every call returns a sound error code.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <unordered_map>

#include "platform/platform.h"
#include "soundsystem/internal.h"
#include "soundsystem/soundsystem.h"

struct SoundFile {
  FILE* reader;  // reading goes through the platform's case-insensitive open
  int writer;    // writing uses a plain descriptor so that short writes and close errors are seen
};

namespace {

std::unordered_map<void*, size_t> liveBlocks;
size_t bytesInUse = 0;
size_t memoryLimit = 0;

int16_t DiskErrorCode(int error) {
  return (error == ENOSPC || error == EDQUOT) ? kErrDiskFull : kErrInvalidFileHandle;
}

}  // namespace

int16_t SoundMemAlloc(size_t bytes, void** block) {
  *block = nullptr;
  if (memoryLimit != 0 && (bytes > memoryLimit || bytesInUse > memoryLimit - bytes)) {
    return kErrOutOfMemory;
  }
  void* memory = std::malloc(bytes == 0 ? 1 : bytes);
  if (memory == nullptr) return kErrOutOfMemory;
  try {
    liveBlocks.emplace(memory, bytes);
  } catch (const std::bad_alloc&) {
    std::free(memory);
    return kErrOutOfMemory;
  }
  bytesInUse += bytes;
  *block = memory;
  return kErrOk;
}

int16_t SoundMemFree(void* block) {
  auto entry = liveBlocks.find(block);
  if (entry == liveBlocks.end()) return kErrInvalidMemoryBlock;
  bytesInUse -= entry->second;
  liveBlocks.erase(entry);
  std::free(block);
  return kErrOk;
}

void SoundSetMemoryLimit(size_t bytes) { memoryLimit = bytes; }

void ResetMemoryLayer() {
  for (auto& [block, bytes] : liveBlocks) std::free(block);
  liveBlocks.clear();
  bytesInUse = 0;
  memoryLimit = 0;
}

int16_t SoundFileOpen(const char* fileName, SoundFileMode mode, SoundFile** file) {
  *file = nullptr;
  void* record = nullptr;
  if (int16_t error = SoundMemAlloc(sizeof(SoundFile), &record)) return error;
  auto* opened = static_cast<SoundFile*>(record);
  opened->reader = nullptr;
  opened->writer = -1;
  if (mode == kFileRead) {
    opened->reader = platform::OpenForRead(fileName);
    if (opened->reader == nullptr) {
      SoundMemFree(record);
      return kErrFileNotFound;
    }
  } else {
    // An existing file is not truncated: a longer file keeps its bytes after the ones written.
    const std::string path = platform::ResolveWriteName(fileName);
    opened->writer = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (opened->writer < 0) {
      opened->writer = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    }
    if (opened->writer < 0) {
      SoundMemFree(record);
      return kErrUnableToWrite;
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
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  while (count > 0) {
    const ssize_t written = ::write(file->writer, bytes, count);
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
  }
  if (int16_t error = SoundMemFree(file); error != kErrOk && result == kErrOk) result = error;
  return result;
}
