// Pictures that the show puts on screen in one another's colours (a reveal over the other under
// its palette, or the palette of the first for all): the generator quantises each group into one
// palette, and the content test checks that the files carry it.
#pragma once

#include <string>
#include <vector>

inline const std::vector<std::vector<std::string>> kPaletteGroups = {
    {"greater.pcx", "hasno.pcx", "thathe.pcx", "tovan3.pcx", "tovan9.pcx"},
    {"tovan12.pcx", "thanthis.pcx"},
    {"hislife.pcx", "tovan2.pcx"},
    {"hands.pcx", "feet.pcx"},
    {"c1256.pcx", "c1c256.pcx", "c1d256.pcx"},
    {"gly.pcx", "sunset.pcx"},
    {"jphoto.pcx", "people.pcx"},
    {"tovan1.pcx", "tovan5.pcx"},
    {"c4256.pcx", "3c256.pcx"},
};
