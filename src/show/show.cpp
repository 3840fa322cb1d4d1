// show subsystem.
#include "show/show.h"
