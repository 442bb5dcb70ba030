#pragma once
// The client's forced end.
#include "platform/mfc/cstring.h"

namespace ForcedEnd {

// Stops the companion programs, logs "Force close program" and ends the process with code 0.
[[noreturn]] void ForceCloseProgram();

// What the program runs last before its forced end (the sanitised client's leak check, which a
// forced end skips otherwise); none by default.
void SetBeforeForcedEnd(void (*check)());

}  // namespace ForcedEnd
