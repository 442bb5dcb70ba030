#pragma once
// What the student is shown when a scoring reply carries no score: the message of each code the
// engine host answers a task with when it could not score the recording (the engine's own codes
// and the host's), and a general one, with the code, for any other.
#include "platform/mfc/cstring.h"

// The message of a reply's code that is not a scored result (0 and the engine's verdicts on a
// scored answer are the windows' own business).
CString ScoreErrorText(int code);

// Whether the code says the engine could not judge the answer at all (its speech network busy
// past its bound, its model unavailable, its host gone or stopped with the task): no score is
// stored, not even 0, and the recording is kept for the retry.
bool IsUnjudgedCode(int code);
