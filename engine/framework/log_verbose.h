#pragma once
// Verbose-level (0x10) log front-end of an engine library, beside the front-ends of log.h.
// Writes through this library's module logger; nothing happens while none is open.

void log_verbose(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
