#pragma once
// How the data managers read the user data of a node: value records, marks and the keys that
// hold something else than a value record.
#include <cstdint>
#include <string_view>

#include <xercesc/dom/DOMNode.hpp>

#include "engine/data/datatrees/data_mgr_impl.h"

namespace datatrees {

// The data of a set mark.
inline void* const k_mark = reinterpret_cast<void*>(static_cast<std::uintptr_t>(1));

// User-data keys that never hold a value record: the marks, the pool registry and the links,
// kinds and child lists of paper information nodes.
inline bool is_reserved_key(std::u16string_view key) {
  static constexpr std::u16string_view k_keys[] = {u"serialize", u"output", u"eval_item", u"heap_mgr",
                                                   u"node_type", u"child_list"};
  static constexpr std::u16string_view k_kinds[] = {u"node", u"paper", u"sil", u"fil", u"sp", u"no_paper"};
  for (std::u16string_view k : k_keys)
    if (key == k) return true;
  if (key.substr(0, 5) != u"prev_" && key.substr(0, 5) != u"next_") return false;
  for (std::u16string_view k : k_kinds)
    if (key.substr(5) == k) return true;
  return false;
}

// The value record stored on node under key, or null (also for the reserved keys).
inline data_mgr_impl::private_attr* record_of(const DOMNode* node, const char16_t* key) {
  if (!node || !key || is_reserved_key(key)) return nullptr;
  return static_cast<data_mgr_impl::private_attr*>(node->getUserData(key));
}

// Whether the mark key is set to exactly 1 (binary form and items) or to anything (XML output).
inline bool mark_is_one(const DOMNode* node, const char16_t* key) { return node && node->getUserData(key) == k_mark; }
inline bool mark_is_set(const DOMNode* node, const char16_t* key) { return node && node->getUserData(key) != nullptr; }

}  // namespace datatrees
