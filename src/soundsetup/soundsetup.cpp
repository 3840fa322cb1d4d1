// soundsetup subsystem.
#include "soundsetup/soundsetup.h"
