// Start-up and shutdown, module loading and playback. The player (libopenmpt) renders on the
// audio callback thread; the program thread touches what the two share only under LockAudio.
#include "soundsystem/soundsystem.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "soundsystem/internal.h"
#include "soundsystem/testing.h"

struct SoundModule {
  openmpt_module* player;
  int channels;
};

struct OfflineRender {
  openmpt_module* player;
  int rate, channels, bits;
};

namespace {

constexpr const char* kPartNames[kPartCount] = {
    "memory",   "timer",  "device",         "device drive",
    "channels", "player", "playing module", "music callback",
};

// The one instance of the sound system's state.
SoundSystemState state;

void Event(const char* name) {
  if (state.eventHook != nullptr) state.eventHook(name);
}

constexpr size_t kChunkFrames = 1024;
// Longer than any row of a module can last (speed 31 at 32 beats a minute is under 2.5 s).
constexpr double kLongestRowSeconds = 5;

// Renders up to frames frames of player output in the given format; returns the frames made.
size_t RenderFrames(openmpt_module* player, int rate, int channels, int bits, uint8_t* out,
                    size_t frames) {
  int16_t chunk[kChunkFrames * 2];
  size_t done = 0;
  while (done < frames) {
    const size_t want = std::min(kChunkFrames, frames - done);
    const size_t got = channels == 1
                           ? openmpt_module_read_mono(player, rate, want, chunk)
                           : openmpt_module_read_interleaved_stereo(player, rate, want, chunk);
    const size_t samples = got * static_cast<size_t>(channels);
    if (bits == 8) {
      uint8_t* target = out + done * static_cast<size_t>(channels);
      for (size_t i = 0; i < samples; ++i) {
        target[i] = static_cast<uint8_t>((chunk[i] >> 8) + 128);  // unsigned 8-bit, 128 silent
      }
    } else {
      std::memcpy(out + done * static_cast<size_t>(channels) * 2, chunk, samples * 2);
    }
    done += got;
    if (got < want) break;
  }
  return done;
}

void FillSilence(uint8_t* out, size_t bytes, int bits) {
  std::memset(out, bits == 8 ? 128 : 0, bytes);
}

// The audio thread: SDL holds the device lock while this runs.
void AudioCallback(uint8_t* out, int bytes) {
  state.callbackCount.fetch_add(1, std::memory_order_relaxed);
  const platform::AudioFormat& format = state.outputFormat;
  const size_t frameBytes = static_cast<size_t>(format.channels * format.bits / 8);
  size_t made = 0;
  if (state.playingModule != nullptr && !state.songEnded && state.started[kPartMusicCallback]) {
    const size_t frames = static_cast<size_t>(bytes) / frameBytes;
    const size_t got = RenderFrames(state.playingModule->player, format.rate, format.channels,
                                    format.bits, out, frames);
    if (got < frames) state.songEnded = true;  // the song plays once, then silence
    made = got * frameBytes;
  }
  FillSilence(out + made, static_cast<size_t>(bytes) - made, format.bits);
}

// The output format for an output mode, kept within the device's mode set; mode 0 takes 16-bit
// stereo where the set allows.
platform::AudioFormat FormatFor(int16_t outputMode, uint8_t modeSet, uint16_t rate) {
  bool stereo = (outputMode & kModeStereo) != 0 ||
                ((outputMode & kModeMono) == 0 && (modeSet & kModeStereo) != 0);
  if (stereo && (modeSet & kModeStereo) == 0) stereo = false;
  if (!stereo && (modeSet & kModeMono) == 0) stereo = true;
  bool sixteen = (outputMode & kMode16Bit) != 0 ||
                 ((outputMode & kMode8Bit) == 0 && (modeSet & kMode16Bit) != 0);
  if (sixteen && (modeSet & kMode16Bit) == 0) sixteen = false;
  if (!sixteen && (modeSet & kMode8Bit) == 0) sixteen = true;
  return {rate, stereo ? 2 : 1, sixteen ? 16 : 8};
}

void ApplyRenderSettings(openmpt_module* player, int interpolation) {
  openmpt_module_set_repeat_count(player, 0);
  openmpt_module_ctl_set_boolean(player, "render.resampler.emulate_amiga", 0);
  openmpt_module_set_render_param(player, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH,
                                  interpolation);
}

// Reads the module file and hands it to the player.
int16_t LoadPlayer(const char* fileName, openmpt_module** player) {
  *player = nullptr;
  SoundFile* file = nullptr;
  if (int16_t error = SoundFileOpen(fileName, kFileRead, &file)) return error;
  size_t size = 0;
  if (int16_t error = SoundFileSize(file, &size)) {
    SoundFileClose(file);
    return error;
  }
  constexpr size_t kSignatureOffset = 1080;
  if (size < kSignatureOffset + 4) {
    SoundFileClose(file);
    return kErrInvalidModule;
  }
  void* data = nullptr;
  if (int16_t error = SoundMemAlloc(size, &data)) {
    SoundFileClose(file);
    return error;
  }
  int16_t error = SoundFileRead(file, data, size);
  if (int16_t closeError = SoundFileClose(file); error == kErrOk) error = closeError;
  if (error == kErrOk &&
      !SoundKnownModuleSignature(static_cast<const uint8_t*>(data) + kSignatureOffset)) {
    error = kErrInvalidModule;
  }
  if (error == kErrOk) {
    int playerError = OPENMPT_ERROR_OK;
    *player = openmpt_module_create_from_memory2(data, size, openmpt_log_func_silent, nullptr,
                                                 openmpt_error_func_store, nullptr, &playerError,
                                                 nullptr, nullptr);
    if (*player == nullptr) {
      error = playerError == OPENMPT_ERROR_OUT_OF_MEMORY ? kErrOutOfMemory : kErrInvalidModule;
    }
  }
  SoundMemFree(data);  // the player keeps its own copy
  return error;
}

}  // namespace

