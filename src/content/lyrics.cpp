// The song's words, one line per lyric cue, and the cue times they appear after.
#include "content/content.h"

const int32_t kLyricCueTimes[kLyricLineCount + 2] = {
    0,  // unused: lines count from 1
    0,     0,     0,     0,     2983,  3488,  3994,  4543,  5048,  5416,   // 1-10
    5669,  5927,  6169,  6421,  6712,  6970,  7229,  7443,  7685,  7954,   // 11-20
    8492,  8734,  10387, 10859, 11370, 11842, 12051, 12315, 12540, 12793,  // 21-30
    13040, 13292, 13540, 13787, 14407, 14607, 14797, 15050, 15297, 15588,  // 31-40
    15802, 16061, 16346, 16566, 16819, 17005, 17346, 17582, 17873, 19466,  // 41-50
    19606, 19966, 20116, 20466, 20606, 20911, 21471, 21621, 21987, 22487,  // 51-60
    22637, 22921, 23536, 23696, 24025, 24175, 24541, 24964, 25164, 25530,  // 61-70
    26035, 26557, 26703, 26963, 27480, 27721, 27947, 29759, 29957, 30182,  // 71-80
    30682, 31154, 31440, 31703, 31918, 32203, 32698, 32928, 33214, 0,      // 81-90
};

// The song's words: creation, the fall, and the way home, one line per cue.
const std::string_view kLyricLines[kLyricLineCount + 1] = {
    "",
    "OUT OF THE DARK AND DEEP",     // 1
    "BEFORE THE STARS WERE LIT",    // 2
    "THE WORLDS WERE TURNING",      // 3
    "WAITING FOR A WORD",           // 4
    "AND THE WORD WAS SPOKEN",      // 5
    "LET THERE BE LIGHT",           // 6
    "THE SEA, THE SKY, THE LAND",   // 7
    "AND ALL THAT HE HAD MADE",     // 8
    "HE BREATHED INTO THE DUST",    // 9
    "A MAN, A WOMAN, FREE",         // 10
    "WALKING IN THE GARDEN",        // 11
    "IN THE COOL OF THE DAY",       // 12
    "BUT WE TOOK THE FRUIT",        // 13
    "AND TURNED OUR FACE AWAY",     // 14
    "THE GARDEN GATE WAS SHUT",     // 15
    "WE WANDERED IN THE NIGHT",     // 16
    "EVERY HEART WAS RESTLESS",     // 17
    "EVERY ROAD LED FAR",           // 18
    "YET HE DID NOT FORGET US",     // 19
    "HE HAD NOT LET US GO",         // 20
    "HE SENT A LIGHT TO FIND US",   // 21
    "HIS ONLY SON, HIS OWN",        // 22
    "HE CAME INTO THE WORLD",       // 23
    "THAT HIS HANDS HAD MADE",      // 24
    "HE WALKED BESIDE THE SEA",     // 25
    "HE HEALED BLIND AND LAME",     // 26
    "THE BROKEN WERE MADE NEW",     // 27
    "HE CALLED US BY OUR NAME",     // 28
    "FOLLOW ME, HE SAID",           // 29
    "I AM THE WAY HOME",            // 30
    "IN THE GARDEN, IN THE NIGHT",  // 31
    "HE PRAYED ALONE",              // 32
    "NOT MY WILL, BUT YOURS",       // 33
    "THORNS WERE HIS CROWN",        // 34
    "HE CARRIED UP THE HILL",       // 35
    "THE WEIGHT OF OUR WRONG",      // 36
    "HE DID NOT TURN AWAY",         // 37
    "HE DID NOT SAY A WORD",        // 38
    "HE LOVED US ALL ALONG",        // 39
    "HE LOOKED UPON THE CITY",      // 40
    "THAT WOULD NOT LET HIM IN",    // 41
    "AND STILL HE WENT FOR US",     // 42
    "TO BEAR AWAY OUR SIN",         // 43
    "THEY RAISED HIM ON A CROSS",   // 44
    "THE SKY WAS DARK AS NIGHT",    // 45
    "IT IS FINISHED, HE CRIED",     // 46
    "HE CALLED US HIS FRIENDS",     // 47
    "AND FOR HIS FRIENDS HE DIED",  // 48
    "THE GREATEST LOVE OF ALL",     // 49
    "THREE CROSSES ON A HILL",      // 50
    "THE WORLD HELD ITS BREATH",    // 51
    "THE EARTH BEGAN TO SHAKE",     // 52
    "THE SUN HID ITS FACE",         // 53
    "THEY LAID HIM IN THE TOMB",    // 54
    "AND SEALED IT WITH A STONE",   // 55
    "HANDS THAT HEALED US ALL",     // 56
    "FEET THAT WALKED THE SEA",     // 57
    "WERE PIERCED FOR OUR SAKE",    // 58
    "ON THE THIRD DAY, MORNING",    // 59
    "THE CROSS WAS EMPTY NOW",      // 60
    "THE NIGHT HAD PASSED AWAY",    // 61
    "THE STONE WAS ROLLED BACK",    // 62
    "HE IS NOT HERE, HE IS RISEN",  // 63
    "HE SHOWED HIMSELF ALIVE",      // 64
    "HE WALKED WITH THEM AGAIN",    // 65
    "HE BROKE THE BREAD",           // 66
    "AND THEIR HEARTS BURNED",      // 67
    "PEACE BE WITH YOU, HE SAID",   // 68
    "DO NOT BE AFRAID",             // 69
    "I AM WITH YOU ALWAYS",         // 70
    "HE ROSE INTO THE CLOUDS",      // 71
    "AND THE SKY WAS GOLD",         // 72
    "THE GLORY OF THE LORD",        // 73
    "SHONE ON EVERY FACE",          // 74
    "LOOK UP, THE SUN IS SETTING",  // 75
    "THE LIGHT WILL NEVER FADE",    // 76
    "HE WILL COME AGAIN",           // 77
    "WHILE WE WERE SINNERS",        // 78
    "HE CAME AND DIED FOR US",      // 79
    "THIS IS HOW WE KNOW LOVE",     // 80
    "GREATER LOVE HAS NO ONE",      // 81
    "THAN TO GIVE HIS LIFE",        // 82
    "FOR HIS FRIENDS",              // 83
    "AND HE CALLS YOU FRIEND",      // 84
    "COME HOME, COME HOME",         // 85
    "HIS HANDS ARE OPEN WIDE",      // 86
    "HE WALKS ALONG WITH YOU",      // 87
    "FROM DARKNESS INTO LIGHT",     // 88
    "NOW AND FOREVER, AMEN.",       // 89
};
