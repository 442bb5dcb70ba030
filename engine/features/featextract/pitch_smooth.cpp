/*
 * Smooths the pitch of each word and writes the result as text on the word nodes. first_run binds
 * the reader of the current item's pitch track; final_run then walks the words of the recognition
 * tree, takes each word's frame range from its first and last phone and passes it to smooth_range.
 * That method fills the buffer of the one transform_, which is reused from word to word, and may
 * narrow the range it was given, so the attributes are written only after it returns.
 */
#include "engine/features/featextract/pitch_smooth.h"

#include <xercesc/dom/DOMElement.hpp>

#include <cstdint>
#include <cstdio>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/frame_fetch.h"
#include "engine/control/named/heap_forms.h"
#include "engine/control/named/named_data.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/trace.h"

namespace featextract {

namespace {

constexpr int k_any = paper_info_mgr_i::kind_node;
constexpr std::int32_t k_flags = 0x101;
constexpr int k_frame_reader = 3;
constexpr std::int32_t k_deleted = 16;
constexpr int k_not_found = 0x807;

int fail() { return scom::ret_code(scom::ec::fail); }

// Timer and trace cover the rest of the function that declares a scope, early returns included.
struct scope {
  explicit scope(const char* name) : timer(name), trace(name) {}
  perf_timer timer;
  func_trace trace;
};

}  // namespace

int pitch_smooth::fini() {
  track_ = nullptr;
  reader_ = nullptr;
  return sub_module_base::fini();
}

int pitch_smooth::first_run(int) {
  scope s("featextract::pitch_smooth::first_run");
  eva_data_mgr_i* dm = submod_data_ ? submod_data_->data_mgr : nullptr;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  DOMElement* node = item ? dm->find_by_path("NODE_PITCH", item) : nullptr;
  if (!node) {
    log_error("featextract_pitch_smooth::final_run the pitch_node is NULL!");
    return fail();
  }
  void* content = nullptr;
  if (get_content_ptr(dm, node, &content) != 0 || !content) {
    log_error("online_rec::append_pitch There has no data on ED_PITCH_NODE!");
    return fail();
  }
  // The binding follows the current item: an earlier item's track may be gone with its item.
  auto* track = static_cast<data_buffer<float>*>(content);
  data_buffer<float>::reader* reader = track->reader_by_kind(k_frame_reader, "for_td");
  if (!reader) {
    log_error("online_rec::append_pitch There has no data on ED_PITCH_NODE!");
    return fail();
  }
  track_ = track;
  reader_ = reader;
  return 0;
}

bool pitch_smooth::smooth_range(int& b, int& e, std::string* text) {
  text->clear();
  const int old_b = b;
  // An empty or reversed range gives 0 rows. The difference is taken in 64 bits because e - b can
  // overflow int when b is negative.
  const std::size_t rows = e > b ? static_cast<std::size_t>(static_cast<std::int64_t>(e) - b) : 0;
  pitch::CPitchBuffer& buf = transform_.pitch_buffer();
  if (!buf.alloc_frames(rows)) return false;
  for (std::size_t i = 0; i < rows; ++i) {
    // A frame the track does not hold is unvoiced.
    const std::int64_t f = static_cast<std::int64_t>(old_b) + static_cast<std::int64_t>(i);
    const float* frame = reader_ ? fetch_at(reader_, f)->frame() : nullptr;
    buf.static_of(i)[0] = frame ? frame[0] : 0.0f;
  }
  transform_.process_segment(b, e);
  char number[64];
  // b and e may have moved, but rows still count from old_b: for 100 to 105 narrowed to 102 to
  // 104, rows 2 and 3 are printed.
  for (int f = b; f < e; ++f) {
    const float v = buf.static_of(static_cast<std::size_t>(f - old_b))[0];
    // A value of 123.456 becomes two spaces and 123.46. A value wider than 8 characters lengthens
    // the text, and even the largest float, with 39 digits before the point, fits in the 64 bytes.
    std::snprintf(number, sizeof number, "%*.*lf", 8, 2, static_cast<double>(v));
    text->append(number);
  }
  buf.free_frames();
  return true;
}

int pitch_smooth::final_run(int) {
  scope s("featextract::pitch_smooth::final_run");
  paper_info_mgr_i* rec = rec_inst_;
  DOMElement* root = rec ? rec->get_root() : nullptr;
  if (!root) return fail();
  heap_mgr* heap = submod_data_ ? submod_data_->attr_map : nullptr;
  std::string text;
  for (DOMElement* w = rec->first_at_level(root, "word", k_any); w; w = rec->next_of_kind(w, k_any, nullptr)) {
    std::int32_t dp = 0;
    const int dp_rc = get_private_value("dp_message", w, &dp);
    // A deleted word gets none of the three attributes.
    if (dp_rc == 0 && dp == k_deleted) continue;
    std::int32_t b = 0, e = 0;
    DOMElement* first = rec->first_at_level(w, "phone", k_any);
    DOMElement* last = rec->last_at_level(w, "phone", k_any);
    // A word without phones (the tree's silence and filler words) and without an outcome is read
    // as outcome 0 over no frames; only a read that fails otherwise stops the run.
    int rc = first ? get_private_value("beg_pos", first, &b) : (dp_rc == k_not_found ? 0 : dp_rc);
    // The end is read only when the step before succeeded; a word without phones keeps 0 and 0 and
    // gets an empty text.
    if (rc == 0 && last) rc = get_private_value("end_pos", last, &e);
    if (rc != 0) {
      log_error("pitch_smooth::final_run  rec_paper_->get_ref_attr failed\xA3\xA1");  // failed！
      return rc;
    }
    if (!smooth_range(b, e, &text)) {
      log_error("featextract_pitch_smooth::final_run cannot hold the pitch of frames %d to %d", b, e);
      return scom::ret_code(scom::ec::out_of_memory);
    }
    // b and e now hold the kept range. The codes are combined with OR, so a failed write does not
    // stop the other two.
    rc = put_heap_value(heap, "pitch_beg", w, b, k_flags);
    rc |= put_heap_value(heap, "pitch_end", w, e, k_flags);
    rc |= put_heap_string(heap, text.c_str(), w, "pitch", k_flags);
    if (rc != 0) {
      log_error("featextract_pitch_smooth::final_run set_ref_attr failed, ERR[0x%x]", static_cast<unsigned>(rc));
      return rc;
    }
  }
  return 0;
}

}  // namespace featextract
