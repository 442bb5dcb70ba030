#pragma once
// The element heap of an evaluation and the data slots of the evaluation tree.
//
// The element heap (pool_map) is the evaluation's pool registry, kept on the tree's root as its
// user data "heap_mgr"; modules take audio buffers, feature buffers and exception objects from
// it, hang them on tree nodes and give them back. Attaching an object to a node does not pass
// ownership: the taker gives it back with free_pooled (buffers emptied first with finish).
//
// Pools the heap makes for these objects (reusable pools, empty name, growth 10):
//   audio_buffer, feature_buffer<float>: rewound when handed out; the first block holds as many
//     buffers as the request that creates the pool asks for: 1 for an allocation, 20 for a return.
//   TException: first block 20, handed out as last left.
//   vad_ns::vad_endpoint: first block 1 (an allocation) or 20 (a return), emptied when handed out.
//
// A node's default data slot is the private attribute named by the data manager's default data
// name ("cont_data"). The operations take the node's own "heap_mgr" when no heap is given.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/data/audio_buffer.h"
#include "engine/data/exception.h"
#include "engine/data/feature_buffer.h"
#include "engine/data/tonal_item.h"
#include "engine/data/vad_endpoint.h"
#include "engine/data/score_list.h"

class eva_data_mgr_i;
class paper_info_mgr_i;
namespace sres {
class matrix_res_i;
}

using pool_map = heap_mgr;



using int32_list = std::vector<std::int32_t>;

constexpr const char* k_default_data_name = "cont_data";
constexpr const char* k_exception_attr = "ATTR_EXCEPTION";
constexpr std::size_t k_heap_pool_growth = 10;
constexpr std::size_t k_exception_pool_first = 20;
constexpr std::size_t k_return_pool_first = 20;

// The pool kind of each heap element.
template <class T>
struct heap_pool_of;
template <>
struct heap_pool_of<audio_buffer> {
  using type = pool_with_reset<audio_buffer>;
};
template <>
struct heap_pool_of<feature_buffer<float>> {
  using type = pool_with_reset<feature_buffer<float>>;
};
template <>
struct heap_pool_of<vad_ns::vad_endpoint> {
  using type = pool_with_reset<vad_ns::vad_endpoint>;
};
template <>
struct heap_pool_of<TException> {
  using type = pool_no_reset<TException>;
};

// The heap's pool of T; count is the first block of a pool made now (exception objects: 20).
// Null for a null heap or a pool that cannot be made.
template <class T>
typename heap_pool_of<T>::type* get_heap_pool(pool_map* heap, std::size_t count) {
  if (!heap) return nullptr;
  if constexpr (std::is_same_v<T, TException>) count = k_exception_pool_first;
  return heap->get_pool<typename heap_pool_of<T>::type>(count, k_heap_pool_growth);
}

// One element from the heap's pool of T (a pool made now starts with 1 element): 0 "OK", or
// 0x208 "内存不足" with *out null (no element, or no heap: 6 "无效参数" then).
template <class T>
int alloc_pooled_elem(pool_map* heap, T** out) {
  if (!out) return scom::ret_code(scom::ec::invalid_arg);
  *out = nullptr;
  if (!heap) return scom::ret_code(scom::ec::invalid_arg);
  auto* pool = get_heap_pool<T>(heap, 1);
  *out = pool ? pool->alloc() : nullptr;
  return *out ? scom::ret_code(scom::ec::ok) : scom::ret_code(scom::ec::out_of_memory);
}

// Gives an element back to the heap's pool of T (a pool made now starts with 20 elements): 0
// "OK" (an element the pool does not list as in use is ignored), 6 "无效参数" for a null
// element or heap.
template <class T>
int free_pooled_elem(T* object, pool_map* heap) {
  if (!object || !heap) return scom::ret_code(scom::ec::invalid_arg);
  auto* pool = get_heap_pool<T>(heap, k_return_pool_first);
  if (!pool) return scom::ret_code(scom::ec::out_of_memory);
  pool->recycle(object);
  return scom::ret_code(scom::ec::ok);
}

// One object from the heap: 0 "OK", or 0x208 "内存不足" with *out null (no element, or no heap:
// 6 "无效参数" then).
int alloc_pooled(pool_map* heap, audio_buffer** out);
int alloc_pooled(pool_map* heap, feature_buffer<float>** out);
int alloc_pooled(pool_map* heap, TException** out);
int alloc_pooled(pool_map* heap, vad_ns::vad_endpoint** out);

