/*
 * Keeps check results in one fixed item array that writes mark as present, and hands out lists of
 * pointers into that array; no item is copied, so a later write to a listed index shows through a
 * list already given out.
 */
#include "engine/quality/tonal_result.h"

#include "engine/quality/tonal_pool.h"

namespace tonal {

struct result_list {
  result_list* next;
  TonalResult result;
  TonalResultItem* items[result_items];
};

void result_reset(result_block* r) {
  if (!r) return;
  for (int i = 0; i < result_items; ++i) {
    TonalResultItem& it = r->items[i];
    it.index = i;
    it.code = 1000;
    it.present = 0;
    it.value = 0;
    it.extra = 0;
  }
  while (r->handed) {
    result_list* next = r->handed->next;
    pool_free(r->owner, r->handed);
    r->handed = next;
  }
  r->last = nullptr;
}

int32_t result_write(result_block* r, int32_t index, int32_t code, int32_t value, int32_t extra) {
  if (!r || index < 1 || index >= result_items) return TONAL_E_ARG;
  TonalResultItem& it = r->items[index];
  it.index = index;
  it.code = code;
  it.present = -1;
  it.value = value;
  it.extra = extra;
  return TONAL_OK;
}

int32_t result_collect(result_block* r, TonalResult** out) {
  // The zeroed block leaves the pointers after the last present item null, and the result sits
  // inside the list record, so one free returns both.
  auto* list = static_cast<result_list*>(pool_calloc(r->owner, sizeof(result_list)));
  if (!list) return TONAL_E_NOMEM;
  int32_t n = 0;
  for (int i = 1; i < result_items; ++i)
    if (r->items[i].present) list->items[n++] = &r->items[i];
  list->result.count = n;
  list->result.items = list->items;
  list->next = r->handed;
  r->handed = list;
  r->last = &list->result;
  *out = &list->result;
  return TONAL_OK;
}

}  // namespace tonal
