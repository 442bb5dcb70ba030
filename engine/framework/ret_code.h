#pragma once
// Result codes of the engine. Every engine operation returns a signed 32-bit code (0 success);
// the code passes through scom::ret_code together with its text, which records the text in this
// module's own code-to-text table (one table per module library) and hands the code back.
#include <cstdint>
#include <string>

#include "engine/framework/codes.h"

namespace scom {

// Records text for code when the code has none yet (the first text stays) and returns code.
// Safe to call from any thread.
std::int32_t ret_code(std::int32_t code, const char* text);
inline std::int32_t ret_code(const result& r) { return ret_code(r.code, r.text); }

// The text this module recorded for code; false when none is recorded.
bool recorded_text(std::int32_t code, std::string* text);

// Forgets every recorded text (the engine interface does so when the engine stops).
void clear_recorded_codes();

// The standard text of a code from the engine's table, or null for a code outside it.
const char* standard_text(std::int32_t code);

}  // namespace scom
