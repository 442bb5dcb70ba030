/*
 * Stores typed values, byte pointers and content attachments on evaluation-tree nodes, reads them
 * back, and acquires or releases the two manager interfaces. The public functions are thin:
 * attachments pass check_attach_target before anything is stored, typed reads share read_value,
 * and the interface holders share acquire_from and release_to. Attachments and get_content_ptr
 * meet at the name content_slot returns, so both sides have to keep using it. An acquired
 * interface goes back under the same foundry cell and interface name it came from.
 */
#include "engine/control/named/named_data.h"

#include <xercesc/dom/DOMElement.hpp>

#include "engine/control/ifaces/pcd_if.h"
#include "engine/control/named/named.h"
#include "engine/data/audio_buffer.h"
#include "engine/data/heap/data_mngr_if.h"
#include "engine/data/inner/user_model.h"
#include "engine/framework/getters.h"
#include "engine/framework/ret_code.h"
#include "engine/resmanage/res_pack_if.h"

namespace {

constexpr const char* k_pcd_mngr_if = "pcdmgmt";

// Steps shared by the attachments: a node without children and a registry to take the record from.
int check_attach_target(DOMElement* node, heap_mgr* heap) {
  if (!node) return scom::ret_code(scom::ec::invalid_arg);
  // Any DOM child counts, a whitespace text node as well as an element. This test comes before the
  // registry test, so an occupied node reports already_exists even when there is no registry.
  if (node->getFirstChild()) return scom::ret_code(scom::ec::already_exists);
  if (!heap_or_node(heap, node)) return scom::ret_code(scom::ec::invalid_arg);
  return 0;
}

template <class T>
int attach_object(heap_mgr* heap, DOMElement* node, eva_data_mgr_i* data_manager, T* object) {
  // The checks run first, so a refused attachment leaves the node's content slot as it was.
  const int rc = check_attach_target(node, heap);
  if (rc != 0) return rc;
  return put_private_object(heap, node, content_slot(data_manager), object);
}

// Reads a value of type T; a restored value is stored again as a live one when a registry is given.
template <class T>
int read_value(const char* name, DOMElement* node, T* out, heap_mgr* heap, bool renew_restored) {
  if (!node || !name || !out) return scom::ret_code(scom::ec::invalid_arg);
  data_mgr_impl::private_attr* rec = find_private_attr(name, node);
  // Decided before the value is stored again, since that store may replace the record. A missing
  // attribute gives a null rec, which counts as not restored, and the read below supplies the
  // error code.
  const bool restored = is_restored(rec);
  const int rc = get_private_value(name, node, out);
  // Kind 1 lacks the 0x10 bit, so flags of 0x11 lead to one renewal and later reads leave the live
  // value alone. The result of this store is not passed on: the caller already has its value and
  // gets 0.
  if (rc == 0 && renew_restored && restored && heap) put_private_value(heap, node, name, *out, 1);
  return rc;
}

// The foundry hands out the interface as the type Published; the holder gets it as I.
template <class Foundry, class Published, class I>
int acquire_from(void** cell, const char* if_name, I** out) {
  if (!out) return scom::ret_code(scom::ec::invalid_arg);
  *out = nullptr;
  // *out is already null here, so each failure from this point on leaves the caller with a null
  // interface.
  auto* foundry = static_cast<Foundry*>(*cell);
  if (!foundry) return -1;
  void* object = nullptr;
  const int rc = foundry->create(if_name, &object);
  if (rc == 0) *out = static_cast<I*>(static_cast<Published*>(object));
  return rc;
}

template <class Foundry, class I>
int release_to(void** cell, const char* if_name, I** holder) {
  if (!holder) return -1;
  auto* foundry = static_cast<Foundry*>(*cell);
  // A refusal returns before the holder is cleared, so the caller still has the interface and can
  // try again. The foundry's own code is folded into -1.
  if (!foundry || foundry->release(if_name, *holder) != 0) return -1;
  *holder = nullptr;
  return 0;
}

}  // namespace

const char* content_slot(eva_data_mgr_i*) {
  // The manager is not looked at, so a null one gives the same slot name.
  return data_mgr_impl::k_text_key;
}

int set_ref_attr(DOMElement* node, const char* name, std::int32_t value, std::int32_t kind, heap_mgr* heap) {
  // The overloads differ only in the value's static type, from which the template takes the
  // record's type, so an argument of another type should be cast explicitly at the call.
  return put_private_value(heap, node, name, value, kind);
}
int set_ref_attr(DOMElement* node, const char* name, bool value, std::int32_t kind, heap_mgr* heap) {
  return put_private_value(heap, node, name, value, kind);
}
int set_ref_attr(DOMElement* node, const char* name, float value, std::int32_t kind, heap_mgr* heap) {
  return put_private_value(heap, node, name, value, kind);
}

