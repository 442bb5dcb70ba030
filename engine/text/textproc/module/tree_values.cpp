/*
 * Puts typed values on tree nodes as private attributes and reads them back, working on copies of
 * the caller's lists.
 */
#include "engine/text/textproc/module/tree_values.h"

#include "engine/data/datatrees/data_mgr_impl.h"
#include "engine/framework/ret_code.h"

namespace textproc {

int put_heap_str_arr(DOMElement* node, const char* name, const seri::str_arr& list, heap_mgr* heap,
                     std::int32_t flags) {
  seri::str_arr copy;
  copy.items = list.items;
  return put_private_value(heap_or_node(heap, node), node, name, copy, flags);
}

int get_heap_str_arr(data_mgr_impl* mgr, DOMElement* node, const char* name, seri::str_arr* out) {
  if (!node || !name || !out) return scom::ret_code(scom::ec::invalid_arg);
  data_mgr_impl::private_attr* rec = find_private_attr(name, node);
  if (!rec || !rec->data) return scom::ret_code(scom::ec::data_not_found);
  // A dormant record still holds serialised bytes and must be decoded; the cast below is right
  // only for a live object. Without mgr the record is taken as live.
  if (mgr && mgr->is_dormant(rec->data)) {
    out->items.clear();
    return rec->size > 0 ? out->unserialize(static_cast<const char*>(rec->data), rec->size) : 0;
  }
  const auto* live = static_cast<const seri::str_arr*>(rec->data);
  if (live != out) out->items = live->items;
  return 0;
}

int put_answer_id(heap_mgr* heap, DOMElement* node, const std::vector<int>& ids, std::int32_t flags) {
  seri::seri_arr<int> copy;
  copy.items = ids;
  return put_private_value(heap_or_node(heap, node), node, "answer_id", copy, flags);
}

// A missing or unreadable property gives 0, the same as a stored 0.
std::int32_t get_property(DOMElement* node) {
  int value = 0;
  return get_private_value("property", node, &value) == 0 ? value : 0;
}

}  // namespace textproc
