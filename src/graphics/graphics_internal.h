// Routines shared between the graphics source files only.
#pragma once

void ResetPcxState();
void ResetFontState();
