#include "pictures.h"

// In the order the show first loads them.
const PictureSpec kPictures[kPictureCount] = {
    {"earths.pcx", PaintEarths},   {"planets.pcx", PaintPlanets},   {"pl2nets.pcx", PaintPl2nets},
    {"earth2s.pcx", PaintEarth2s}, {"e3.pcx", PaintE3},             {"e2.pcx", PaintE2},
    {"people.pcx", PaintPeople},   {"gly.pcx", PaintGly},           {"jphoto.pcx", PaintJphoto},
    {"VkHeals.pcx", PaintVkHeals}, {"Tovan7.pcx", PaintTovan7},     {"greater.pcx", PaintGreater},
    {"tovan10.pcx", PaintTovan10}, {"tovan9.pcx", PaintTovan9},     {"hasno.pcx", PaintHasno},
    {"tovan12.pcx", PaintTovan12}, {"thanthis.pcx", PaintThanthis}, {"thathe.pcx", PaintThathe},
    {"tovan3.pcx", PaintTovan3},   {"hislife.pcx", PaintHislife},   {"tovan2.pcx", PaintTovan2},
    {"tovan5.pcx", PaintTovan5},   {"forhis.pcx", PaintForhis},     {"jbig.pcx", PaintJbig},
    {"c4256.pcx", PaintC4},        {"3c256.pcx", Paint3c},          {"hands.pcx", PaintHands},
    {"feet.pcx", PaintFeet},       {"tovan4.pcx", PaintTovan4},     {"tovan1.pcx", PaintTovan1},
    {"c1256.pcx", PaintC1},        {"c1c256.pcx", PaintC1c},        {"c1d256.pcx", PaintC1d},
    {"sky1.pcx", PaintSky1},       {"silou.pcx", PaintSilou},       {"tovan6.pcx", PaintTovan6},
    {"sky3.pcx", PaintSky3},       {"sunset.pcx", PaintSunset},     {"goddem.pcx", PaintGoddem},
    {"whilewe.pcx", PaintWhilewe},
};
