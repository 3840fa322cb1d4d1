// What the tests reach in the setup rules beyond the public header: the card list behind the card
// menu and the entry boxes' number parsers.
#pragma once

#include <cstdint>
#include <vector>

#include "setuprules/setuprules.h"

// One entry of the card menu: a card name of a device, in table order.
struct SetupCard {
  int16_t device;
  int16_t cardType;  // counted from 1
  const char* name;
};
std::vector<SetupCard> SetupCards();

int32_t ParseHex(const char* text);      // -1 for any non-hex character; "" is 0; 32-bit wrap
int32_t ParseDecimal(const char* text);  // -1 for any non-digit; "" is 0; 32-bit wrap
