#pragma once
// The pool registry of an evaluation ("heap_mgr") and the typed private attributes through which
// engine modules hang values on nodes of the evaluation data tree.
//
// heap_mgr maps a pool type's name to the pool (owned by the registry). The key is the text the
// platform's type information gives for the pool class (element type included), so every module
// that asks for the pool of one element type gets the same pool, also across plug-ins that each
// have their own type information: keys compare as text, never as type identity. The first
// request for a pool is serialised by the registry's lock. The data tree carries one registry on
// its root as the user data "heap_mgr"; the instance base keeps one of its own.
//
// A value on a node is a private attribute record (data_mgr_impl::private_attr, declared with the
// data tree in engine/data/datatrees) stored as the node's user data under the value's name; the
// record and, for most stores, the value itself come from pools of the registry. Nothing is freed
// singly: records and values live until their pools are cleared or the registry is destroyed.
// Storing again under a name only replaces the node's reference.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "engine/data/datatrees/data_mgr_impl.h"
#include "engine/framework/elem_pool.h"
#include "engine/framework/ret_code.h"
#include "platform/base/mutex.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END
using DOMElement = XERCES_CPP_NAMESPACE::DOMElement;

namespace scom {
// Deletes every value of a name-to-object map through its virtual destructor and empties it.
template <class Map>
void clear_owned_map(Map& map) {
  for (auto& kv : map) delete kv.second;
  map.clear();
}
}  // namespace scom

class heap_mgr {
 public:
  heap_mgr() = default;
  heap_mgr(const heap_mgr&) = delete;
  heap_mgr& operator=(const heap_mgr&) = delete;
  ~heap_mgr() { scom::clear_owned_map(pools_); }

  // The pool of type Pool, made with these block sizes (and the empty name) when the registry
  // has none yet. A pool that cannot be made is stored as null and null is returned from then on.
  template <class Pool>
  Pool* get_pool(std::size_t first_size, std::size_t growth_size) {
    const std::string key = typeid(Pool).name();
    vek::MutexLock g(lock_);
    auto it = pools_.find(key);
    if (it != pools_.end()) return static_cast<Pool*>(it->second);
    Pool* pool = nullptr;
    try {
      if constexpr (std::is_constructible_v<Pool, const char*, std::size_t, std::size_t>)
        pool = new (std::nothrow) Pool("", first_size, growth_size);
      else
        pool = new (std::nothrow) Pool(first_size, growth_size, "");
    } catch (...) {
      pool = nullptr;
    }
    pools_[key] = pool;
    return pool;
  }

  // The pool of type Pool when the registry has one, else null (nothing is made).
  template <class Pool>
  Pool* find_pool() {
    vek::MutexLock g(lock_);
    auto it = pools_.find(typeid(Pool).name());
    return it == pools_.end() ? nullptr : static_cast<Pool*>(it->second);
  }

  // Clears every pool (each keeps its first block).
  void clear() {
    vek::MutexLock g(lock_);
    for (auto& kv : pools_)
      if (kv.second) kv.second->clear();
  }
  // Deletes every pool; records and values taken from them become invalid.
  void release() {
    vek::MutexLock g(lock_);
    scom::clear_owned_map(pools_);
  }
  std::size_t pool_count() {
    vek::MutexLock g(lock_);
    return pools_.size();
  }

 private:
  vek::Mutex lock_;
  std::map<std::string, elem_pool_base*> pools_ GUARDED_BY(lock_);
};


// Kind word of the values the control module stores.
constexpr std::int32_t k_attr_kind_output = 0x101;

// Type code of a value type: int, short, long 1; unsigned int 2; float, double 3; char 5; bool 6;
// every other type (records, classes, lists) 0.
template <class T>
constexpr int value_type_code() {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, int> || std::is_same_v<U, short> || std::is_same_v<U, long>) return 1;
  else if constexpr (std::is_same_v<U, unsigned int>) return 2;
  else if constexpr (std::is_same_v<U, float> || std::is_same_v<U, double>) return 3;
  else if constexpr (std::is_same_v<U, char>) return 5;
  else if constexpr (std::is_same_v<U, bool>) return 6;
  else return 0;
}
template <class T>
constexpr int value_type_code(const T&) {
  return value_type_code<T>();
}

// A procedure set: the module names of a category's flow and its procedure key.
struct pcd_set {
  std::vector<std::string> modules;
  std::string key;

  // Loads the list and key of a stored set (size must be the size of a pcd_set): 0, or
  // 6 "无效参数" for a null value or another size.
  int load(const void* value, std::int64_t size);
};

// Block sizes of the registry's pools: private attribute records 200 then 50, every other
// value pool 20 then 10, the text pool 1024 then 512 bytes.
constexpr std::size_t k_attr_pool_first = 200, k_attr_pool_growth = 50;
constexpr std::size_t k_value_pool_first = 20, k_value_pool_growth = 10;
constexpr std::size_t k_text_pool_first = 1024, k_text_pool_growth = 512;

using private_attr_pool = pool_no_reset<data_mgr_impl::private_attr>;
using text_pool = elem_pool_no_reuserable<char>;

