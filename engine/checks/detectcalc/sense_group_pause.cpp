#include "engine/checks/detectcalc/sense_group_pause.h"

#include <cstdint>
#include <string>

#include "engine/checks/detectcalc/cfghelper_detectcalc.h"
#include "engine/checks/detectcalc/paper_access.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"

namespace detectcalc {

namespace {

constexpr std::int32_t k_group_end = 0x2, k_missing_pause = 0x100;

// The first word after w that was spoken (dp_message not 16), or null.
DOMElement* next_spoken(paper_info_mgr_i* rec, DOMElement* w) {
  for (DOMElement* n = rec->next_of_kind(w, k_link, nullptr); n; n = rec->next_of_kind(n, k_link, nullptr)) {
    std::int32_t dp = 5;
    read_int(n, "dp_message", &dp);
    if (dp != k_deleted) return n;
  }
  return nullptr;
}

// The join of w to the next spoken word: C, the start of w's last phone, and the next spoken word
// with its first phone. False when w has no phone or no spoken word with a phone follows (logged
// for a judged word).
struct join {
  std::int32_t c = 0;
  DOMElement* next = nullptr;
  DOMElement* next_phone = nullptr;
};
bool join_of(paper_info_mgr_i* rec, DOMElement* w, bool judged, join* j) {
  DOMElement* last = rec->last_at_level(w, "phone", k_link);
  if (!last) return false;
  read_int(last, "beg_pos", &j->c);
  j->next = next_spoken(rec, w);
  j->next_phone = j->next ? rec->first_at_level(j->next, "phone", k_link) : nullptr;
  if (!j->next_phone) {
    if (judged)
      log_warning("detectcalc::sense_group_pause::final_run no spoken word with phones follows the word: its join is "
                "not judged");
    return false;
  }
  return true;
}

}  // namespace

int sense_group_pause::init() {
  if (const cfghelper_detectcalc* cfg = data() ? data()->cfg : nullptr) {
    improper_pause_rate_ = cfg->improper_pause_rate;
    min_pitch_size_ = cfg->conti_read.min_pitch_size;
  }
  return 0;
}

int sense_group_pause::final_run(int) {
  step_scope s("detectcalc::sense_group_pause::final_run");
  paper_info_mgr_i* rec = rec_inst();
  DOMElement* root = rec ? rec->get_root() : nullptr;
  if (!root) return scom::ret_code(scom::ec::fail);
  heap_mgr* pools = data() ? data()->attr_pools : nullptr;
  int code = 0;  // the last recorded access

  // m1: the mean phone length.
  std::uint64_t phone_sum = 0;
  std::uint32_t phones = 0;
  for (DOMElement* st = rec->first_at_level(root, "sentence", k_link); st; st = rec->next_of_kind(st, k_link, root))
    for (DOMElement* p = rec->first_at_level(st, "phone", k_link); p; p = rec->next_of_kind(p, k_link, st)) {
      std::int32_t pdm = 0;
      code = read_int(p, "phone_dp_message", &pdm);
      if (code != 0 || pdm == k_deleted) continue;
      std::int32_t beg = 0, end = 0;
      int rc = read_int(p, "beg_pos", &beg);
      if (rc == 0) rc = read_int(p, "end_pos", &end);
      if (rc != 0) {
        log_error("sense_group_pause::final_run get ATTR_BEG_POS or ATTR_END_POS failed, return error code:[0x%x]",
                  static_cast<unsigned>(rc));
        return rc;
      }
      phone_sum += static_cast<std::uint32_t>(end - beg);
      ++phones;
    }
  const float m1 = phones ? static_cast<float>(phone_sum) / static_cast<float>(phones) : 0.0f;

  // m2: the mean join inside sense groups, long joins left out.
  std::uint64_t join_sum = 0;
  std::uint32_t joins = 0;
  for (DOMElement* w = rec->first_at_level(root, "word", k_link); w; w = rec->next_of_kind(w, k_link, nullptr)) {
    if (!rec->next_of_kind(w, k_link, nullptr)) break;
    std::int32_t dp = 5, property = 0;
    read_int(w, "dp_message", &dp);
    if (dp == k_deleted) continue;
    join j;
    if (!join_of(rec, w, false, &j)) continue;
    std::int32_t d_end = 0;
    read_int(j.next_phone, "end_pos", &d_end);
    code = read_int(w, "property", &property);
    if (property & k_group_end) continue;
    const std::uint32_t d = static_cast<std::uint32_t>(d_end - j.c);
    if (3.0f * m1 > static_cast<float>(d)) {
      join_sum += d;
      ++joins;
    }
  }
  const float m2 = joins ? static_cast<float>(join_sum) / static_cast<float>(joins) : 0.0f;
  const float bound = improper_pause_rate_ * m2 > 0.0f ? improper_pause_rate_ * m2 : 0.0f;

  // The sense-group ends.
  for (DOMElement* w = rec->first_at_level(root, "word", k_link); w; w = rec->next_of_kind(w, k_link, nullptr)) {
    if (!rec->next_of_kind(w, k_link, nullptr)) break;
    std::int32_t property = 0, dp = 5;
    code = read_int(w, "property", &property);
    if (!(property & k_group_end)) continue;
    read_int(w, "dp_message", &dp);
    if (dp == k_deleted) continue;
    join j;
    if (!join_of(rec, w, true, &j)) continue;
    std::int32_t d_end = 0;
    if (const int rc = read_int(j.next_phone, "end_pos", &d_end)) {
      log_error("sense_group_pause::final_run rec_paper_->get_ref_attr failed");
      return rc;
    }
    const std::uint32_t span = static_cast<std::uint32_t>(d_end - j.c);
    std::int32_t next_beg = 0, pitch_end = 0;
    code = read_int(j.next, "pitch_beg", &next_beg);
    code = read_int(w, "pitch_end", &pitch_end);
    const std::int32_t gap = next_beg - pitch_end;
    const bool missing = bound > static_cast<float>(span) || min_pitch_size_ > static_cast<float>(gap);
    // At the debug level, one line a judged group end: its content, the verdict (1 pause made,
    // -1 missing) and what was measured (the model fitter reads them from the log).
    std::string content;
    read_text(w, "content", &content);
    log_debug("detectcalc::sense_group_pause::judged %s %d span=%u m2=%.9g gap=%d", content.c_str(), missing ? -1 : 1,
              static_cast<unsigned>(span), static_cast<double>(m2), static_cast<int>(gap));
    if (missing) code = write_int(pools, w, "werr_msg", k_missing_pause);
  }
  return code;
}

}  // namespace detectcalc
