/*
 * Connects the shared record to the nodes of the current evaluation item. bind_item clears the
 * record's main pointers and then refills them from the tree, choosing the nodes by the configured
 * decode type. The two debug loaders therefore hang their buffers on nodes as well as in the
 * record, where a later binding finds them again. The record pointer must be set before bind_item
 * or content_heap can give anything, and forget_item drops it.
 */
#include "engine/decode/decinvoke/sub_module_base.h"

#include <algorithm>
#include <cstdint>

#include "engine/data/pools/heap_mgr.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/feature_buffer.h"
#include "engine/data/heap/element_heap.h"
#include "engine/data/vad_endpoint.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "engine/framework/log.h"
#include "engine/framework/path.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/srconf.h"
#include "engine/framework/text.h"
#include "engine/framework/trace.h"
#include "engine/speech/featbuf/feature_buffers.h"

namespace decinvoke {

namespace {

constexpr const char* k_ready = "decinvoke::sub_module_base::ready";
constexpr int k_score_frames = 3072;
constexpr int k_scores = 3972;

int fail() { return scom::ret_code(scom::ec::fail); }
int fail(const char* line) {
  log_error("%s", line);
  return fail();
}

// The content of the item's child name: 0 with *out set (possibly null); 0x80000000 when the
// node is missing (with the line, when one is given); the read's code.
template <class T>
int bind(eva_data_mgr_i* dm, DOMElement* item, const char* name, T** out, const char* missing_line) {
  DOMElement* node = dm->find_by_path(name, item);
  if (!node) return missing_line ? fail(missing_line) : fail();
  return get_slot_data(dm, node, out);
}

int not_loaded(const char* what, const std::string& path) {
  log_error("decinvoke::sub_module_base::%s cannot load \"%s\"", what, path.c_str());
  return scom::ret_code(scom::ec::data_not_found);
}

}  // namespace

std::string debug_file(const char* name) {
  return scom::path_join(scom::path_join(cfg::srconf::instance().home(), "debug"), name ? name : "");
}

int item_binding::forget_item() {
  result_node_ = nullptr;
  submod_data_ = nullptr;
  return 0;
}

// Null only when there is no record or neither source has a heap; callers pass the result on to
// the allocators and to put_slot_data.
heap_mgr* item_binding::content_heap() const {
  if (!submod_data_) return nullptr;
  eva_data_mgr_i* dm = submod_data_->this_eva_data;
  heap_mgr* tree_heap = dm ? node_heap(dm->get_root()) : nullptr;
  return tree_heap ? tree_heap : submod_data_->value_heap;
}

int item_binding::bind_item() {
  perf_timer timer(k_ready);
  func_trace trace(k_ready);
  if (!submod_data_ || !submod_data_->params || !submod_data_->this_eva_data) return fail();
  submod_data& d = *submod_data_;
  eva_data_mgr_i* dm = d.this_eva_data;
  // Cleared before any lookup, so that a node this item lacks, such as the paper or the delay,
  // leaves null rather than the previous item's pointer.
  d.dbn_score_buf_ = nullptr;
  d.calc_size = nullptr;
  d.skip_flag = nullptr;
  d.mfcc_buf_ = nullptr;
  d.paper_tree = nullptr;
  d.dbn_param = nullptr;
  d.rnn_delay = nullptr;
  d.segment_map = nullptr;
  const cfghelper_decinvoke& p = *d.params;
  d.dnn_type = p.sub_module_strategy.decode_type;
  d.use_vec_buf = p.sub_module_strategy.is_use_vec_buf;
  // Kept in the object because alloc_mfcc_buffer uses the same name to find or create the node.
  feature_node_name_ = p.flow.ac_ftr_name;
  need_vad_info_ = p.sub_module_strategy.is_need_vad_info;

  DOMElement* item = dm->current_item();
  if (!item) return fail("decinvoke::sub_module_base::ready current eval item is NULL!");
  if (const int rc = bind(dm, item, feature_node_name_.c_str(), &d.mfcc_buf_,
                          "decinvoke::sub_module_base::ready mfcc_inst is NULL!"))
    return rc;
  // bind reports success for a node with null content, so required content needs its own test.
  if (!d.mfcc_buf_) return fail("decinvoke::sub_module_base::ready mfcc_buf_ is NULL!");

  if (d.dnn_type == 2) {
    DOMElement* scores = dm->find_by_path("NODE_DNN_STATESCORE", item);
    if (!scores) return fail("decinvoke::sub_module_base::ready dbn_inst is NULL!");
    // The score node holds one of two buffer types, and use_vec_buf must agree with what was
    // stored there. Only the frame buffer gets a reader here.
    if (d.use_vec_buf) {
      if (const int rc = get_slot_data(dm, scores, &d.vec_score_buf)) return rc;
      // With skipping configured, the skip flag node is required. Otherwise the delay node is
      // looked for, and its absence is no error: rnn_delay stays null.
      if (p.sub_module_strategy.is_dbn_skip) {
        if (const int rc = bind(dm, item, "NODE_SKIP_FLAG", &d.skip_flag,
                                "decinvoke::sub_module_base::ready skip_flag_node is NULL!"))
          return rc;
      } else if (DOMElement* delay = dm->find_by_path("NODE_RNN_DELAY", item)) {
        if (const int rc = get_slot_data(dm, delay, &d.rnn_delay)) return rc;
      }
    } else {
      if (const int rc = get_slot_data(dm, scores, &d.dbn_score_buf_)) return rc;
      d.dbn_score_ite_ =
          d.dbn_score_buf_ ? d.dbn_score_buf_->reader_by_kind(feature_buffer<float>::k_frame_reader, "dbn_for_trvd")
                           : nullptr;
      // A missing reader is only logged and the binding goes on, so code using dbn_score_ite_ must
      // test it for null.
      if (!d.dbn_score_ite_) log_error("decinvoke_sub_module::ready dbn_score_ite_ is NULL!");
    }
    // Required for decode type 2 with either buffer type.
    DOMElement* size_node = dm->find_by_path("NODE_DNN_CALCU_SIZE", item);
    if (!size_node) return fail("decinvoke::sub_module_base::ready buf_size_node is NULL!");
    if (const int rc = get_slot_data(dm, size_node, &d.calc_size)) {
      log_error("this_eva_data->get_ptr_content failed");
      return rc;
    }
  } else if (d.dnn_type == 3) {
    if (const int rc = bind(dm, item, "NODE_DNN_HIDDENVALUE", &d.hidden_value_buf,
                            "decinvoke::sub_module_base::ready dbn_inst is NULL!"))
      return rc;
    // As with the scores, a null buffer or reader is logged without failing the step.
    d.hidden_value_ite_ =
        d.hidden_value_buf ? d.hidden_value_buf->reader_by_kind(feature_buffer<float>::k_frame_reader, "dbn_for_trvd")
                           : nullptr;
    if (!d.hidden_value_ite_) log_error("decinvoke_sub_module::ready hidden_value_ite_ is NULL!");
    if (const int rc = bind(dm, item, "NODE_DBN_PARAM", &d.dbn_param,
                            "decinvoke::sub_module_base::ready parm_inst is NULL!"))
      return rc;
  }

  // An item may have no paper, but a paper node that yields no tree fails the binding.
  if (DOMElement* paper = dm->find_by_path("NODE_PAPER", item)) {
    d.paper_tree = dm->get_paper_info(paper);
    if (!d.paper_tree) return fail();
  }
  if (need_vad_info_) {
    vad_ns::vad_endpoint* bounds = nullptr;
    DOMElement* node = dm->find_by_path("NODE_WORKED_VAD_BOUND", item);
    // A missing node, a failed read and null content all give the same failure; vad_bound is
    // written only after the three tests pass.
    if (!node || get_slot_data(dm, node, &bounds) != 0 || !bounds) return fail();
    d.vad_bound = bounds;
  }
  result_node_ = dm->find_by_path("NODE_RESULT", item);
  return result_node_ ? 0 : fail();
}

int item_binding::alloc_mfcc_buffer(submod_data* data) {
  eva_data_mgr_i* dm = data ? data->this_eva_data : nullptr;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  // bind_item may not have run yet, so the node name is taken from the configuration when it is
  // still empty.
  if (feature_node_name_.empty() && data->params) feature_node_name_ = data->params->flow.ac_ftr_name;
  if (!item || feature_node_name_.empty()) return fail();
  heap_mgr* heap = content_heap();
  // A buffer already in the record is not loaded again; only its place on the node is renewed.
  if (!data->mfcc_buf_) {
    mfcc_buffer* buffer = nullptr;
    if (alloc_custom_type(heap, &buffer) != 0 || !buffer) {
      log_error("decinvoke::sub_module_base::ready::alloc_custom_type-->submod_data_->mfcc_buf_ is NULL!");
      return scom::ret_code(scom::ec::alloc_failed);
    }
    const std::string path = debug_file("offline_vad_cmn.mfc");
    buffer->set_dims(mfcc_buffer::k_values, mfcc_buffer::k_streams, 6000);
    // Bytes in a frame: 13 x 3 floats of 4 bytes make 156. A file with 1000 data bytes holds 6
    // frames and 64 bytes over, so it is refused.
    const std::uint32_t frame = mfcc_buffer::k_values * mfcc_buffer::k_streams * sizeof(float);
    if (!buffer->test_load_data(path.c_str(), true, true) || buffer->data_size() == 0 ||
        buffer->data_size() % frame != 0) {
      // Neither the record nor a node refers to the buffer yet, so it has to be released here.
      free_custom_type(buffer, heap);
      return not_loaded("alloc_mfcc_buffer", path);
    }
    buffer->save_binary(debug_file("offline_mfccfeature_test.mfc").c_str(), true, true);
    data->mfcc_buf_ = buffer;
  }
  DOMElement* node = dm->find_by_path(feature_node_name_.c_str(), item);
  if (!node) node = dm->create_by_path(feature_node_name_.c_str(), item, 1, 0, 0);
  if (!node) return fail();
  // The record keeps the buffer even when this fails, so another call skips the load and tries
  // only the node again.
  const int rc = put_slot_data(heap, node, dm, data->mfcc_buf_);
  if (rc != 0) log_error("decinvoke::sub_module_base::ready set mfcc_off_buf_ is failed 0x%x", rc);
  return rc;
}

int item_binding::alloc_dbn_score_buffer(submod_data* data) {
  eva_data_mgr_i* dm = data ? data->this_eva_data : nullptr;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  if (!item) return fail();
  if (data->dbn_score_buf_) return 0;
  const std::string path = debug_file("feature_dbn.mlp");
  // A local buffer holds the raw file; only the converted rows come from the heap and outlive the
  // call.
  feature_buffer<float> scores;
  scores.set_dims(k_scores, 1, k_score_frames);
  // 3972 floats make 15888 bytes a frame. The file must hold whole frames and at least 3072 of
  // them; frames beyond that are accepted but not read.
  const std::uint32_t frame = k_scores * sizeof(float);
  if (!scores.test_load_data(path.c_str(), true, false) || scores.data_size() % frame != 0 ||
      scores.data_size() / frame < static_cast<std::uint32_t>(k_score_frames))
    return not_loaded("alloc_dbn_score_buffer", path);

  heap_mgr* heap = content_heap();
  feature_buffer<float>* rows = nullptr;
  if (alloc_pooled(heap, &rows) != 0 || !rows) {
    log_error("decinvoke::sub_module_base::ready::alloc_custom_type-->submod_data_->dbn_score_buf_ is NULL!");
    return scom::ret_code(scom::ec::alloc_failed);
  }
  // One value wider than the input, for the row's maximum at index 3972.
  rows->set_dims(k_scores + 1, 1, k_score_frames);
  auto* reader = scores.reader_by_kind(feature_buffer<float>::k_frame_reader, "for_vad");
  std::vector<float> row(k_scores + 1);
  for (int f = 0; f < k_score_frames && reader; ++f) {
    // A failed fetch ends the conversion early, keeping the rows written so far.
    if (reader->fetch() != 0) break;
    const float* in = reader->frame();
    float best = -32768.0f;
    for (int i = 0; i < k_scores; ++i) {
      // A raw score of 30 becomes 30 x 1.2 - 36 = 0, and 10 becomes -24. The maximum is taken over
      // these converted values and cannot fall below its start of -32768.
      row[i] = in[i] * 1.2f - 36.0f;
      best = std::max(best, row[i]);
    }
    row[k_scores] = best;
    rows->write(row.data(), static_cast<std::uint32_t>(row.size() * sizeof(float)));
    reader->advance();
  }
  // The reader belongs to the local buffer, so it is closed while that buffer still exists.
  scores.close_reader(&reader);
  rows->save_binary(debug_file("feature_test.mfc").c_str(), true, true);
  DOMElement* node = dm->create_by_path("NODE_DNN_STATESCORE", item, 0, 0, 0);
  if (!node) {
    // Nothing refers to the rows yet, so they go back to the heap they came from.
    free_pooled(rows, heap);
    return fail("insert_node-->dbn_inst is NULL!");
  }
  data->dbn_score_buf_ = rows;
  return put_slot_data(heap, node, dm, rows);
}

// Names are added after those already in the list: "a||b" appends "a" and "b". A null text adds
// nothing, and a null list is accepted and ignored.
int item_binding::split_names(const char* text, std::vector<std::string>* names) {
  if (!names) return 0;
  std::vector<std::string> pieces;
  scom::split_str("|", text ? text : "", &pieces, true, true);
  for (std::string& piece : pieces)
    if (!piece.empty()) names->push_back(std::move(piece));
  return 0;
}

}  // namespace decinvoke
