#pragma once
// The record that every sub-module of one decoding module instance shares. The flow owns it (one
// per module instance, never reallocated); the sub-modules read and fill it. Fields 1-7 are the
// module's references (set by the module's init and setters, nulled by every successful reset,
// clear and fini); the rest belongs to the item being evaluated. Nothing here is owned: node
// contents belong to the evaluation data tree and the recognition trees to the sub-modules that
// made them.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/control/module/submodule/sub_module.h"
#include "engine/data/data_buffer.h"

class cfghelper_decinvoke;
class cfgunit;
class eva_data_mgr_i;
class heap_mgr;
class paper_info_mgr_i;
template <class T>
class feature_buffer;
namespace vad_ns {
class vad_endpoint;
}

namespace decinvoke {

// A recognition tree produced during the item.
struct rec_tree_entry {
  std::string name;                  // the producing sub-module's name
  paper_info_mgr_i* tree = nullptr;  // borrowed
  int flag = 0;                      // 1 when a recognition sub-module added it
  bool chosen = false;               // set by final_run on the tree taken as the result
};

// A worked-data entry: an object one sub-module publishes under its name for the others (not
// owned), the first flag, and whether another owner has taken the object over.
struct worked_data_entry {
  std::string name;
  void* data = nullptr;
  bool first = false;
  bool taken = false;
};

// An entry with its own copy of the name.
inline worked_data_entry make_worked_entry(const std::string& name, void* data, bool first, bool taken) {
  return worked_data_entry{name, data, first, taken};
}

// The data of the first entry named exactly `name`; null for "NULL", the empty name or no entry.
inline void* find_worked_data(const std::vector<worked_data_entry>& list, const std::string& name) {
  if (name.empty() || name == "NULL") return nullptr;
  for (const worked_data_entry& e : list)
    if (e.name == name) return e.data;
  return nullptr;
}

// The second flag of the first entry holding `data`: true when another owner has taken the object
// over and its publisher must not release it; false when no entry holds it.
inline bool taken_over(const std::vector<worked_data_entry>& list, const void* data) {
  for (const worked_data_entry& e : list)
    if (e.data == data) return e.taken;
  return false;
}

// The hidden-data map that the streaming aligner makes for neural hidden values.
using hidden_data_map = std::map<int, std::map<int, float>>;

// The seven references the module object hands over, in order.
struct submod_refs {
  cfghelper_decinvoke* params = nullptr;
  eva_data_mgr_i* this_eva_data = nullptr;
  cfgunit* module_unit = nullptr;
  cfgunit* proc_unit = nullptr;
  void* callback = nullptr;
  void* owner = nullptr;
  heap_mgr* value_heap = nullptr;
};

struct submod_data : submod_refs {
  // 8: the worked-data list: results published under the sub-modules' names.
  std::vector<worked_data_entry> work_list;
  // Per-sub-module flags by name (recognition sets its own when its result fails its error-ratio
  // check; a whole-item aligner reads the flag of the module it watches).
  std::map<std::string, bool> submod_flags;
  // The per-frame value table (five values a frame), when a sub-module fills one.
  std::vector<std::vector<float>> frame_values;
  // The rejection scores: one list a frame, in frame order ("rej": the reference model's score,
  // then its garbage alternatives').
  std::vector<std::vector<float>> rej_lists;
  // The largest beam used so far on the item, and the shared beam flag.
  int max_beam = 0;
  bool beam_flag = false;
  // Set by the adaptation once the user's transform is there for the item.
  bool user_model_updated = false;
  // Made by the streaming aligner for decode type 3, freed by its clear.
  std::unique_ptr<hidden_data_map> hidden_map;
  // 9: the recognition trees of the item, in production order.
  std::vector<rec_tree_entry> rec_trees;
  // 10, 11: the decoder-library recogniser's tree ("trc") and the re-split tree ("sfr").
  paper_info_mgr_i* trvd_tree = nullptr;
  paper_info_mgr_i* resplit_tree = nullptr;
  // 12: 16-byte items of the sub-modules.
  std::vector<std::array<std::uint8_t, 16>> item_list;
  // 13: the whole-item alignment and recognition sub-modules' integer and flag.
  int whole_item_value = 0;
  bool whole_item_flag = false;
  // 14: survives reset; emptied only by clear. search_started is set by the search sub-module's
  // init and read by the segmenting sub-module's run.
  std::string kept_text;
  bool kept_flag = false;
  bool search_started = false;
  // 15: the item's bindings, made anew by the sub-module base's ready.
  feature_buffer<float>* mfcc_buf_ = nullptr;
  // The bottleneck feature buffer, when a front end makes one (the selected-data mapping images
  // it beside the MFCC frames).
  feature_buffer<float>* bn_buf_ = nullptr;
  // The selected-data mapping's second form: the paper its sentences are read from and the paper
  // its results are written on, when a sub-module provides them.
  paper_info_mgr_i* slt_rec_paper = nullptr;
  paper_info_mgr_i* slt_paper = nullptr;
  paper_info_mgr_i* paper_tree = nullptr;
  feature_buffer<float>* dbn_score_buf_ = nullptr;
  std::int32_t* calc_size = nullptr;
  ring_reader<float>* dbn_score_ite_ = nullptr;
  vad_ns::vad_endpoint* vad_bound = nullptr;
  int dnn_type = 0;
  void* dbn_param = nullptr;
  feature_buffer<float>* hidden_value_buf = nullptr;
  ring_reader<float>* hidden_value_ite_ = nullptr;
  void* segment_map = nullptr;  // made and owned by the segmenting sub-module
  bool use_vec_buf = false;
  void* skip_flag = nullptr;
  void* vec_score_buf = nullptr;
  std::int32_t* rnn_delay = nullptr;

  void set_refs(const submod_refs& refs) { static_cast<submod_refs&>(*this) = refs; }
  const submod_refs& refs() const { return *this; }
  // The item's fields (8-13 and part of 15) and the references emptied; with the kept part too
  // (field 14) when clearing.
  void empty(bool with_kept = false) {
    work_list.clear();
    submod_flags.clear();
    frame_values.clear();
    rej_lists.clear();
    max_beam = 0;
    beam_flag = false;
    user_model_updated = false;
    rec_trees.clear();
    item_list.clear();
    trvd_tree = resplit_tree = nullptr;
    whole_item_value = 0;
    whole_item_flag = false;
    mfcc_buf_ = nullptr;
    bn_buf_ = nullptr;
    slt_rec_paper = slt_paper = nullptr;
    paper_tree = nullptr;
    dbn_score_buf_ = nullptr;
    dbn_score_ite_ = nullptr;
    vec_score_buf = nullptr;
    set_refs(submod_refs{});
    if (with_kept) {
      kept_text.clear();
      kept_flag = search_started = false;
    }
  }
};

// A decoding sub-module: one step of the decoding module (alignment, recognition, adaptation,
// rejection, tone evaluation, tracking). The flow calls the steps of every configured sub-module
// in list order and stops at the first that answers non-zero.
using sub_module_i = pexa::sub_module_i<submod_data>;

}  // namespace decinvoke
