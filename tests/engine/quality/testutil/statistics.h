#pragma once
// Test access to what an instance measured (until the decision module reads it into the result
// items): its statistics record, its lists, and its chain's modules.
#include <cstdint>
#include <vector>

#include "engine/quality/tonal_instance.h"

namespace tonal_testutil {

inline const tonal::statistics& statistics_of(TonalInstance i) { return i->signal.stats; }

// The samples of a list's pieces, in order.
inline std::vector<int16_t> list_samples(const tonal::audio_list& l) {
  std::vector<int16_t> out;
  for (const tonal::audio_piece* p = l.head; p; p = p->next) out.insert(out.end(), p->data, p->data + p->length / 2);
  return out;
}

inline int32_t list_pieces(const tonal::audio_list& l) {
  int32_t n = 0;
  for (const tonal::audio_piece* p = l.head; p; p = p->next) ++n;
  return n;
}

struct Segment {
  int32_t kind, start, end;
  bool operator==(const Segment&) const = default;
};

inline std::vector<Segment> segments_of(TonalInstance i) {
  std::vector<Segment> out;
  for (const tonal::segment* s = i->signal.segments.head; s; s = s->next) out.push_back({s->kind, s->start, s->end});
  return out;
}

// The record of the chain's module at `index` (its interface block's owner).
template <typename T>
T* module_at(TonalInstance i, int index) {
  tonal::module_block* b = i->chain.modules[index];
  return reinterpret_cast<T*>(reinterpret_cast<char*>(b) - offsetof(T, block));
}

}  // namespace tonal_testutil
