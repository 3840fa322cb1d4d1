// effects subsystem.
#include "effects/effects.h"
