// capture's own lines on standard error: progress and failures. A line that cannot be written (a
// closed pipe or terminal) is dropped, so messages never stop a run.
#pragma once

#include <string>

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Says "capture: message"; returns 1, the exit code of a failed output.
int Fail(const std::string& message);
bool StandardErrorIsTerminal();
