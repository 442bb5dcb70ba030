/*
 * Both methods have empty bodies, so their arguments are ignored and calls have no effect.
 */
#include "client/practice/textbook/practice_stat_recorder.h"

void PracticeStatRecorder::Record(int, const CString&) const {}

void PracticeStatRecorder::RecordText(const CString&) const {}
