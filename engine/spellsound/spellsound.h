#pragma once
// The library's state: the American and British models that lts_init loads and lts_fini frees,
// and the conversion that lts_get runs on them (the exports in spellsound_main.cpp call these).
#include <cstddef>

namespace lts {

// Loads the American model and, when uk_path is given, the British one; 0 at once when the
// American model is loaded already. -1 when a model it tried did not open or load (that model
// stays empty, with a line on standard error).
int init(const char* us_path, const char* uk_path);
// Frees both models; a later init loads again. Answers 0.
int fini();
// The reading of word for accent ("EN-US"/"EN-UK", any case) in output (capacity bytes).
char* get(const char* word, char* output, std::size_t capacity, const char* accent);

// The caller's output buffer of lts_get.
inline constexpr std::size_t caller_output = 1024;

}  // namespace lts
