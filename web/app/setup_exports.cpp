// The setup rules for the page: the menus `setup` would show and the bytes of "MIDAS.CFG" it would
// write, so that the page's settings form holds no rule of its own. Each call starts from the
// sound system as `setup` starts and runs the detection anew, with the page's audio answering for
// the host's.
#include <emscripten.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "setuprules/setuprules.h"
#include "soundsystem/soundsystem.h"

namespace {

struct SetupExportsState {
  std::string reply;  // the last answer handed to the page, alive until the next call
};
SetupExportsState exports;

constexpr const char* kStepKeys[] = {"card", "port", "irq", "dma", "mixRate", "outputMode"};

void AppendQuoted(std::string& out, const char* text) {
  out += '"';
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '"' || *c == '\\') out += '\\';
    out += *c;
  }
  out += '"';
}

void AppendMenu(std::string& out, const SetupMenu& menu) {
  out += "{\"key\":";
  AppendQuoted(out, kStepKeys[static_cast<int>(menu.step)]);
  out += ",\"title\":";
  AppendQuoted(out, menu.title);
  out += ",\"items\":[";
  for (size_t i = 0; i < menu.entries.size(); ++i) {
    if (i > 0) out += ',';
    AppendQuoted(out, menu.entries[i].c_str());
  }
  out += "],\"initial\":" + std::to_string(menu.initial) + ",\"box\":";
  if (menu.box == nullptr) {
    out += "null";
  } else {
    out += "{\"prompt\":";
    AppendQuoted(out, menu.box->prompt);
    out += ",\"digits\":" + std::to_string(menu.box->digits) +
           ",\"hex\":" + (menu.box->base == 16 ? "true" : "false") + "}";
  }
  out += '}';
}

// The sound system as `setup` starts, its detection run: the card menu, the card taken (-1 or a
// card beyond the menu: the preselected one) and the menus that card asks for. Nothing on a sound
// error, which the page's detection never gives.
bool Prepare(int card, SetupMenu* cardMenu, std::vector<SetupMenu>* menus, int* chosen) {
  platform::StartConsoleBackend();
  SoundSetDefaults();
  if (SetupCardMenu(cardMenu) != 0) return false;
  const int16_t detected = SoundSettings().deviceNumber;
  *chosen = card >= 0 && static_cast<size_t>(card) < cardMenu->entries.size() ? card
                                                                              : cardMenu->initial;
  return SetupChooseCard(*chosen, detected, menus) == 0;
}

}  // namespace

extern "C" {

// {"card": the card taken, "menus": [the card menu, then the menus it asks for]}, each menu with
// its key, title, items, preselected index and the entry box behind its last item ("Other"), or
// null when it has none. "null" on a sound error.
EMSCRIPTEN_KEEPALIVE const char* SetupMenusJson(int card) {
  SetupMenu cardMenu;
  std::vector<SetupMenu> menus;
  int chosen = 0;
  if (!Prepare(card, &cardMenu, &menus, &chosen)) return "null";
  exports.reply = "{\"card\":" + std::to_string(chosen) + ",\"menus\":[";
  AppendMenu(exports.reply, cardMenu);
  for (const SetupMenu& menu : menus) {
    exports.reply += ',';
    AppendMenu(exports.reply, menu);
  }
  exports.reply += "]}";
  return exports.reply.c_str();
}

// The 14 bytes `setup` writes for answers, as 28 lower-case hex digits. answers holds one line
// per menu after the card's, in order, "index" or "index typed-text"; a missing line or index -1
// takes the preselection. A refused typed entry gives "!" and the menu's title.
EMSCRIPTEN_KEEPALIVE const char* SetupBytesFor(int card, const char* answers) {
  SetupMenu cardMenu;
  std::vector<SetupMenu> menus;
  int chosen = 0;
  if (!Prepare(card, &cardMenu, &menus, &chosen)) return "!";
  const char* line = answers;
  for (const SetupMenu& menu : menus) {
    int index = -1;
    std::string typed;
    if (*line != '\0') {
      char* rest = nullptr;
      index = static_cast<int>(std::strtol(line, &rest, 10));
      const char* end = rest;
      while (*end != '\0' && *end != '\n') ++end;
      if (*rest == ' ') typed.assign(static_cast<const char*>(rest) + 1, end);
      line = *end == '\n' ? end + 1 : end;
    }
    if (index < 0) index = menu.initial;
    if (!SetupChoose(menu, index, typed.c_str())) {
      exports.reply = std::string("!") + menu.title;
      return exports.reply.c_str();
    }
  }
  const std::array<uint8_t, kSoundConfigBytes> bytes = SoundConfigBytes(SoundSettings());
  exports.reply.clear();
  for (uint8_t byte : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", byte);
    exports.reply += hex;
  }
  return exports.reply.c_str();
}

}  // extern "C"
