#pragma once
// Language-model look-ahead and look-ups. The look-ahead of a history word at a look-ahead node
// is the best bigram score of any pronunciation below that node, weighted by the LM weight; the
// arrays of the 600 most recently used history words are kept in the cache of the record
// (`m_LaCache`). The backward pass scores words through the bigram and trigram look-ups of the
// backward model. LM scores are log10 x 256, clamped to +-2032 where backed off.
#include <cstdint>

#include "engine/trellis/trvd_types.h"

// A cache entry: one history word's array.
struct trvd_la_entry {
  int32_t key;               // history word id, UNUSED_MARK when empty
  int32_t* array;
  trvd_la_entry* to_tail;    // next entry toward the least recently used
  trvd_la_entry* to_head;    // next entry toward the most recently used
};

namespace trellis {

constexpr int32_t kLaEntries = 600;

// TrellisAlloc: builds the cache from the record's resource fields (block and template only
// when the array length changed), LM weight 46, a new history map of max(LM word count,
// m_nWordNum) entries. Throws std::bad_alloc.
void la_build(trvd_inst* r);
// TrellisFree: frees the history map.
void la_free_map(trvd_inst* r);
// TrellisUninitialize: frees the block, the template and the history map.
void la_release(trvd_inst* r);

// Look-ahead of history word w at look-ahead node l, times the LM weight; 0 outside the map,
// the arrays or before the cache was built.
int32_t look_ahead(trvd_inst* r, int32_t w, int32_t l);

// Backward-model look-ups (unweighted).
int32_t lm_bigram(const trvd::LmTrigramView* lm, int32_t v, int32_t h);
int32_t lm_trigram(const trvd::LmTrigramView* lm, int32_t v, int32_t h1, int32_t h2);

}  // namespace trellis
