/*
 * Finds the value stored on a node and delivers it as strings, by one of two routes: raw bytes are
 * decoded, a live array is copied.
 */
#include "engine/text/paper/seri_node.h"

#include "engine/framework/ret_code.h"

namespace seri {

int get_node_str_arr(const char* name, DOMElement* node, const std::set<const void*>* dormant, str_arr* out) {
  if (!node || !name || !out) return scom::ret_code(scom::ec::invalid_arg);
  data_mgr_impl::private_attr* rec = find_private_attr(name, node);
  if (!rec || !rec->data) return scom::ret_code(scom::ec::data_not_found);
  if (dormant && !dormant->empty() && dormant->count(rec->data)) {
    out->unserialize(static_cast<const char*>(rec->data), static_cast<std::int32_t>(rec->size));
    return scom::ret_code(scom::ec::ok);
  }
  const auto* live = static_cast<const str_arr*>(rec->data);
  // Passing the stored array itself as out is allowed; nothing needs copying then.
  if (live != out) out->items = live->items;
  return scom::ret_code(scom::ec::ok);
}

}  // namespace seri
