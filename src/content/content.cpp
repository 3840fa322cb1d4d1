// content subsystem.
#include "content/content.h"
