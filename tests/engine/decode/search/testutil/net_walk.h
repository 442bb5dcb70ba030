#pragma once
// Tests only: walks a bound network block as the search would read it. A phone string is
// accepted when a path from the start node to the end node emits exactly those phones: HMM nodes
// emit their base label (one trailing "0" ignored); "sil", "sp" and "fil" nodes, null nodes and
// every node that is not an HMM node are silent.
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/decode/search/net_records.h"

namespace net_test {

inline bool silent(const net_node* n) {
  if (n->type != k_node_hmm) return true;
  return std::strcmp(n->base_label, "sil") == 0 || std::strcmp(n->base_label, "sp") == 0 ||
         std::strcmp(n->base_label, "fil") == 0;
}

inline std::string emitted(const net_node* n) {
  std::string s = n->base_label;
  if (!s.empty() && s.back() == '0') s.pop_back();
  return s;
}

// The nodes reached from the set through silent nodes only.
inline std::set<const net_node*> closure(std::set<const net_node*> set) {
  std::vector<const net_node*> todo(set.begin(), set.end());
  while (!todo.empty()) {
    const net_node* n = todo.back();
    todo.pop_back();
    for (const net_arc* a = n->first_out; a; a = a->next_out)
      if (silent(a->to) && set.insert(a->to).second) todo.push_back(a->to);
  }
  return set;
}

// Phones separated by spaces.
inline bool accepts(const net_head* net, const std::string& phones) {
  if (!net || !net->start) return false;
  std::set<const net_node*> at = closure({net->start});
  std::istringstream in(phones);
  std::string phone;
  while (in >> phone) {
    std::set<const net_node*> next;
    for (const net_node* n : at)
      for (const net_arc* a = n->first_out; a; a = a->next_out)
        if (!silent(a->to) && emitted(a->to) == phone) next.insert(a->to);
    if (next.empty()) return false;
    at = closure(next);
  }
  return at.count(net->end) != 0;
}

}  // namespace net_test
