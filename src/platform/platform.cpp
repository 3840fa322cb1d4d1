// platform subsystem.
#include "platform/platform.h"
