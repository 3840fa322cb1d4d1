// The file layer and the memory layer. Every call returns a sound error code.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/platform.h"
#include "soundsystem/internal.h"
#include "soundsystem/soundsystem.h"
#include "soundsystem/testing.h"

// Gives the sound system files and memory whose failures come back as sound error codes. An open
// file is a record taken from SoundMemAlloc with either reader or writer set, and that choice
// decides which operations accept it. Blocks are entered in the shared state's liveBlocks with
// their size, so file records count towards the memory limit too. Each successful open needs one
// SoundFileClose, which also frees the record.
struct SoundFile {
  FILE* reader;                   // reading goes through the platform's case-insensitive open
  platform::WrittenFile* writer;  // writing replaces the file whole at the close
};

namespace {

int16_t SoundErrorOf(platform::FileError error) {
  switch (error) {
    case platform::FileError::kNone:
      return kErrOk;
    case platform::FileError::kDiskFull:
      return kErrDiskFull;
    case platform::FileError::kWriteFailed:
      return kErrInvalidFileHandle;
    case platform::FileError::kCannotWrite:
      break;
  }
  return kErrUnableToWrite;
}

}  // namespace

int16_t SoundMemAlloc(size_t bytes, void** block) {
  SoundSystemState& state = detail::State();
  *block = nullptr;
  // Written as a subtraction so that the sum cannot overflow; the first test keeps the subtraction
  // from wrapping. With a limit of 100 and 60 in use, a request for 50 is refused because 60
  // exceeds 50.
  if (state.memoryLimit != 0 &&
      (bytes > state.memoryLimit || state.bytesInUse > state.memoryLimit - bytes)) {
    return kErrOutOfMemory;
  }
  // A request for no bytes still gets a block of its own, so a null pointer here can only mean
  // failure.
  void* memory = std::malloc(bytes == 0 ? 1 : bytes);
  if (memory == nullptr) return kErrOutOfMemory;
  try {
    state.liveBlocks.emplace(memory, bytes);
  } catch (const std::bad_alloc&) {
    // A block missing from liveBlocks could not be released through SoundMemFree, so it is given
    // back at once.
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
  // Null, a foreign pointer and a second free all end here, before std::free is reached.
  if (entry == state.liveBlocks.end()) return kErrInvalidMemoryBlock;
  // The size has to be read before the erase, which invalidates entry.
  state.bytesInUse -= entry->second;
  state.liveBlocks.erase(entry);
  std::free(block);
  return kErrOk;
}

void SoundSetMemoryLimit(size_t bytes) { detail::State().memoryLimit = bytes; }

// Frees raw memory only. Whatever a block refers to must be released first, as
// ResetSoundSystemState does with the players.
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
  auto* opened = new (record) SoundFile{nullptr, nullptr};
  if (mode == kFileRead) {
    opened->reader = platform::OpenForRead(fileName);
    if (opened->reader == nullptr) {
      // A failed open gives its record back, so nothing stays counted as in use.
      opened->~SoundFile();
      SoundMemFree(record);
      return kErrFileNotFound;
    }
  } else {
    // An existing file keeps its bytes after the ones written: the copy starts as the whole file.
    platform::FileError error = platform::FileError::kNone;
    opened->writer = platform::OpenForWrite(fileName, &error);
    if (opened->writer == nullptr) {
      opened->~SoundFile();
      SoundMemFree(record);
      return SoundErrorOf(error);
    }
  }
  *file = opened;
  return kErrOk;
}

int16_t SoundFileRead(SoundFile* file, void* buffer, size_t count) {
  if (file == nullptr || file->reader == nullptr) return kErrInvalidFileHandle;
  const size_t got = std::fread(buffer, 1, count, file->reader);
  if (got == count) return kErrOk;
  // A short read without a stream error means the file ended; the buffer may then be partly
  // filled.
  return std::ferror(file->reader) ? kErrInvalidFileHandle : kErrUnexpectedEnd;
}

int16_t SoundFileWrite(SoundFile* file, const void* buffer, size_t count) {
  if (file == nullptr || file->writer == nullptr) return kErrInvalidFileHandle;
  return SoundErrorOf(platform::WriteToFile(file->writer, buffer, count));
}

// Measures by seeking to the end and returns to the old position, so reading can go on where it
// was. Size is set only once that has worked.
int16_t SoundFileSize(SoundFile* file, size_t* size) {
  if (file == nullptr || file->reader == nullptr) return kErrInvalidFileHandle;
  const long here = std::ftell(file->reader);
  if (here < 0 || std::fseek(file->reader, 0, SEEK_END) != 0) return kErrInvalidFileHandle;
  const long end = std::ftell(file->reader);
  if (end < 0 || std::fseek(file->reader, here, SEEK_SET) != 0) return kErrInvalidFileHandle;
  *size = static_cast<size_t>(end);
  return kErrOk;
}

// The record is released even when closing fails, so the handle must not be used again whatever
// the result.
int16_t SoundFileClose(SoundFile* file) {
  if (file == nullptr) return kErrInvalidFileHandle;
  int16_t result = kErrOk;
  if (file->reader != nullptr) {
    if (std::fclose(file->reader) != 0) result = kErrInvalidFileHandle;
  } else if (file->writer != nullptr) {
    result = SoundErrorOf(platform::CloseWrittenFile(file->writer));
  }
  file->~SoundFile();
  // The first failure is the one reported; an error from freeing counts only if the close went
  // well.
  if (int16_t error = SoundMemFree(file); error != kErrOk && result == kErrOk) result = error;
  return result;
}
