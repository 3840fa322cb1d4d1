// For the test programs that open a real window or audio device: include in one source file of
// the program. Leak-checking builds then pass over what SDL keeps per thread for the window's
// thread, which it did not create, and the read buffer of the system's D-Bus library, to the end.
#pragma once

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libSDL2-2.0.so\nleak:libdbus-1.so\n";
}