SoundSystemState& detail::State() { return state; }

void ClearStartedMarks() { std::fill(std::begin(state.started), std::end(state.started), false); }

bool SoundKnownModuleSignature(const uint8_t* s) {
  auto digit = [](uint8_t c) { return c >= '0' && c <= '9'; };
  const auto is = [s](const char* text) { return std::memcmp(s, text, 4) == 0; };
  if (is("M.K.") || is("M!K!") || is("FLT4") || is("OCTA")) return true;
  if (digit(s[0]) && s[1] == 'C' && s[2] == 'H' && s[3] == 'N') return true;
  if (digit(s[0]) && digit(s[1]) && s[2] == 'C' && s[3] == 'H') return true;
  return s[0] == 'T' && s[1] == 'D' && s[2] == 'Z' && digit(s[3]);
}

int16_t SoundInit() {
  const SoundConfig& config = state.config;
  // Settings that name no device, or a rate some devices would divide by, never reach one.
  const int16_t deviceNumber = config.deviceNumber;
  if (deviceNumber < -1 || deviceNumber >= kSoundDeviceCount || config.mixRate == 0) {
    return kErrInvalidArguments;
  }
  SoundDevice* table = SoundDeviceTable();
  const auto cardTypeFits = [&](int index) {
    return config.cardType == -1 ||
           (config.cardType >= 1 && config.cardType <= table[index].cardCount);
  };
  if (deviceNumber != -1 && !cardTypeFits(deviceNumber)) return kErrInvalidArguments;

  if (deviceNumber == -1) {
    if (int16_t error = SoundDetectDevice()) return error;
    if (!cardTypeFits(config.deviceNumber)) return kErrInvalidArguments;
  } else if (config.port == -1 && config.irq == -1 && config.dma == -1) {
    int present = 0;  // whether the card was found is not looked at
    if (int16_t error = table[deviceNumber].detect(&table[deviceNumber], &present)) return error;
  }
  const int index = config.deviceNumber;
  SoundDevice& device = table[index];
  if (config.port != -1) device.port = config.port;
  if (config.irq != -1) device.irq = config.irq;
  if (config.dma != -1) device.dma = config.dma;
  if (config.cardType != -1) device.cardType = config.cardType;

  state.started[kPartMemory] = true;
  state.started[kPartTimer] = true;

  state.activeDevice = index;
  if (index != kNoSoundDevice) {
    // A card plays only what its type can: the final type sets the modes, as detection would.
    device.modeSet = ModeSetForCardType(index, device.cardType);
    state.outputFormat = FormatFor(config.outputMode, device.modeSet, config.mixRate);
    state.songEnded = false;
    std::string reason;
    if (!platform::OpenAudio(state.outputFormat, AudioCallback, &reason)) {
      return kErrHardwareFailure;
    }
  }
  state.started[kPartDevice] = true;
  state.started[kPartDeviceDrive] = true;
  return kErrOk;
}

int16_t SoundClose() {
  // The shutdown step of each started part, last started first.
  for (int part = kPartCount - 1; part >= 0; --part) {
    if (!state.started[part]) continue;
    if (state.failNextClose != 0) {
      const int16_t code = state.failNextClose;
      state.failNextClose = 0;
      SoundUninitError(code);
    }
    if (part == kPartMusicCallback || part == kPartPlayingModule) {
      // The audio thread reads these marks and the module: changed only under its lock.
      platform::LockAudio();
      state.playingModule = nullptr;
      state.started[part] = false;
      platform::UnlockAudio();
    } else {
      if (part == kPartDevice && state.activeDevice != kNoSoundDevice) platform::CloseAudio();
      state.started[part] = false;
    }
    Event((std::string("close ") + kPartNames[part]).c_str());
  }
  return kErrOk;
}

int16_t SoundLoadModule(const char* fileName, SoundModule** module) {
  *module = nullptr;
  openmpt_module* player = nullptr;
  if (int16_t error = LoadPlayer(fileName, &player)) return error;
  void* record = nullptr;
  if (int16_t error = SoundMemAlloc(sizeof(SoundModule), &record)) {
    openmpt_module_destroy(player);
    return error;
  }
  auto* loaded = static_cast<SoundModule*>(record);
  loaded->player = player;
  loaded->channels = openmpt_module_get_num_channels(player);
  state.loadedModules.push_back(loaded);
  *module = loaded;
  return kErrOk;
}

