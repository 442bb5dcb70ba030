#include "engine/data/pools/heap_mgr.h"

#include <cstring>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMException.hpp>

#include "engine/framework/log.h"
#include "engine/framework/text.h"

namespace {

// Wide form of a name; empty when it cannot be converted.
// Attribute names are nearly always ASCII, which widens byte for byte as the code-page conversion
// would; only other names go through the conversion (whose setup dominates a lookup's cost).
std::u16string wide_name(const char* name) {
  if (!name || !*name) return std::u16string();
  std::u16string out;
  for (const char* p = name; *p; ++p) {
    if (static_cast<unsigned char>(*p) >= 0x80) return scom::a2w(name);
    out.push_back(static_cast<char16_t>(*p));
  }
  return out;
}

}  // namespace

int pcd_set::load(const void* value, std::int64_t size) {
  if (!value || size != static_cast<std::int64_t>(sizeof(pcd_set))) return scom::ret_code(scom::ec::invalid_arg);
  const auto* other = static_cast<const pcd_set*>(value);
  if (other != this) {
    modules = other->modules;
    key = other->key;
  }
  return 0;
}

heap_mgr* node_heap(DOMElement* node) {
  if (!node) return nullptr;
  return static_cast<heap_mgr*>(node->getUserData(u"heap_mgr"));
}

int alloc_private_attr(heap_mgr* heap, data_mgr_impl::private_attr** out) {
  if (!out) return scom::ret_code(scom::ec::invalid_arg);
  private_attr_pool* pool = attr_pool_of(heap);
  *out = pool ? pool->alloc() : nullptr;
  return *out ? scom::ret_code(scom::ec::ok) : scom::ret_code(scom::ec::out_of_memory);
}

int attach_private_attr(const char* name, DOMElement* node, data_mgr_impl::private_attr* record, bool declare) {
  if (!node || !name || !record) return scom::ret_code(scom::ec::invalid_arg);
  const std::u16string wname = wide_name(name);
  if (wname.empty()) {
    log_error("attach_private_attr | cannot convert the attribute name \"%s\".", name);
    return scom::ret_code(scom::ec::invalid_arg);
  }
  if (declare) {
    try {
      node->setAttribute(wname.c_str(), u"");
    } catch (const XERCES_CPP_NAMESPACE::DOMException&) {
      // Not a valid XML name: the value is still reachable as user data.
      log_warning("attach_private_attr | \"%s\" cannot be an element attribute.", name);
    }
  }
  node->setUserData(wname.c_str(), record, nullptr);
  return scom::ret_code(scom::ec::ok);
}

data_mgr_impl::private_attr* find_private_attr(const char* name, DOMElement* node) {
  if (!node || !name) return nullptr;
  const std::u16string wname = wide_name(name);
  if (wname.empty()) return nullptr;
  return static_cast<data_mgr_impl::private_attr*>(node->getUserData(wname.c_str()));
}

int put_private_record(heap_mgr* heap, DOMElement* node, const char* name, void* data, std::int32_t type,
                       std::int32_t flags, std::int32_t size, bool declare) {
  if (!node || !name) return scom::ret_code(scom::ec::invalid_arg);
  heap = heap_or_node(heap, node);
  if (!heap) return scom::ret_code(scom::ec::invalid_arg);
  data_mgr_impl::private_attr* rec = nullptr;
  const int rc = alloc_private_attr(heap, &rec);
  if (rc != 0) return rc;
  rec->type = type;
  rec->flags = flags;
  rec->data = data;
  rec->size = size;
  return attach_private_attr(name, node, rec, declare);
}

int put_private_attr_text(heap_mgr* heap, DOMElement* node, const char* name, const char* text) {
  if (!node || !name || !text) return scom::ret_code(scom::ec::invalid_arg);
  heap = heap_or_node(heap, node);
  if (!heap) return scom::ret_code(scom::ec::invalid_arg);
  const std::size_t length = std::strlen(text);
  if (length >= 0x7FFFFFFF) return scom::ret_code(scom::ec::invalid_arg);
  text_pool* pool = text_pool_of(heap);
  char* copy = pool ? pool->alloc(length + 1) : nullptr;
  if (!copy) return scom::ret_code(scom::ec::out_of_memory);
  std::memcpy(copy, text, length + 1);
  return put_private_record(heap, node, name, copy, value_type_code<char>(), k_attr_kind_output,
                            static_cast<std::int32_t>(length + 1), true);
}

int get_private_attr_data(const char* name, DOMElement* node, void** out) {
  if (!node || !name || !out) return scom::ret_code(scom::ec::invalid_arg);
  data_mgr_impl::private_attr* rec = find_private_attr(name, node);
  if (!rec) return scom::ret_code(scom::ec::data_not_found);
  *out = rec->data;
  return scom::ret_code(scom::ec::ok);
}

int get_private_attr_text(const char* name, DOMElement* node, std::string* out) {
  if (!node || !name || !out) return scom::ret_code(scom::ec::invalid_arg);
  data_mgr_impl::private_attr* rec = find_private_attr(name, node);
  if (!rec || !rec->data) return scom::ret_code(scom::ec::data_not_found);
  const char* text = static_cast<const char*>(rec->data);
  // Never past the stored terminator, also when the record's size is wrong.
  const std::size_t length = rec->size > 0 ? ::strnlen(text, static_cast<std::size_t>(rec->size - 1)) : 0;
  out->assign(text, length);
  return scom::ret_code(scom::ec::ok);
}

int get_pcd_set(const std::set<const void*>* shared, DOMElement* node, const char* name, pcd_set* set,
                heap_mgr* heap) {
  if (!node || !name || !set) return scom::ret_code(scom::ec::invalid_arg);
  data_mgr_impl::private_attr* rec = find_private_attr(name, node);
  if (!rec || !rec->data) return scom::ret_code(scom::ec::data_not_found);
  if (shared && !shared->empty() && shared->count(rec->data)) {
    const int rc = set->load(rec->data, rec->size);
    if (rc != 0) return rc;
    if (heap) put_private_value(heap, node, name, *set, rec->flags);
    return scom::ret_code(scom::ec::ok);
  }
  if (rec->size < static_cast<std::int32_t>(sizeof(pcd_set))) return scom::ret_code(scom::ec::data_not_found);
  const auto* stored = static_cast<const pcd_set*>(rec->data);
  if (stored != set) {
    set->modules = stored->modules;
    set->key = stored->key;
  }
  return scom::ret_code(scom::ec::ok);
}