// Gives an object back: 0 "OK" (an object the pool does not list as in use is ignored), or
// 6 "无效参数" for a null object or heap.
int free_pooled(audio_buffer* object, pool_map* heap);
int free_pooled(feature_buffer<float>* object, pool_map* heap);
int free_pooled(TException* object, pool_map* heap);
int free_pooled(vad_ns::vad_endpoint* object, pool_map* heap);

// Attaches exception under "ATTR_EXCEPTION" (kind 1, declared). 6 "无效参数" for a null node or
// object, or no heap given and none on the node.
int put_exception_attr(pool_map* heap, DOMElement* node, TException* exception);

// Puts object into the node's default data slot (kind 0x101, not declared); a null data manager
// means "cont_data". 6 "无效参数" for a null node or object; 8 "已经存在" when the node has a
// child node (nothing attached, the object stays with the caller); 6 without a heap.
int put_slot_data(pool_map* heap, DOMElement* node, eva_data_mgr_i* dm, audio_buffer* object);
int put_slot_data(pool_map* heap, DOMElement* node, eva_data_mgr_i* dm, feature_buffer<float>* object);
int put_slot_data(pool_map* heap, DOMElement* node, eva_data_mgr_i* dm, tonal_ns::tonal_list* object);
int put_slot_data(pool_map* heap, DOMElement* node, eva_data_mgr_i* dm, int32_list* object);
int put_slot_data(pool_map* heap, DOMElement* node, eva_data_mgr_i* dm, vad_ns::vad_endpoint* object);
// A float array (the record's type is the code of float, its size that of one float).
int put_slot_data(pool_map* heap, DOMElement* node, eva_data_mgr_i* dm, float* values);
// A 32-bit integer the caller keeps (and may update in place).
int put_slot_data(pool_map* heap, DOMElement* node, eva_data_mgr_i* dm, std::int32_t* value);
// The audio buffer of a node's default slot ("cont_data").
inline int put_audio_buffer(pool_map* heap, DOMElement* node, audio_buffer* buffer) {
  return put_slot_data(heap, node, nullptr, buffer);
}

// Attaches a list of feature scores under name (kind 1, declared). 6 "无效参数" for a null node,
// name or list, or no heap.
int put_named_list(pool_map* heap, DOMElement* node, const char* name, eftr::score_list* list);

// The common step of the attaches, without checks: a record from the heap with the type code,
// kind and size of T, attached under name.
template <class T>
int put_typed_data(T* value, DOMElement* node, const char* name, pool_map* heap, std::int32_t flags, bool declare) {
  return put_private_record(heap, node, name, value, value_type_code<T>(), flags, static_cast<std::int32_t>(sizeof(T)),
                            declare);
}

// The default data name of a data manager ("cont_data" for none).
const char* slot_name(eva_data_mgr_i* dm);

// The object of the node's default data slot: 0, 0x807 "找不到数据" (out untouched), 6 for a
// null node or out.
template <class T>
int get_slot_data(eva_data_mgr_i* dm, DOMElement* node, T** out) {
  return get_private_attr_data(slot_name(dm), node, out);
}
// The node's "ATTR_EXCEPTION" object. Codes as get_slot_data.
int get_exception_attr(DOMElement* node, TException** out);

// A new, empty matrix set resource of that name, made by the current package of the resource
// package manager ("SRes_Pack_Mngr"): 0 with *out its matrix interface, or -1 (no manager, no
// current package, nothing created).
int create_matrix_resource(const char* name, sres::matrix_res_i** out);
// Removes a resource made by create_matrix_resource from its package: 0 with *res null, or -1
// (unknown resource, no package, no resources, the removal failed).
int release_matrix_resource(sres::matrix_res_i** res);

namespace scom {
// Paper information objects come from the foundry of module "data_mngr", kept in the control
// module's holder (scom::data_mngr_foundry, data_mngr_lookup.h).
// A new paper information object from that foundry: its result, or -1 when the module cannot be
// reached (*out null).
int acquire_if(paper_info_mgr_i** out);
// Hands the object back to the foundry: 0 with *object null; -1 when the foundry cannot be
// reached or refuses (the pointer stays).
int release_if(paper_info_mgr_i** object);
}  // namespace scom
