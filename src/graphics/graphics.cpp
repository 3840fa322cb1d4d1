// graphics subsystem.
#include "graphics/graphics.h"
