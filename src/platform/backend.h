// The backend contract inside the platform layer: the public routines keep the shared state (page
// 0, the DAC, the key buffer, the video mode) and hand timing, presentation and audio to the one
// current backend.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace platform::detail {

class Backend {
 public:
  virtual ~Backend() = default;
  virtual bool IsHeadless() const = 0;
  virtual int64_t TimeOfDayMicros() = 0;
  virtual void IdleUntil(int64_t todMicros) = 0;
  virtual void WaitRetrace() = 0;
  virtual void Pause(int ms) = 0;
  virtual void UnpacedFrame() = 0;
  virtual void FrameDone(uint32_t tick, int32_t showTime) = 0;
  // Called by KeyPending and ReadKey before they look at the buffer.
  virtual void PollKeys() = 0;
  virtual bool OpenDisplay(std::string* error) = 0;  // mode 13h
  virtual void CloseDisplay() = 0;                   // mode 3
  virtual bool UsesHostAudio() const = 0;
  virtual void Stop() = 0;  // closes what is open; the backend stays usable for the clock
};

std::unique_ptr<Backend> MakeHeadlessBackend(HeadlessOptions options);
// nullptr with a reason when withWindow and the video subsystem cannot start.
std::unique_ptr<Backend> MakeRealBackend(bool withWindow, std::string* error);

// Shared state the backends feed and read.
void PushKey(uint8_t code);
void RequestQuit();
int64_t ClockStartHundredths();  // as given to MarkClockStart; -1 before
bool ClockStarted();

// Retrace k (k >= 1) starts at floor(k * 1e6 / 70.086) us after the backend started; this gives
// the first start strictly after sinceStart.
int64_t NextRetraceStart(int64_t sinceStartMicros);

// Host audio through SDL, used by both backends.
bool HostOpenAudio(const AudioFormat& format, AudioCallback callback, std::string* error);
bool HostAudioAvailable();
void HostLockAudio();
void HostUnlockAudio();
void HostCloseAudio();
AudioStats HostAudioStatistics();

}  // namespace platform::detail
