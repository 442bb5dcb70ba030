#pragma once
// Reading the rest of an open resource file into memory.
#include <cstdio>
#include <string>

namespace sres {

// Appends everything left in `f` to `out`, then closes `f`.
void append_rest_and_close(std::FILE* f, std::string* out);

}  // namespace sres
