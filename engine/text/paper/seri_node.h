#pragma once
// Reading a string array that an earlier step stored on an evaluation-tree node.
#include <set>

#include "engine/data/pools/heap_mgr.h"
#include "engine/text/textproc/seri_arrays.h"

namespace seri {

// The string array stored under name on node into out. When dormant (the data manager's set of
// values a loaded binary block supplied as raw bytes) holds the stored value, out reads those
// bytes with unserialize (appending) and the answer is 0 whatever that gave; otherwise the stored
// value is a live str_arr whose strings replace out's. 6 "无效参数" for a null node, name or out;
// 2055 "找不到数据" when the node has no such value.
int get_node_str_arr(const char* name, DOMElement* node, const std::set<const void*>* dormant, str_arr* out);

}  // namespace seri
