#pragma once
// Parameter-set forms of the named data (named_data.h): a parameter set stored on a node and read
// back, and the reads of a category's parameter set ("param") and module list ("module") from a
// node of the parameter store. Defined here, in the header, because parameter sets belong to the
// parameters library, which itself builds on the named data.
#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/named_data.h"
#include "engine/control/params/cfg_mngr.h"
#include "engine/data/params/param_set.h"
#include "engine/framework/ret_code.h"

// A pooled copy of the set under name (type code 0, the caller's kind, declared).
inline int set_ref_attr(DOMElement* node, const char* name, const param_set& value, std::int32_t kind,
                        heap_mgr* heap) {
  return put_private_value(heap, node, name, value, kind);
}

// The stored set's entries copied into *out. A set the data manager marked as restored is stored
// again under the name as a live value (kind 1) when a registry is given.
inline int get_ref_attr(eva_data_mgr_i*, DOMElement* node, const char* name, param_set* out, heap_mgr* heap) {
  if (!node || !name || !out) return scom::ret_code(scom::ec::invalid_arg);
  data_mgr_impl::private_attr* rec = find_private_attr(name, node);
  if (!rec || !rec->data || rec->size < static_cast<std::int32_t>(sizeof(param_set)))
    return scom::ret_code(scom::ec::data_not_found);
  const auto* stored = static_cast<const param_set*>(rec->data);
  if (stored != out) out->params() = stored->params();
  if (is_restored(rec) && heap) put_private_value(heap, node, name, *out, 1);
  return scom::ret_code(scom::ec::ok);
}

// The parameter set / module list stored under name on a node of the store's tree, read with
// the store's own pool registry.
inline int get_store_param_set(orvo_cfg_mngr* store, param_set* out, DOMElement* node, const char* name) {
  return get_ref_attr(nullptr, node, name, out, store ? store->heap() : nullptr);
}
inline int get_store_pcd_set(orvo_cfg_mngr* store, pcd_set* out, DOMElement* node, const char* name) {
  return get_pcd_set(nullptr, node, name, out, store ? store->heap() : nullptr);
}
