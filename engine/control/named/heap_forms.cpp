/*
 * Puts private attributes on data-tree nodes and reads them back through the pool layer's
 * put_private_ and get_private_ calls. The stores settle on a heap with heap_for before they hand
 * over the value. Only put_heap_string makes its own copy of what it is given, in the heap's text
 * pool; the two pointer forms record the caller's address, so that object has to outlive its use
 * through the tree.
 */
#include "engine/control/named/heap_forms.h"

#include <cstring>

#include "engine/framework/ret_code.h"

namespace {

// The node is consulted only when no heap is given. The result can still be null.
heap_mgr* heap_for(heap_mgr* heap, DOMElement* node) { return heap ? heap : heap_or_node(nullptr, node); }

}  // namespace

int put_heap_string(heap_mgr* heap, const char* text, DOMElement* node, const char* name, std::int32_t flags) {
  if (!node || !name || !text) return scom::ret_code(scom::ec::invalid_arg);
  heap = heap_for(heap, node);
  if (!heap) return scom::ret_code(scom::ec::invalid_arg);
  // The terminator counts: "abc" gives 4, and the same 4 is allocated, copied and recorded as the
  // attribute's size.
  const std::size_t size = std::strlen(text) + 1;
  text_pool* pool = text_pool_of(heap);
  char* copy = pool ? pool->alloc(size) : nullptr;
  // No record has been put on the node yet, so a pool that cannot grow leaves no half-made
  // attribute.
  if (!copy) return scom::ret_code(scom::ec::out_of_memory);
  std::memcpy(copy, text, size);
  return put_private_record(heap, node, name, copy, 5, flags, static_cast<std::int32_t>(size), true);
}

int put_heap_value(heap_mgr* heap, const char* name, DOMElement* node, std::int32_t value, std::int32_t flags) {
  return put_private_value(heap_for(heap, node), node, name, static_cast<int>(value), flags);
}

int put_heap_value(heap_mgr* heap, const char* name, DOMElement* node, std::uint32_t value, std::int32_t flags) {
  return put_private_value(heap_for(heap, node), node, name, static_cast<unsigned int>(value), flags);
}

int put_heap_bool(heap_mgr* heap, const char* name, DOMElement* node, bool value) {
  return put_private_value(heap_for(heap, node), node, name, value, 257);
}

int put_bin_paper_data(heap_mgr* heap, DOMElement* node, const void* data) {
  // The record carries type 0 and size 0, so a reader gets the bare pointer and must know the
  // data's type and length by other means.
  if (!data) return scom::ret_code(scom::ec::invalid_arg);
  return put_private_record(heap_for(heap, node), node, "ATTR_BIN_PAPER_DATA", const_cast<void*>(data), 0, 257, 0,
                            false);
}

int set_node_error_info(heap_mgr* heap, DOMElement* node, const char* slot, void* record) {
  if (!slot || !record) return scom::ret_code(scom::ec::invalid_arg);
  return put_private_record(heap_for(heap, node), node, slot, record, 0, 0, 0, false);
}

int get_heap_value(const char* name, DOMElement* node, std::int32_t* out) {
  // Reading into a local keeps *out unchanged on failure, and lets a caller pass a null out when
  // only the code matters.
  int value = 0;
  const int rc = get_private_value(name, node, &value);
  if (rc == 0 && out) *out = value;
  return rc;
}

int get_attr_pointer(const char* name, DOMElement* node, void** out) { return get_private_attr_data(name, node, out); }

int read_node_text(const char* name, std::string* out, DOMElement* node) { return get_private_attr_text(name, node, out); }
