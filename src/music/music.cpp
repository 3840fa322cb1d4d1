// music subsystem.
#include "music/music.h"
