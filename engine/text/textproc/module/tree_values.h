#pragma once
// Values of the standard paper tree that are lists: string lists (flags 0x11, a pooled
// seri::str_arr object) and the answer ids of a select paper (a pooled seri::seri_arr<int> under
// "answer_id"), and the reads the parsers make of a word's values.
#include <cstdint>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/text/textproc/seri_arrays.h"

class data_mgr_impl;

namespace textproc {

// A pooled copy of list under name: 0, 6 for a missing node or name or no heap, 0x208 when a pool
// cannot grow.
int put_heap_str_arr(DOMElement* node, const char* name, const seri::str_arr& list, heap_mgr* heap,
                     std::int32_t flags);
// The list stored under name into out (its strings replace out's). A list the tree holds as
// serialised bytes (a loaded tree, mgr given) is read from them. 2055 when absent, 6 for a missing
// node or name.
int get_heap_str_arr(data_mgr_impl* mgr, DOMElement* node, const char* name, seri::str_arr* out);
// A pooled seri_arr<int> of ids under "answer_id".
int put_answer_id(heap_mgr* heap, DOMElement* node, const std::vector<int>& ids, std::int32_t flags);
// The word's "property", 0 when it has none.
std::int32_t get_property(DOMElement* node);

}  // namespace textproc
