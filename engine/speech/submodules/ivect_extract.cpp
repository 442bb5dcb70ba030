/*
 * Gathers the MFCC frames inside VAD bounds or phone borders into one dense matrix and turns it
 * into a single i-vector per recording. The first_run step loads the models, sizes the output
 * buffer and publishes its address in the data tree; final_run then selects the frames, extracts
 * into that same buffer and can attach the values as text. Each selection counts its frames first,
 * allocates the matrix once and then fills it through copy_frames. The matrix, its capacity and
 * its fill count are shared members, so init and first_run must come before final_run.
 */
#include "engine/speech/submodules/ivect_extract.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/named_data.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/heap/element_heap.h"
#include "engine/data/vad_endpoint.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/models/ivect_data_res.h"
#include "engine/speech/frontend/aligned.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "engine/speech/submodules/step_timing.h"
#include "engine/speech/submodules/submod_data.h"
#include "engine/speech/submodules/tree_routines.h"

namespace speechproc {

namespace {

constexpr const char* k_mfcc_node = "NODE_WORKED_MFCC";
constexpr const char* k_bound_node = "NODE_WORKED_VAD_BOUND";
constexpr const char* k_ivect_node = "NODE_IVECTOR_FTR";
constexpr const char* k_dim_attr = "ATTR_IVECTOR_DIMSIZE";
constexpr const char* k_text_item = "ivector_ftr";
// The item, sheet and phone border selections open their readers under this one name, and each
// reader is closed before the next is opened.
constexpr const char* k_reader = "for_ivect";

int code(const scom::result& r) { return scom::ret_code(r); }

struct phone_border {
  std::int32_t begin = 0, end = 0;
  std::string label;
};

// The phone borders of a paper node's paper tree: 0, or the OR of the three reads' codes.
int get_phone_border(eva_data_mgr_i* dm, DOMElement* paper, std::vector<phone_border>* out) {
  // Emptied before anything can fail, so a caller that reuses one vector never sees the borders of
  // the previous paper. A failed read leaves the phones gathered so far, so the list counts only
  // when the result is 0.
  out->clear();
  paper_info_mgr_i* info = dm ? dm->get_paper_info(paper) : nullptr;
  DOMElement* root = info ? info->get_root() : nullptr;
  if (!root) {
    log_error("mlp_ac_ftr::get_phone_border get phone border from rec_paper failed!");
    return code(scom::ec::fail);
  }
  const int kind = paper_info_mgr_i::kind_node;
  for (DOMElement* p = info->first_at_level(root, "phone", kind); p; p = info->next_of_kind(p, kind, root)) {
    phone_border b;
    const int a = get_private_attr_text("content", p, &b.label);
    const int c = get_ref_attr(dm, p, "beg_pos", &b.begin, nullptr);
    const int e = get_ref_attr(dm, p, "end_pos", &b.end, nullptr);
    if (a || c || e) {
      log_error("mlp_ac_ftr::get_phone_border get phone border from rec_paper failed!");
      return a | c | e;
    }
    out->push_back(b);
  }
  return 0;
}

// Sums half-open segment lengths and ignores empty or reversed ones: (5, 9), (20, 20) and (7, 3)
// give 4. copy_frames walks the same ranges, so the sum is the largest number of rows it can need.
// Overlapping segments count twice here and are copied twice there.
std::int64_t bound_frames(const vad_ns::vad_endpoint& v) {
  std::int64_t n = 0;
  for (const auto& s : v.segments)
    if (s.second > s.first) n += s.second - s.first;
  return n;
}

std::int64_t border_frames(const std::vector<phone_border>& borders) {
  std::int64_t n = 0;
  for (const phone_border& b : borders)
    if (b.end > b.begin) n += b.end - b.begin;
  return n;
}

// Null stands for a missing node as well as for a node that yields no buffer, because only
// get_slot_data sets the pointer.
feature_buffer<float>* mfcc_of(eva_data_mgr_i* dm, DOMElement* parent) {
  DOMElement* n = dm->find_by_path(k_mfcc_node, parent);
  feature_buffer<float>* b = nullptr;
  if (n) get_slot_data(dm, n, &b);
  return b;
}

// Takes the node itself, not its parent, so that callers can report a missing bound node and a
// node without data separately.
vad_ns::vad_endpoint* bounds_of(eva_data_mgr_i* dm, DOMElement* bound_node) {
  vad_ns::vad_endpoint* b = nullptr;
  if (bound_node) get_slot_data(dm, bound_node, &b);
  return b;
}

}  // namespace

ivect_extract::ivect_extract() = default;

ivect_extract::~ivect_extract() {
  clear();
  mfcc_ns::aligned_free(ivector_buf_);
}

// Forgets models and dimensions but keeps ivector_buf_ and buffer_dim_, since nodes of earlier
// recordings may still refer to that buffer; first_run decides whether it can be reused.
int ivect_extract::init() {
  step_timing timing("speechproc::ivect_extract::init");
  ubm_res_ = nullptr;
  mat_res_ = nullptr;
  free_matrix();
  frame_count_ = padded_dim_ = raw_dim_ = ivect_dim_ = 0;
  // Stands only until a configuration is read: final_run accepts 0 and 1 and refuses other values.
  border_type_ = 3;
  extractor_.reset(new (std::nothrow) ivect_ns::ivector());
  if (!extractor_) return code(scom::ec::alloc_failed);
  if (submod_data_ && submod_data_->cfg) border_type_ = submod_data_->cfg->ivect_extract.ivct_border_type;
  return 0;
}

int ivect_extract::fini() {
  step_timing timing("speechproc::ivect_extract::fini");
  mfcc_ns::aligned_free(ivector_buf_);
  buffer_dim_ = 0;
  clear();
  return 0;
}

int ivect_extract::reset() {
  step_timing timing("speechproc::ivect_extract::reset");
  return 0;
}

int ivect_extract::ready() {
  step_timing timing("speechproc::ivect_extract::ready");
  return 0;
}

int ivect_extract::run(int) {
  step_timing timing("speechproc::ivect_extract::run");
  return 0;
}

// Leaves the i-vector buffer alone because published nodes point to it.
int ivect_extract::clear() {
  if (extractor_) extractor_->release();
  extractor_.reset();
  free_matrix();
  return 0;
}

int ivect_extract::update_worked_data() {
  eva_data_mgr_i* dm = data_mgr();
  if (!dm || !dm->current_item()) {
    log_error("speechproc::ivect_extract::update_worked_data current eval item is NULL!");
    return -1;
  }
  return 0;
}

int ivect_extract::load_res() {
  step_timing timing("speechproc::ivect_extract::load_res");
  const cfghelper_speechproc* c = submod_data_ ? submod_data_->cfg : nullptr;
  // A missing configuration ends like an unknown resource name, with a null ubm_res_. Past the
  // check below c is therefore known to be non-null, which the matrix lookup relies on.
  ubm_res_ = c ? pexa::find_hmm_res(c->res.package.c_str(), c->sub_module.res.ivect_ubm_res.c_str()) : nullptr;
  if (!ubm_res_) {
    log_error("speechproc::ivect_extract::load_res Cannot find res ivct_ubm_res_");
    return code(scom::ec::res_not_exist);
  }
  mat_res_ = pexa::find_ivect_data_res(c->res.package.c_str(), c->sub_module.res.ivect_mat_res.c_str());
  if (!mat_res_) {
    log_error("speechproc::ivect_extract::load_res Cannot find res ivct_mat_res_");
    return code(scom::ec::res_not_exist);
  }
  // The raw dimension limits the values copied per frame, the padded one is the distance in floats
  // between rows. With 39 and 40, row 2 begins at float 80 and receives 39 values.
  raw_dim_ = mat_res_->get_feat_dim_1();
  padded_dim_ = mat_res_->get_feat_dim_2();
  return 0;
}

int ivect_extract::first_run(int) {
  step_timing timing("speechproc::ivect_extract::first_run");
  if (const int rc = load_res()) return rc;
  if (const int rc = update_worked_data()) {
    log_error("speechproc::ivect_extract::first_run update_worked_data failed!");
    return rc;
  }
  // A recording after clear gets its extractor again.
  if (!extractor_) extractor_.reset(new (std::nothrow) ivect_ns::ivector());
  if (!extractor_) return code(scom::ec::alloc_failed);
  if (extractor_->loadRes(ubm_res_, mat_res_) != 0) return -1;
  ivect_dim_ = extractor_->ivec_dim();
  if (ivect_dim_ < 1) return -1;
  // The nodes of earlier recordings refer to this buffer too: it is kept while its size holds.
  if (!ivector_buf_ || buffer_dim_ != ivect_dim_) {
    mfcc_ns::aligned_free(ivector_buf_);
    ivector_buf_ = mfcc_ns::aligned_alloc16<float>(static_cast<std::size_t>(ivect_dim_));
    // A failed allocation records 0 floats, so the noted size never exceeds what is held.
    buffer_dim_ = ivector_buf_ ? ivect_dim_ : 0;
    if (!ivector_buf_) return code(scom::ec::alloc_failed);
  }
  // Only the address is published here; final_run fills the floats in place later.
  return output_to_tree();
}

// Only the success of the read counts, so a child whose flag reads false is a sheet too.
bool ivect_extract::is_sheet(DOMElement* node) {
  bool flag = false;
  return get_ref_attr("ATTR_FLOW_FLAG", node, data_mgr(), &flag) == 0;
}

// Decides whether the vector belongs to the item or to its sheets. Both output_to_tree and
// final_run ask it, so node and text land in the same place; for type 0 the test is the one by
// which select_mfcc_by_vad chooses its source.
bool ivect_extract::item_level(DOMElement* item) {
  return border_type_ != 0 || data_mgr()->find_by_path(k_mfcc_node, item) != nullptr;
}

int ivect_extract::output_to_tree() {
  eva_data_mgr_i* dm = data_mgr();
  DOMElement* item = dm ? dm->current_item() : nullptr;
  if (!item) return code(scom::ec::fail);
  heap_mgr* pools = eval_pools(dm);
  auto publish = [&](DOMElement* parent) {
    DOMElement* node = dm->create_by_path(k_ivect_node, parent, 1, 0, 0);
    if (!node) {
      log_error("speechproc::ivect_extract::output_to_tree::insert_node-->ivect_node is NULL!");
      return false;
    }
    // Refused (and ignored) when the node already has children.
    put_slot_data(pools, node, dm, ivector_buf_);
    set_ref_attr(node, k_dim_attr, ivect_dim_, k_attr_kind_output, pools);
    return true;
  };
  if (item_level(item)) return publish(item) ? 0 : code(scom::ec::fail);
  // An item without sheets passes through this loop and succeeds with no node published.
  for (DOMElement* c = dm->first_child(item); c; c = dm->next_sibling(c)) {
    if (!is_sheet(c)) continue;
    if (!publish(c)) return code(scom::ec::fail);
  }
  return 0;
}

// Needs padded_dim_ from load_res. The capacity is set only after the allocation succeeds, so
// after a failure copy_frames finds 0 rows and writes nothing.
int ivect_extract::alloc_matrix(std::int64_t rows) {
  free_matrix();
  frame_matrix_ = mfcc_ns::aligned_alloc16<float>(static_cast<std::size_t>(rows * padded_dim_));
  if (!frame_matrix_) return code(scom::ec::alloc_failed);
  matrix_rows_ = rows;
  return 0;
}

// Resets the counts together with the memory; a frame_count_ of 0 is what sends final_run to the
// zero vector.
void ivect_extract::free_matrix() {
  mfcc_ns::aligned_free(frame_matrix_);
  matrix_rows_ = 0;
  frame_count_ = 0;
}

void ivect_extract::copy_frames(data_buffer<float>::reader* reader, std::int32_t begin, std::int32_t end) {
  // The smaller dimension bounds both the read from the frame and the write into the row,
  // whichever way the two compare.
  const std::int32_t take = std::min(raw_dim_, padded_dim_);
  for (std::int32_t j = begin; j < end && frame_count_ < matrix_rows_; ++j) {
    const float* f = seek_frame(reader, j);
    // A missing or short frame takes up no row. For frames 10 to 13 with 12 missing, frame 13 goes
    // to row 2 and frame_count_ ends at 3, so the extractor sees no gap.
    if (!f || reader->frame_bytes() < static_cast<std::uint32_t>(take) * sizeof(float)) {
      skipped_ = true;
      continue;
    }
    float* row = frame_matrix_ + static_cast<std::int64_t>(frame_count_) * padded_dim_;
    std::memcpy(row, f, static_cast<std::size_t>(take) * sizeof(float));
    ++frame_count_;
  }
}

int ivect_extract::select_mfcc_from_item(DOMElement* item) {
  eva_data_mgr_i* dm = data_mgr();
  feature_buffer<float>* mfcc = mfcc_of(dm, item);
  if (!mfcc) {
    log_error("speechproc::ivect_extract::select_mfcc_from_item worked_mfcc_buf is NULL!");
    return -1;
  }
  data_buffer<float>::reader* reader = mfcc->reader_by_kind(feature_buffer<float>::k_frame_reader, k_reader);
  if (!reader) {
    log_error("speechproc::ivect_extract::select_mfcc_from_item worked_mfcc_buf_iter is NULL!");
    return code(scom::ec::null_pointer);
  }
  // Errors from here on are kept in rc instead of being returned at once, so that every branch
  // reaches close_reader.
  int rc = 0;
  DOMElement* bound_node = dm->find_by_path(k_bound_node, item);
  vad_ns::vad_endpoint* bounds = bounds_of(dm, bound_node);
  if (!bound_node) {
    log_error("speechproc::ivect_extract::select_mfcc_from_item can not get vad bound node in cur_item!");
    rc = -1;
  } else if (!bounds) {
    log_error("speechproc::ivect_extract::select_mfcc_from_item can not get vad info in cur_item!");
    rc = -1;
  } else if (const std::int64_t n = bound_frames(*bounds); n == 0) {
    // Having no frames is not an error: rc stays 0, the matrix stays empty and final_run writes a
    // zero vector.
    log_warning("speechproc::ivect_extract::select_mfcc_from_item can not get vad info in whole item!");
  } else if ((rc = alloc_matrix(n)) == 0) {
    for (const auto& s : bounds->segments) copy_frames(reader, s.first, s.second);
  }
  mfcc->close_reader(&reader);
  return rc;
}

// Works in two passes, because alloc_matrix discards what it held and must be called once with the
// total. Sheets of 120 and 80 frames give 200 rows, the first sheet's rows first.
int ivect_extract::select_mfcc_from_sheet(DOMElement* item) {
  eva_data_mgr_i* dm = data_mgr();
  std::int64_t n = 0;
  for (DOMElement* c = dm->first_child(item); c; c = dm->next_sibling(c)) {
    if (!is_sheet(c)) continue;
    DOMElement* bound_node = dm->find_by_path(k_bound_node, c);
    vad_ns::vad_endpoint* bounds = bounds_of(dm, bound_node);
    if (!bound_node) {
      // While counting, a sheet without bounds adds nothing and costs a warning; if another sheet
      // has frames, the copying pass ends with -1 at this one.
      log_warning("speechproc::ivect_extract::select_mfcc_from_sheet can not get vad bound node in cur_item!");
      continue;
    }
    if (!bounds) {
      log_warning("speechproc::ivect_extract::select_mfcc_from_sheet can not get vad info in cur_item!");
      continue;
    }
    n += bound_frames(*bounds);
  }
  if (n == 0) {
    log_warning("speechproc::ivect_extract::select_mfcc_from_sheet can not get vad info in whole item!");
    return 0;
  }
  if (const int rc = alloc_matrix(n)) return rc;
  for (DOMElement* c = dm->first_child(item); c; c = dm->next_sibling(c)) {
    if (!is_sheet(c)) continue;
    feature_buffer<float>* mfcc = mfcc_of(dm, c);
    if (!mfcc) {
      log_error("speechproc::ivect_extract::select_mfcc_from_sheet worked_mfcc_buf is NULL!");
      return -1;
    }
    data_buffer<float>::reader* reader = mfcc->reader_by_kind(feature_buffer<float>::k_frame_reader, k_reader);
    if (!reader) {
      log_error("speechproc::ivect_extract::select_mfcc_from_sheet worked_mfcc_buf_iter is NULL!");
      return code(scom::ec::null_pointer);
    }
    DOMElement* bound_node = dm->find_by_path(k_bound_node, c);
    vad_ns::vad_endpoint* bounds = bounds_of(dm, bound_node);
    int rc = 0;
    if (!bound_node) {
      log_error("speechproc::ivect_extract::select_mfcc_from_sheet can not get vad bound node in cur_item!");
      rc = -1;
    } else if (!bounds) {
      log_error("speechproc::ivect_extract::select_mfcc_from_sheet can not get vad info in cur_item!");
      rc = -1;
    } else {
      for (const auto& s : bounds->segments) copy_frames(reader, s.first, s.second);
    }
    mfcc->close_reader(&reader);
    if (rc) return rc;
  }
  return 0;
}

int ivect_extract::select_mfcc_by_vad() {
  eva_data_mgr_i* dm = data_mgr();
  DOMElement* item = dm ? dm->current_item() : nullptr;
  if (!item) {
    log_error("speechproc::ivect_extract::update_worked_data current eval item is NULL!");
    return -1;
  }
  return dm->find_by_path(k_mfcc_node, item) ? select_mfcc_from_item(item) : select_mfcc_from_sheet(item);
}

// Positions index the MFCC buffer of the item that holds the paper, so each item's borders are
// copied through that item's own reader into the one shared matrix.
int ivect_extract::get_phone_border_mfcc() {
  eva_data_mgr_i* dm = data_mgr();
  const auto& c = submod_data_->cfg->ivect_extract;
  // Both passes choose the paper through this lambda, so they cannot count one paper and copy
  // another.
  auto paper_of = [&](DOMElement* item) {
    DOMElement* p = dm->find_by_path(c.phone_border_rsp_paper.c_str(), item);
    return p ? p : dm->find_by_path(c.phone_border_rec_paper.c_str(), item);
  };
  const int items = dm->item_count();
  std::vector<phone_border> borders;
  std::int64_t n = 0;
  for (int i = 1; i < items; ++i) {
    DOMElement* item = dm->item_at(i);
    if (!item || !dm->find_by_path("NODE_PAPER", item)) break;
    DOMElement* paper = paper_of(item);
    if (!paper) {
      log_warning("mlp_ac_ftr::update_worked_data there is not rec_paper in this item%d!", i);
      continue;
    }
    // A paper whose borders cannot be read adds nothing here, while the copying pass returns its
    // error.
    if (get_phone_border(dm, paper, &borders) == 0) n += border_frames(borders);
  }
  if (n == 0) {
    log_warning("speechproc::ivect_extract::get_phone_border_mfcc can not phone border info in whole item!");
    return 0;
  }
  if (const int rc = alloc_matrix(n)) return rc;
  for (int i = 1; i < items; ++i) {
    DOMElement* item = dm->item_at(i);
    // Must stop where the counting loop stops, or the rows copied would no longer match the rows
    // allocated.
    if (!item || !dm->find_by_path("NODE_PAPER", item)) break;
    DOMElement* paper = paper_of(item);
    if (!paper) continue;
    if (const int rc = get_phone_border(dm, paper, &borders)) {
      log_error("speechproc::ivect_extract::get_phone_border_mfcc can not get phone border!");
      return rc;
    }
    feature_buffer<float>* mfcc = mfcc_of(dm, item);
    if (!mfcc) {
      log_error("speechproc::ivect_extract::update_worked_data worked_mfcc_buf_ is NULL!");
      return -1;
    }
    data_buffer<float>::reader* reader = mfcc->reader_by_kind(feature_buffer<float>::k_frame_reader, k_reader);
    if (!reader) return code(scom::ec::null_pointer);
    for (const phone_border& b : borders) copy_frames(reader, b.begin, b.end);
    mfcc->close_reader(&reader);
  }
  return 0;
}

// Refuses a null node, so a caller can pass the result of find_by_path directly.
int ivect_extract::attach_text(DOMElement* node, const char* text) {
  if (!node) return code(scom::ec::invalid_arg);
  return put_private_attr_text(eval_pools(data_mgr()), node, k_text_item, text);
}

int ivect_extract::final_run(int) {
  step_timing timing("speechproc::ivect_extract::final_run");
  // The matrix and the skip mark are cleared first, so no frames of an earlier recording enter
  // this one.
  free_matrix();
  skipped_ = false;
  int rc = 0;
  if (border_type_ == 1) {
    rc = get_phone_border_mfcc();
  } else if (border_type_ == 0) {
    rc = select_mfcc_by_vad();
  } else {
    log_error("speechproc::ivect_extract::update_worked_data unsupport type to get ivector border!");
    return -1;
  }
  if (skipped_)
    log_warning("speechproc::ivect_extract::final_run frames outside the MFCC buffer are left out (%d rows kept)",
                frame_count_);
  if (!ivector_buf_ || !extractor_) return rc ? rc : -1;
  // This is reached even when the selection failed part way: rows already copied are still
  // extracted and rc keeps the error. Without rows the vector is zeroed, so the nodes sharing the
  // buffer do not keep the previous recording's values.
  if (frame_matrix_ && frame_count_ > 0)
    extractor_->extract(frame_matrix_, padded_dim_, frame_count_, ivector_buf_);
  else
    std::memset(ivector_buf_, 0, static_cast<std::size_t>(ivect_dim_) * sizeof(float));
  if (!submod_data_->cfg->flow.is_output_str) return rc;

  std::string text;
  // Room for the longest finite float: a sign, 39 digits, the point, 6 decimals, the tab and the
  // final null make 49 characters.
  char value[64];
  for (int i = 0; i < ivect_dim_; ++i) {
    // The values 0.5 and -1.25 become 0.500000, a tab and -1.250000. The width of 7 never pads a
    // finite value, since the shortest already has 8 characters.
    std::snprintf(value, sizeof value, i == 0 ? "%7.6f" : "\t%7.6f", static_cast<double>(ivector_buf_[i]));
    text += value;
  }
  eva_data_mgr_i* dm = data_mgr();
  DOMElement* item = dm->current_item();
  if (item_level(item)) {
    attach_text(dm->find_by_path(k_ivect_node, item), text.c_str());
    return rc;
  }
  for (DOMElement* c = dm->first_child(item); c; c = dm->next_sibling(c))
    if (is_sheet(c)) attach_text(dm->find_by_path(k_ivect_node, c), text.c_str());
  return 0;
}

}  // namespace speechproc