int16_t SoundPlayModule(SoundModule* module, int extraChannels) {
  if (module == nullptr || extraChannels < 0) return kErrInvalidArguments;
  if (!state.started[kPartDevice]) return kErrInvalidArguments;
  state.started[kPartChannels] = true;
  ApplyRenderSettings(module->player, InterpolationForDevice(state.activeDevice));
  openmpt_module_set_position_order_row(module->player, 0, 0);
  state.started[kPartPlayer] = true;
  platform::LockAudio();
  state.playingModule = module;
  state.songEnded = false;
  state.started[kPartPlayingModule] = true;
  state.started[kPartMusicCallback] = true;
  platform::UnlockAudio();
  Event("play");
  return kErrOk;
}

int16_t SoundStopModule(SoundModule* module) {
  if (module == nullptr) return kErrInvalidArguments;
  // The audio thread lets go of the module before anything of it is released.
  platform::LockAudio();
  if (state.playingModule == module) {
    state.playingModule = nullptr;
    state.started[kPartMusicCallback] = false;
    state.started[kPartPlayingModule] = false;
  }
  platform::UnlockAudio();
  state.started[kPartPlayer] = false;
  state.started[kPartChannels] = false;
  Event("stop");
  return kErrOk;
}

int16_t SoundSetSongPosition(double seconds) {
  if (!(seconds >= 0)) return kErrInvalidArguments;
  platform::LockAudio();
  SoundModule* module = state.started[kPartMusicCallback] ? state.playingModule : nullptr;
  if (module != nullptr) {
    // The player lands on the start of a row at or before the moment; the rest is rendered away.
    const double landed = openmpt_module_set_position_seconds(module->player, seconds);
    const platform::AudioFormat& format = state.outputFormat;
    auto skip = static_cast<size_t>(std::max(0.0, seconds - landed) * format.rate);
    std::vector<uint8_t> scratch(kChunkFrames * 4);
    // A landing far before the moment means the moment lies past the song's end.
    state.songEnded = seconds - landed > kLongestRowSeconds;
    while (skip > 0 && !state.songEnded) {
      const size_t frames = std::min(skip, kChunkFrames);
      if (RenderFrames(module->player, format.rate, format.channels, format.bits, scratch.data(),
                       frames) < frames) {
        state.songEnded = true;
      }
      skip -= frames;
    }
  }
  platform::UnlockAudio();
  return kErrOk;
}

int16_t SoundFreeModule(SoundModule* module) {
  if (module == nullptr) return kErrInvalidArguments;
  if (state.playingModule == module) SoundStopModule(module);
  openmpt_module* player = module->player;
  if (int16_t error = SoundMemFree(module)) return error;
  openmpt_module_destroy(player);
  std::erase(state.loadedModules, module);
  return kErrOk;
}

OfflineRender* OpenOfflineRender(const char* fileName, int rate, int channels, int bits,
                                 std::string* error) {
  if (rate <= 0 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16)) {
    if (error != nullptr) *error = SoundErrorMessage(kErrInvalidArguments);
    return nullptr;
  }
  openmpt_module* player = nullptr;
  if (int16_t code = LoadPlayer(fileName, &player)) {
    if (error != nullptr) *error = SoundErrorMessage(code);
    return nullptr;
  }
  // Rendered as the device that auto-detection gives on a machine with sound would play it.
  ApplyRenderSettings(player, InterpolationForDevice(kSoundBlasterDevice));
  // Random dither would make every rendering differ; an offline one must give the same samples.
  openmpt_module_ctl_set_integer(player, "dither", 0);
  return new OfflineRender{player, rate, channels, bits};
}

size_t RenderOffline(OfflineRender* render, uint8_t* out, size_t bytes) {
  const size_t frameBytes = static_cast<size_t>(render->channels * render->bits / 8);
  const size_t frames = RenderFrames(render->player, render->rate, render->channels, render->bits,
                                     out, bytes / frameBytes);
  return frames * frameBytes;
}

void CloseOfflineRender(OfflineRender* render) {
  if (render == nullptr) return;
  openmpt_module_destroy(render->player);
  delete render;
}

void ResetSoundSystemState() {
  if (state.started[kPartDevice] && state.activeDevice != kNoSoundDevice) platform::CloseAudio();
  for (SoundModule* module : state.loadedModules) openmpt_module_destroy(module->player);
  ResetMemoryLayer();  // the module records among the blocks
  state.config = kDefaultSoundConfig;
  state.devices = InitialDeviceTable();
  ClearStartedMarks();
  state.loadedModules.clear();
  state.playingModule = nullptr;
  state.songEnded = false;
  state.outputFormat = {44100, 2, 16};
  state.activeDevice = kNoSoundDevice;
  state.failNextClose = 0;
  state.eventHook = nullptr;
  state.callbackCount.store(0);
}

void SoundFailNextClose(int16_t code) { state.failNextClose = code; }
uint64_t SoundCallbackCount() { return state.callbackCount.load(); }
void SetSoundEventHook(void (*hook)(const char*)) { state.eventHook = hook; }
