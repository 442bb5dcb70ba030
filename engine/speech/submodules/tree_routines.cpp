/*
 * Finds, creates and attaches the typed objects that sub-modules keep on evaluation tree nodes,
 * and looks up model resources by package, name and kind. Objects come from a pool registry and
 * are handed to a node by pointer, so until the attach succeeds the routine that allocated them
 * must give them back. The lookups at the end differ in the kind number and interface type they
 * pass to find_pw_res.
 */
#include "engine/speech/submodules/tree_routines.h"

#include "engine/control/params/cfg_mngr.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/framework/log.h"
#include "engine/res/acoustic/hmm_res_i.h"
#include "engine/res/lexical/data_res.h"
#include "engine/res/models/dbn_res.h"
#include "engine/res/models/ivect_data_res.h"

namespace speechproc {

namespace {
// Resource kind of a binary data resource ("bin_data").
constexpr int k_bin_data_type_id = 21;
// Resource kind of an HMM set ("hmm_res").
constexpr int k_hmm_res_type_id = 1;
// Resource kind of a deep network's weights ("dbn_res").
constexpr int k_dbn_res_type_id = 27;
// Resource kind of an online recurrent network ("online_seqnet_res").
constexpr int k_online_seqnet_res_type_id = 31;
// Resource kind of a recurrent network in the GPU form ("seqnet_res_gpu").
constexpr int k_seqnet_res_gpu_type_id = 32;
// Resource kind of the i-vector models' data ("ivect_data_res").
constexpr int k_ivect_data_res_type_id = 29;
}  // namespace

heap_mgr* eval_pools(eva_data_mgr_i* dm) { return dm ? node_heap(dm->get_root()) : nullptr; }

// The node refers to the caller's int and takes no copy, so the int must live as long as the
// attribute is read. A null pools falls back to the registry found through the node.
int put_int_attr(heap_mgr* pools, DOMElement* node, const char* name, std::int32_t* value) {
  if (!node || !name || !value) return scom::ret_code(scom::ec::invalid_arg);
  pools = heap_or_node(pools, node);
  if (!pools) return scom::ret_code(scom::ec::invalid_arg);
  return put_typed_data(value, node, name, pools, 1, true);
}

// Finds or makes the list: an existing child must already hold one, and a missing child is created
// with a new one. *out is cleared first, so it is null after every failure.
int prepare(eva_data_mgr_i* dm, vad_ns::vad_endpoint** out, const char* node_name, heap_mgr* pools) {
  if (out) *out = nullptr;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  if (!item || !out || !node_name) {
    log_debug("prepare The current eval item is NULL!");
    return scom::ret_code(scom::ec::fail);
  }
  // A child without content is an error and is not filled in, so the allocation below runs only
  // when the child is missing.
  if (DOMElement* node = dm->find_by_path(node_name, item)) {
    vad_ns::vad_endpoint* bounds = nullptr;
    if (get_slot_data(dm, node, &bounds) != 0 || !bounds) {
      log_debug("prepare get %s node content failed!", node_name);
      return scom::ret_code(scom::ec::fail);
    }
    *out = bounds;
    return 0;
  }
  // Settled once before allocating, because the failure paths must return bounds to the same
  // registry it came from.
  if (!pools) pools = eval_pools(dm);
  vad_ns::vad_endpoint* bounds = nullptr;
  // Allocated before the node is created: the other order would leave an empty child when memory
  // runs out, and the next prepare would then fail on it.
  if (alloc_custom_type(pools, &bounds) != 0 || !bounds) {
    log_error("alloc_custom_type-->tmp_ptr is NULL!");
    return scom::ret_code(scom::ec::fail);
  }
  DOMElement* node = dm->create_by_path(node_name, item, 0, 0, 0);
  if (!node) {
    free_pooled(bounds, pools);
    log_error("insert_node-->add_node is NULL!");
    return scom::ret_code(scom::ec::fail);
  }
  // Until this succeeds no node refers to bounds, so it is freed here; afterwards it belongs to
  // the tree's content and must not be freed by the caller.
  if (const int rc = set_ptr_content(pools, node, dm, bounds)) {
    free_pooled(bounds, pools);
    log_debug("prepare set_ptr_content failed! ERR[0x%x]", static_cast<unsigned>(rc));
    return rc;
  }
  *out = bounds;
  return 0;
}

// Unlike prepare, this does not test dm or out, so the caller must pass both non-null. owner and
// what serve the log lines alone.
int worked_buffer(eva_data_mgr_i* dm, DOMElement* item, const char* node_name, const char* owner, const char* what,
                  feature_buffer<float>** out) {
  *out = nullptr;
  DOMElement* node = dm->find_by_path(node_name, item);
  if (!node) {
    log_error("speechproc::%s::update_worked_data %s_node is NULL!", owner, what);
    return -1;
  }
  // The code is not examined; *out was set to null above, and its staying null is the sign of
  // failure.
  get_slot_data(dm, node, out);
  if (!*out) {
    log_error("speechproc::%s::update_worked_data %s_buf_ is NULL!", owner, what);
    return -1;
  }
  return 0;
}

}  // namespace speechproc

namespace pexa {
sres::binary_data_res_i* find_binary_data_res(const char* package, const char* name) {
  return find_pw_res<sres::binary_data_res_i>(package, name, speechproc::k_bin_data_type_id);
}
sres::hmm_res_i* find_hmm_res(const char* package, const char* name) {
  return find_pw_res<sres::hmm_res_i>(package, name, speechproc::k_hmm_res_type_id);
}
sres::dbn_res_i* find_dbn_res(const char* package, const char* name) {
  return find_pw_res<sres::dbn_res_i>(package, name, speechproc::k_dbn_res_type_id);
}
// Returns the same interface as find_dbn_res and find_seqnet_res_gpu; the kind (31 here, 27 and 32
// there) is what tells the three apart.
sres::dbn_res_i* find_online_seqnet_res(const char* package, const char* name) {
  return find_pw_res<sres::dbn_res_i>(package, name, speechproc::k_online_seqnet_res_type_id);
}
sres::dbn_res_i* find_seqnet_res_gpu(const char* package, const char* name) {
  return find_pw_res<sres::dbn_res_i>(package, name, speechproc::k_seqnet_res_gpu_type_id);
}
sres::ivect_data_res_i* find_ivect_data_res(const char* package, const char* name) {
  return find_pw_res<sres::ivect_data_res_i>(package, name, speechproc::k_ivect_data_res_type_id);
}
}  // namespace pexa
