#pragma once
// The fields of one text line, as the HMM text readers split them: the text strictly between the
// line start, every delimiter and the line end. Consecutive delimiters give empty fields; nothing
// is trimmed.
#include <cstdint>

namespace sres {

constexpr int k_max_fields = 127;

struct field_list {
  char** fields = nullptr;   // owned, each zero-terminated
  std::int32_t count = 0;
  char* delims = nullptr;    // owned; "," when none was given
};

// Fills the list (its earlier fields are released first). A line of more than 127 fields keeps
// the first 127, with a log line.
void SplitFields(const char* delims, field_list* list, const char* line);
// Copies field index into out and returns out; null when the index is not below the count or
// out is null. out must hold the field and its terminator.
char* GetField(char* out, int index, const field_list* list);
void FreeFields(field_list* list);

}  // namespace sres
