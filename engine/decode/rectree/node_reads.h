#pragma once
// Reads of the typed attributes the result-tree code keeps on paper nodes, with the value to use
// when a node or its attribute is missing.
#include <cstdint>
#include <string>

#include "engine/data/pools/heap_mgr.h"

namespace decinvoke::node_reads {

inline std::int32_t read_int(DOMElement* n, const char* name, std::int32_t fallback = 0) {
  std::int32_t v = fallback;
  return n && get_private_value(name, n, &v) == 0 ? v : fallback;
}

inline float read_float(DOMElement* n, const char* name, float fallback = 0.0f) {
  float v = fallback;
  return n && get_private_value(name, n, &v) == 0 ? v : fallback;
}

// The stored text; empty when there is none.
inline std::string read_text(DOMElement* n, const char* name) {
  std::string v;
  if (n) get_private_attr_text(name, n, &v);
  return v;
}

}  // namespace decinvoke::node_reads
