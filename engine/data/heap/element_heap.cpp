/*
 * Hangs objects on evaluation tree nodes and moves four object types in and out of the heap's
 * pools. The overloads only fix the type: alloc_pooled and free_pooled forward to the header's
 * templates, where the type selects the pool, and put_slot_data forwards to put_slot. Each attach
 * checks its pointers, settles on a heap and ends in put_typed_data, which makes the record that
 * refers to the object.
 */
#include "engine/data/heap/element_heap.h"

#include <xercesc/dom/DOMElement.hpp>

#include "engine/data/heap/data_mngr_if.h"

namespace {

template <class T>
int put_slot(pool_map* heap, DOMElement* node, eva_data_mgr_i* dm, T* object) {
  if (!node || !object) return scom::ret_code(scom::ec::invalid_arg);
  // Only a node without children takes slot data. This is tested before a heap is looked for, so a
  // node with a child gives already_exists even when no heap can be found.
  if (node->getFirstChild()) return scom::ret_code(scom::ec::already_exists);
  heap = heap_or_node(heap, node);
  if (!heap) return scom::ret_code(scom::ec::invalid_arg);
  return put_typed_data(object, node, slot_name(dm), heap, k_attr_kind_output, false);
}

}  // namespace

int alloc_pooled(pool_map* heap, audio_buffer** out) { return alloc_pooled_elem(heap, out); }
int alloc_pooled(pool_map* heap, feature_buffer<float>** out) { return alloc_pooled_elem(heap, out); }
int alloc_pooled(pool_map* heap, TException** out) { return alloc_pooled_elem(heap, out); }
int alloc_pooled(pool_map* heap, vad_ns::vad_endpoint** out) { return alloc_pooled_elem(heap, out); }

int free_pooled(audio_buffer* object, pool_map* heap) { return free_pooled_elem(object, heap); }
int free_pooled(feature_buffer<float>* object, pool_map* heap) { return free_pooled_elem(object, heap); }
int free_pooled(TException* object, pool_map* heap) { return free_pooled_elem(object, heap); }
int free_pooled(vad_ns::vad_endpoint* object, pool_map* heap) { return free_pooled_elem(object, heap); }

// Unlike put_slot, this has no child test, so inner nodes of the tree can carry an exception too.
int put_exception_attr(pool_map* heap, DOMElement* node, TException* exception) {
  if (!node || !exception) return scom::ret_code(scom::ec::invalid_arg);
  heap = heap_or_node(heap, node);
  if (!heap) return scom::ret_code(scom::ec::invalid_arg);
  const int rc = put_typed_data(exception, node, k_exception_attr, heap, 1, true);
  return rc;
}

int put_slot_data(pool_map* heap, DOMElement* node, eva_data_mgr_i* dm, audio_buffer* object) {
  return put_slot(heap, node, dm, object);
}
int put_slot_data(pool_map* heap, DOMElement* node, eva_data_mgr_i* dm, feature_buffer<float>* object) {
  return put_slot(heap, node, dm, object);
}
int put_slot_data(pool_map* heap, DOMElement* node, eva_data_mgr_i* dm, tonal_ns::tonal_list* object) {
  return put_slot(heap, node, dm, object);
}
int put_slot_data(pool_map* heap, DOMElement* node, eva_data_mgr_i* dm, int32_list* object) {
  return put_slot(heap, node, dm, object);
}
int put_slot_data(pool_map* heap, DOMElement* node, eva_data_mgr_i* dm, vad_ns::vad_endpoint* object) {
  return put_slot(heap, node, dm, object);
}
// T is float here, so the record's size is 4 whatever the length of the array; readers must learn
// the number of values elsewhere.
int put_slot_data(pool_map* heap, DOMElement* node, eva_data_mgr_i* dm, float* values) {
  return put_slot(heap, node, dm, values);
}
int put_slot_data(pool_map* heap, DOMElement* node, eva_data_mgr_i* dm, std::int32_t* value) {
  return put_slot(heap, node, dm, value);
}

// The caller picks the name, so one node can hold several lists side by side, apart from its
// default slot.
int put_named_list(pool_map* heap, DOMElement* node, const char* name, eftr::score_list* list) {
  if (!node || !name || !list) return scom::ret_code(scom::ec::invalid_arg);
  heap = heap_or_node(heap, node);
  if (!heap) return scom::ret_code(scom::ec::invalid_arg);
  return put_typed_data(list, node, name, heap, 1, true);
}

// The argument is not looked at, so a null manager is fine and put_slot and get_slot_data agree on
// the name whichever manager they are given.
const char* slot_name(eva_data_mgr_i*) {
  return data_mgr_impl::k_text_key;
}

int get_exception_attr(DOMElement* node, TException** out) {
  return get_private_attr_data(k_exception_attr, node, out);
}