inline private_attr_pool* attr_pool_of(heap_mgr* heap) {
  return heap ? heap->get_pool<private_attr_pool>(k_attr_pool_first, k_attr_pool_growth) : nullptr;
}
// The value pool of T (param_set, pcd_set, bool, int, float, ...).
template <class T>
pool_no_reset<T>* value_pool_of(heap_mgr* heap) {
  return heap ? heap->get_pool<pool_no_reset<T>>(k_value_pool_first, k_value_pool_growth) : nullptr;
}
inline text_pool* text_pool_of(heap_mgr* heap, std::size_t first = k_text_pool_first,
                               std::size_t growth = k_text_pool_growth) {
  return heap ? heap->get_pool<text_pool>(first, growth) : nullptr;
}

// The registry stored on node as its user data "heap_mgr", or null.
heap_mgr* node_heap(DOMElement* node);
// heap when given, else the node's registry.
inline heap_mgr* heap_or_node(heap_mgr* heap, DOMElement* node) { return heap ? heap : node_heap(node); }

// A record from the registry's record pool: 0 "OK", or 0x208 "内存不足" with *out null
// (also for a null registry).
int alloc_private_attr(heap_mgr* heap, data_mgr_impl::private_attr** out);

// Stores record as node's user data under name (converted to wide text), replacing an earlier
// one. With declare, the node first gets an element attribute of that name with an empty value
// (when the name is not a valid attribute name only the user data is stored). 6 "无效参数" for a
// missing node, name or record or a name that cannot be converted; else 0.
int attach_private_attr(const char* name, DOMElement* node, data_mgr_impl::private_attr* record, bool declare);

// The record stored under name on node, or null (also for a missing node or name).
data_mgr_impl::private_attr* find_private_attr(const char* name, DOMElement* node);

// Fills a record from the registry and attaches it: the common step of every store.
// 6 "无效参数" for a missing node, name or registry; 0x208 "内存不足" without a record.
int put_private_record(heap_mgr* heap, DOMElement* node, const char* name, void* data, std::int32_t type,
                       std::int32_t flags, std::int32_t size, bool declare);

// Stores a copy of text (zero-terminated, length + 1 bytes from the text pool): type 5, kind
// 0x101, declared. 6 "无效参数" for a missing node, name, text or registry; 0x208 when the text
// pool has no room.
int put_private_attr_text(heap_mgr* heap, DOMElement* node, const char* name, const char* text);

// Stores a pooled copy of value under name (int, bool, float, param_set, pcd_set, ...): type
// code by T, the caller's kind word, size of T, declared. Codes as put_private_attr_text.
template <class T>
int put_private_value(heap_mgr* heap, DOMElement* node, const char* name, const T& value, std::int32_t kind);

// Stores the caller's own object under name (user model, score record ...): type code by T,
// kind 0x101, size of T, not declared. The object stays the caller's.
template <class T>
int put_private_object(heap_mgr* heap, DOMElement* node, const char* name, T* object) {
  if (!object) return scom::ret_code(scom::ec::invalid_arg);
  return put_private_record(heap, node, name, object, value_type_code<T>(), k_attr_kind_output,
                            static_cast<std::int32_t>(sizeof(T)), false);
}

// The value pointer stored under name: 0 "OK"; 0x807 "找不到数据" (2055) when the node has no
// such attribute (out untouched); 6 "无效参数" for a missing node, name or out.
int get_private_attr_data(const char* name, DOMElement* node, void** out);
template <class T>
int get_private_attr_data(const char* name, DOMElement* node, T** out) {
  if (!out) return get_private_attr_data(name, node, static_cast<void**>(nullptr));
  void* p = nullptr;
  const int rc = get_private_attr_data(name, node, &p);
  if (rc == 0) *out = static_cast<T*>(p);
  return rc;
}

// The stored text (size - 1 bytes). Codes as get_private_attr_data.
int get_private_attr_text(const char* name, DOMElement* node, std::string* out);

// A copy of the value of type T stored under name. 0x807 also when the stored value is smaller
// than T. Codes as get_private_attr_data.
template <class T>
int get_private_value(const char* name, DOMElement* node, T* out);

// Reads the procedure set stored under name into set (list and key copied). When shared is not
// empty and holds the stored value, set loads it through pcd_set::load instead and, with a
// registry given, a copy of set is stored under the name in place of the shared one.
// Codes as get_private_attr_data.
int get_pcd_set(const std::set<const void*>* shared, DOMElement* node, const char* name, pcd_set* set,
                heap_mgr* heap);

// ---- template definitions -------------------------------------------------------------------

template <class T>
int put_private_value(heap_mgr* heap, DOMElement* node, const char* name, const T& value, std::int32_t kind) {
  if (!node || !name) return scom::ret_code(scom::ec::invalid_arg);
  heap = heap_or_node(heap, node);
  pool_no_reset<T>* pool = value_pool_of<T>(heap);
  if (!heap) return scom::ret_code(scom::ec::invalid_arg);
  T* cell = pool ? pool->alloc() : nullptr;
  if (!cell) return scom::ret_code(scom::ec::out_of_memory);
  *cell = value;
  return put_private_record(heap, node, name, cell, value_type_code<T>(), kind, static_cast<std::int32_t>(sizeof(T)),
                            true);
}

template <class T>
int get_private_value(const char* name, DOMElement* node, T* out) {
  if (!out) return scom::ret_code(scom::ec::invalid_arg);
  if (!node || !name) return scom::ret_code(scom::ec::invalid_arg);
  data_mgr_impl::private_attr* rec = find_private_attr(name, node);
  if (!rec || !rec->data || rec->size < static_cast<std::int32_t>(sizeof(T))) return scom::ret_code(scom::ec::data_not_found);
  *out = *static_cast<const T*>(rec->data);
  return 0;
}
