#pragma once
// The library's log lines: written through this library's logger (the engine's log, opened at
// initialisation) at one level bit, nothing while there is none. "Error! The error string is ->
// %s = %d\n" follows many error lines (seqnet_log_code).
#include "engine/framework/log_impl.h"

namespace seqnet {

void seqnet_log(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// "Error! The error string is -> <name> = <value>\n" at the error level.
void seqnet_log_code(const char* name, int value);

}  // namespace seqnet
