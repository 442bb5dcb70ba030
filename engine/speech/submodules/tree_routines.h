#pragma once
// The data-tree routines every sub-module uses: objects from a pool registry, attached to tree
// nodes as typed content, the exception attribute, the preparation of a bounds node and the
// lookup of binary data resources. Thin names over the element heap (engine/data/heap).
//
// What a sub-module hangs on a tree node comes from the evaluation tree's registry (its root's
// "heap_mgr", eval_pools), never from the module's own registry, which init and fini empty while
// the nodes may live on.
#include "engine/data/pools/heap_mgr.h"
#include "engine/data/feature_buffer.h"
#include "engine/data/heap/element_heap.h"

class eva_data_mgr_i;
namespace sres {
class binary_data_res_i;
class dbn_res_i;
class hmm_res_i;
class ivect_data_res_i;
}

namespace speechproc {

// The evaluation tree's registry (the root's "heap_mgr"), or null.
heap_mgr* eval_pools(eva_data_mgr_i* dm);

// One element from the registry's pool of its type (first block 1, then 10): 0 "OK"; 520
// "内存不足" (6 without a registry) with *out null.
inline int alloc_custom_type(heap_mgr* pools, audio_buffer** out) { return alloc_pooled(pools, out); }
inline int alloc_custom_type(heap_mgr* pools, vad_ns::vad_endpoint** out) { return alloc_pooled(pools, out); }
inline int alloc_custom_type(heap_mgr* pools, TException** out) { return alloc_pooled(pools, out); }
// Gives an audio buffer back to its pool: 0 "OK"; 6 "无效参数" for a null buffer or registry.
inline int free_audio_buffer(audio_buffer* buffer, heap_mgr* pools) { return free_pooled(buffer, pools); }

// Attaches value as the node's content (flags 257, the data manager's content name), replacing
// earlier content: 0 "OK"; 6 "无效参数" for a null node or value, or no registry given and none on
// the node; 8 "已经存在" when the node has child nodes (nothing changes).
template <class T>
int set_ptr_content(heap_mgr* pools, DOMElement* node, eva_data_mgr_i* dm, T* value) {
  return put_slot_data(pools, node, dm, value);
}
// Sets exception as the node's "ATTR_EXCEPTION" (flags 1), replacing an earlier one. Codes as
// set_ptr_content without the 8.
inline int set_ref_attr(heap_mgr* pools, DOMElement* node, TException* exception) {
  return put_exception_attr(pools, node, exception);
}
// The node's "ATTR_EXCEPTION": 0 "OK"; 2055 "找不到数据" when it has none; 6 for a null node.
inline int get_ref_attr(DOMElement* node, TException** out) { return get_exception_attr(node, out); }

// Hangs the caller's int on node under name (flags 1, declared), replacing an earlier one; the
// caller may update it in place: 0 "OK"; 6 "无效参数" for a null node, name or value, or no
// registry given and none on the node.
int put_int_attr(heap_mgr* pools, DOMElement* node, const char* name, std::int32_t* value);

// The bounds list of the current item's child node_name, made (from pools, or the tree's
// registry when null) and attached under a new child when there is none: 0 with *out set;
// 0x80000000 "FAIL" without a current item, when the child exists without content, or when no
// list or node can be had; set_ptr_content's code when the attach fails (*out stays null).
int prepare(eva_data_mgr_i* dm, vad_ns::vad_endpoint** out, const char* node_name, heap_mgr* pools);

// Hangs value on node as its content of the published kind (0x101, not declared), the way the
// sub-modules publish their output nodes: put_typed_data's code.
template <class T>
int publish_output(heap_mgr* pools, DOMElement* node, eva_data_mgr_i* dm, T* value) {
  return put_typed_data(value, node, slot_name(dm), pools, k_attr_kind_output, false);
}

// The float feature buffer of item's child node_name (a sub-module's update_worked_data): 0 with
// *out set; -1 with the line "speechproc::<owner>::update_worked_data <what>_node is NULL!" when
// the child is missing, or "... <what>_buf_ is NULL!" when it holds no buffer.
int worked_buffer(eva_data_mgr_i* dm, DOMElement* item, const char* node_name, const char* owner, const char* what,
                  feature_buffer<float>** out);

}  // namespace speechproc

namespace pexa {
// The binary data resource of that name in that package of the resource package manager; null
// when either is missing or the resource is of another kind.
sres::binary_data_res_i* find_binary_data_res(const char* package, const char* name);
// The HMM-set resource of that name in that package ("hmm_res", kind 1); null as above.
sres::hmm_res_i* find_hmm_res(const char* package, const char* name);
// The neural network weight resource of that name ("dbn_res", kind 27); null as above.
sres::dbn_res_i* find_dbn_res(const char* package, const char* name);
// The online recurrent network resource of that name ("online_seqnet_res", kind 31); null as above.
sres::dbn_res_i* find_online_seqnet_res(const char* package, const char* name);
// The recurrent network resource of the GPU form of that name ("seqnet_res_gpu", kind 32: the
// weight blob as its data); null as above.
sres::dbn_res_i* find_seqnet_res_gpu(const char* package, const char* name);
// The i-vector data resource of that name ("ivect_data_res", kind 29); null as above.
sres::ivect_data_res_i* find_ivect_data_res(const char* package, const char* name);
}  // namespace pexa
