#pragma once
// Named data of the control module: the entry points with which it stores typed values on nodes
// of the evaluation data tree and reads them back, the "content" attachments of a node (test
// paper, audio buffer, user model), byte allocation from a pool registry, the holders of the
// procedure manager and the evaluation data manager, configuration-variable lookup over a
// module's three units, and resource lookup in the language package "en".
//
// Values come from a pool registry (engine/data/pools): the one given, or, when none is given,
// the node's own "heap_mgr". Attachments store only a pointer to the caller's object, which must
// outlive the tree's use of it. Codes: 0 "OK"; 6 "无效参数" for a missing node or name or no
// registry; 8 "已经存在" when an attachment finds a child under the node; 0x208 "内存不足" when a
// pool cannot grow; 0x807 "找不到数据" when a read finds no attribute of the name (its output is
// left as it was). The parameter-set forms are in named_sets.h, the frame fetch in
// frame_fetch.h.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/data/pools/heap_mgr.h"

class eva_data_mgr_i;
class audio_buffer;
namespace usm {
struct user_model_t;
}
namespace sres {
class SRes_Resource;
}
namespace pcd {
class pcd_mngr_i;
}

// The content-slot name of a data manager: its text key, "cont_data".
const char* content_slot(eva_data_mgr_i* data_manager);

// ---- stores -------------------------------------------------------------------------------------

// A pooled copy of value under name with the caller's kind word (declared as an element
// attribute): type code 1 (4 bytes), 6 (1 byte) or 3 (4 bytes).
int set_ref_attr(DOMElement* node, const char* name, std::int32_t value, std::int32_t kind, heap_mgr* heap);
int set_ref_attr(DOMElement* node, const char* name, bool value, std::int32_t kind, heap_mgr* heap);
int set_ref_attr(DOMElement* node, const char* name, float value, std::int32_t kind, heap_mgr* heap);

// The caller's bytes under name (not copied): type code 5, kind 0x101, the given size; declared as
// an element attribute when declare is set.
int set_ref_bytes(DOMElement* node, const char* name, const void* bytes, heap_mgr* heap, bool declare,
                  std::int32_t size);

// Attachments under the data manager's content slot; the node must have no child node yet.
// The deciphered paper (size recorded as 1; its length is the caller's "content_size").
int set_test_paper(heap_mgr* heap, DOMElement* node, eva_data_mgr_i* data_manager, const char* paper);
int set_audio_data(heap_mgr* heap, DOMElement* node, eva_data_mgr_i* data_manager, audio_buffer* buffer);
int set_user_model_data(heap_mgr* heap, DOMElement* node, eva_data_mgr_i* data_manager, usm::user_model_t* model);

// ---- reads --------------------------------------------------------------------------------------

// Pointer form: the stored value pointer.
int get_ref_attr(const char* name, DOMElement* node, void** out);
// Boolean and float forms.
int get_ref_attr(const char* name, DOMElement* node, eva_data_mgr_i* data_manager, bool* out);
int get_ref_attr(const char* name, DOMElement* node, eva_data_mgr_i* data_manager, float* out);
// Integer form. A value the data manager marked as restored (kind bits 0x01 and 0x10) is stored
// again under the name as a live value (kind 1) when a registry is given.
int get_ref_attr(eva_data_mgr_i* data_manager, DOMElement* node, const char* name, std::int32_t* out, heap_mgr* heap);
// The pointer stored under the data manager's content slot.
int get_content_ptr(eva_data_mgr_i* data_manager, DOMElement* node, void** out);

// Kind bits of a value restored from a serialised tree.
constexpr std::int32_t k_attr_kind_restored = 0x11;
inline bool is_restored(const data_mgr_impl::private_attr* rec) {
  return rec && (rec->flags & k_attr_kind_restored) == k_attr_kind_restored;
}

// ---- allocation ---------------------------------------------------------------------------------

// size bytes from the registry's byte pool, made with first_block and growth bytes when the
// registry has none yet: 0, or 0x208 with *out null (also without a registry).
int alloc_heap_bytes(std::size_t size, std::size_t first_block, std::size_t growth, heap_mgr* heap, char** out);

// ---- interface holders --------------------------------------------------------------------------

// *out = null, then the named interface ("pcdmgmt" of module "pcd_mngr", "eva_data_mgr" of
// module "data_mngr") from the module's foundry: 0, -1 when the foundry cannot be found, else
// the foundry's own result.
int acquire_pcd_mngr(pcd::pcd_mngr_i** out);
int acquire_eva_data_mgr(eva_data_mgr_i** out);
// Hands *holder back to the foundry: 0 with *holder null; -1 (holder kept) when there is no
// foundry or it refuses.
int release_pcd_mngr(pcd::pcd_mngr_i** holder);
int release_eva_data_mgr(eva_data_mgr_i** holder);

// ---- resources ----------------------------------------------------------------------------------

// The resource of that name in the package "en" of the resource package manager; null when the
// manager, the package or the resource is missing.
sres::SRes_Resource* find_en_resource(const char* name);