int set_ref_bytes(DOMElement* node, const char* name, const void* bytes, heap_mgr* heap, bool declare,
                  std::int32_t size) {
  // The cast only fits the record's pointer type; the bytes stay the caller's and must outlive the
  // attribute.
  return put_private_record(heap, node, name, const_cast<void*>(bytes), value_type_code<char>(), k_attr_kind_output,
                            size, declare);
}

int set_test_paper(heap_mgr* heap, DOMElement* node, eva_data_mgr_i* data_manager, const char* paper) {
  // Checked here directly because the paper is stored as char bytes through set_ref_bytes and does
  // not pass through attach_object.
  const int rc = check_attach_target(node, heap);
  if (rc != 0) return rc;
  return set_ref_bytes(node, content_slot(data_manager), paper, heap, false, 1);
}

int set_audio_data(heap_mgr* heap, DOMElement* node, eva_data_mgr_i* data_manager, audio_buffer* buffer) {
  return attach_object(heap, node, data_manager, buffer);
}

int set_user_model_data(heap_mgr* heap, DOMElement* node, eva_data_mgr_i* data_manager, usm::user_model_t* model) {
  return attach_object(heap, node, data_manager, model);
}

int get_ref_attr(const char* name, DOMElement* node, void** out) { return get_private_attr_data(name, node, out); }

int get_ref_attr(const char* name, DOMElement* node, eva_data_mgr_i*, bool* out) {
  // Without a registry and with renewal off, this read never writes to the tree; a restored value
  // keeps its restored mark.
  return read_value(name, node, out, nullptr, false);
}
int get_ref_attr(const char* name, DOMElement* node, eva_data_mgr_i*, float* out) {
  return read_value(name, node, out, nullptr, false);
}
int get_ref_attr(eva_data_mgr_i*, DOMElement* node, const char* name, std::int32_t* out, heap_mgr* heap) {
  // The one form here that asks for renewal, so with a heap given a read can modify the node.
  return read_value(name, node, out, heap, true);
}

int get_content_ptr(eva_data_mgr_i* data_manager, DOMElement* node, void** out) {
  return get_ref_attr(content_slot(data_manager), node, out);
}

int alloc_heap_bytes(std::size_t size, std::size_t first_block, std::size_t growth, heap_mgr* heap, char** out) {
  if (!out) return scom::ret_code(scom::ec::invalid_arg);
  text_pool* pool = text_pool_of(heap, first_block, growth);
  *out = pool ? pool->alloc(size) : nullptr;
  // Judged by the pointer alone, so a missing pool and a failed allocation give the same
  // out_of_memory code.
  return *out ? scom::ret_code(scom::ec::ok) : scom::ret_code(scom::ec::out_of_memory);
}

int acquire_pcd_mngr(pcd::pcd_mngr_i** out) {
  return acquire_from<pcd::pcd_foundry_i, pcd::pcd_mngr_i>(scom::pcd_mngr_foundry(), k_pcd_mngr_if, out);
}
int acquire_eva_data_mgr(eva_data_mgr_i** out) {
  return acquire_from<scom::data_mngr_foundry_i, eva_data_mgr_i>(scom::data_mngr_foundry(), pexa::k_eva_data_mgr_if, out);
}
int release_pcd_mngr(pcd::pcd_mngr_i** holder) {
  // Takes the holder's address because success nulls the caller's pointer; other copies of that
  // pointer are not cleared.
  return release_to<pcd::pcd_foundry_i>(scom::pcd_mngr_foundry(), k_pcd_mngr_if, holder);
}
int release_eva_data_mgr(eva_data_mgr_i** holder) {
  return release_to<scom::data_mngr_foundry_i>(scom::data_mngr_foundry(), pexa::k_eva_data_mgr_if, holder);
}

sres::SRes_Resource* find_en_resource(const char* name) {
  if (!name) return nullptr;
  // The manager is read from its cell on every call, so one that is set later is picked up. A null
  // at the manager or package step ends the lookup with null.
  auto* mngr = static_cast<sres::SRes_Pack_Mngr*>(*pexa::get_res_pack_mngr());
  sres::SRes_Pack* pack = mngr ? mngr->find_package("en") : nullptr;
  return pack ? pack->find_resource(name, nullptr) : nullptr;
}
