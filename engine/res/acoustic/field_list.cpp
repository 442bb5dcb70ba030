/*
 * Splits a line into separately allocated copies of its fields and hands them out by index. The
 * count grows as each copy succeeds, so reading and freeing stay within finished fields even when
 * memory runs out halfway.
 */
#include "engine/res/acoustic/field_list.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/framework/log.h"

namespace sres {

namespace {
char* copy_text(const char* from, std::size_t n) {
  char* t = static_cast<char*>(std::malloc(n + 1));
  if (!t) return nullptr;
  std::memcpy(t, from, n);
  t[n] = '\0';
  return t;
}
}  // namespace

void SplitFields(const char* delims, field_list* list, const char* line) {
  if (!list) return;
  // The old contents go first, so neither delims nor line may point into this list.
  FreeFields(list);
  const char* set = delims ? delims : ",";
  list->delims = copy_text(set, std::strlen(set));
  if (!line) return;
  // Cut positions: before the start, every delimiter, the terminator.
  std::vector<std::size_t> cuts{0};
  const std::size_t len = std::strlen(line);
  // With "," the line "a,,b" gives the cuts 0, 2, 3 and 5, hence fields of 1, 0 and 1 characters.
  for (std::size_t i = 0; i < len; ++i)
    if (std::strchr(set, line[i])) cuts.push_back(i + 1);
  // One past the terminator stands for a last delimiter; an empty line thus yields one empty
  // field.
  cuts.push_back(len + 1);
  std::size_t n = cuts.size() - 1;
  if (n > static_cast<std::size_t>(k_max_fields)) {
    log_error("SplitFields | a line of %zu fields keeps the first %d.", n, k_max_fields);
    n = k_max_fields;
  }
  list->fields = static_cast<char**>(std::calloc(n, sizeof(char*)));
  if (!list->fields) return;
  for (std::size_t k = 0; k < n; ++k) {
    list->fields[k] = copy_text(line + cuts[k], cuts[k + 1] - 1 - cuts[k]);
    if (!list->fields[k]) break;
    list->count = static_cast<std::int32_t>(k + 1);
  }
}

char* GetField(char* out, int index, const field_list* list) {
  if (!out || !list || index < 0 || index >= list->count) return nullptr;
  std::strcpy(out, list->fields[index]);
  return out;
}

void FreeFields(field_list* list) {
  if (!list) return;
  if (list->fields) {
    for (std::int32_t k = 0; k < list->count; ++k) std::free(list->fields[k]);
    std::free(list->fields);
  }
  std::free(list->delims);
  *list = field_list{};
}

}  // namespace sres
