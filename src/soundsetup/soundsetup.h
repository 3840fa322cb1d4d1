// The sound setup dialog and its text-mode widgets.
#pragma once
