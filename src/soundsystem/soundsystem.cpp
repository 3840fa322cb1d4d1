// soundsystem subsystem.
#include "soundsystem/soundsystem.h"
