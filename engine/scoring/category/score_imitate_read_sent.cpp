/*
 * Scores how closely a student's repetition follows a standard recording, comparing two rec
 * papers. After load_model has bound the student's paper, map_score deals with rejection, cuts the
 * standard's serialized tree out of the item's paper content and rebuilds it in a temporary paper
 * manager. score_with then prepares the pitch of both papers, runs the cadence and then the rhythm
 * calculation into one shared record, and writes two attributes on the student's root. A non-zero
 * code from any step ends the scoring and is returned to the caller.
 */
#include "engine/scoring/category/score_imitate_read_sent.h"

#include <cstring>
#include <memory>
#include <string>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/named.h"
#include "engine/control/named/named_data.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/heap/element_heap.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/lexical/list_res.h"
#include "engine/resmanage/res_pack_if.h"
#include "engine/scoring/category/pitch_process.h"
#include "engine/scoring/category/rhythm.h"
#include "engine/scoring/category/rule_categories.h"
#include "engine/scoring/scorecalc/cfghelper_scorecalc.h"
#include "engine/scoring/scorecalc/submod_data.h"

namespace scorecalc {

namespace {

// The per-phone duration statistics of package "en" (the phone duration model's table).
sres::cost_weight_res_i* frame_weights() {
  // A missing package, resource or interface gives null, which score_with turns into
  // res_not_exist.
  sres::SRes_Pack* pack = map_stg::find_package("en");
  sres::SRes_Resource* res = pack ? pack->find_resource("cost_weight_frame", nullptr) : nullptr;
  void* p = nullptr;
  if (!res || res->query_if(nullptr, &p) != 0 || !p) return nullptr;
  return dynamic_cast<sres::cost_weight_res_i*>(static_cast<sres::res_if*>(p));
}

// The paper manager of the foundry, given back when the holder goes.
struct extra_paper {
  // May be null, so the holder's user checks it before use; the destructor releases it on every
  // return path.
  paper_info_mgr_i* paper = static_cast<paper_info_mgr_i*>(scom::data_mngr_create("paper_info_mgr"));
  ~extra_paper() {
    if (paper) scom::data_mngr_release("paper_info_mgr", paper);
  }
};

}  // namespace

float tone_from_cadence(float r1) {
  // A cadence of 1.5 or less gives 0, 3.15 gives (15.75 - 7.5) / 3.3 = 2.5, and 4.8 or more
  // reaches the top of the scale, where the clamp lowers it slightly.
  float tone = ((r1 > 1.5f ? r1 : 1.5f) * 5.0f - 7.5f) / 3.3f;
  score_category_base::clamp_score(tone, 1, -1.0f, 0.0f, 5.0f, 0.0f);
  return tone;
}

int score_imitate_read_sent::load_model() {
  if (const int r = score_category_base::load_model()) return r;
  // Runs after the base call because it reads rec_paper_.
  return root_features(rec_paper_, &eftr_items_);
}

int score_imitate_read_sent::map_score() {
  eva_data_mgr_i* dm = env_->data_mgr;
  // The exception check writes the verdict as the text "true" or "false" (read as a bool, "false"
  // would be its first byte).
  std::string verdict;
  get_private_attr_text("is_rejected", rec_paper_->get_root(), &verdict);
  const bool rejected = verdict == "true";
  const bool ftr_reject = item_cfg(env_->cfg->score_mapping.imitate_read_sent_items, name_,
                                   env_->cfg->score_mapping.imitate_read_sent).ftr_reject;
  if (rejected && ftr_reject) return 0;
  extra_paper extra;
  if (!extra.paper) {
    log_error("score_imitate_read_sent::map_score acquire_if paper_info_extra_ failed!");
    return scom::ret_code(scom::ec::fail);
  }
  DOMElement* node = dm->find_by_path("NODE_PAPER", dm->current_item());
  if (!node) return scom::ret_code(scom::ec::data_not_found);
  const char* content = nullptr;
  if (const int r = get_slot_data(dm, node, &content)) return r;
  std::int32_t length = 0;
  if (const int r = get_private_value("content_size", node, &length)) return r;
  const std::int32_t mark = static_cast<std::int32_t>(sizeof k_rec_paper_mark - 1);
  std::int32_t at = -1;
  // The content carries a binary image, so the search goes by content_size and memcmp rather than
  // by a terminating zero. The first mark wins; null content leaves at at -1.
  for (std::int32_t i = 0; content && i <= length - 16 && at < 0; ++i)
    if (i + mark <= length && std::memcmp(content + i, k_rec_paper_mark, static_cast<std::size_t>(mark)) == 0) at = i;
  // The image lies between the mark and 16 trailing bytes. With 5 bytes of text, the 15-byte mark
  // and an image of N bytes, length is N + 36 and this gives back N.
  const std::int32_t image = at >= 0 ? length - at - mark - 16 : 0;
  if (at < 0 || image <= 0) return scom::ret_code(scom::ec::invalid_arg);
  if (const int r = extra.paper->load_tree(content + at + mark, image)) return r;
  return score_with(extra.paper);
}

int score_imitate_read_sent::score_with(paper_info_mgr_i* standard) {
  sres::cost_weight_res_i* weights = frame_weights();
  if (!weights) {
    log_error("score_imitate_read_sent::map_score cannot find resource cost_weight_frame!");
    return scom::ret_code(scom::ec::res_not_exist);
  }
  UserPitchProc user;
  StdPitchProc std_pitch;
  // Both papers go through the same steps, and both must be ready before the cadence calculation,
  // which reaches them through rec.
  for (std::pair<PitchPreProcess*, paper_info_mgr_i*> t :
       {std::pair<PitchPreProcess*, paper_info_mgr_i*>{&user, rec_paper_}, {&std_pitch, standard}}) {
    t.first->set_pitch(t.second);
    if (const int r = t.first->pre_process()) {
      log_error("score_imitate_read_sent::map_score pre_process_linear return failed, with error code [0x%x]", r);
      return r;
    }
    t.first->set_bound(t.second);
  }
  imitate_scores rec;
  // rec only borrows the two local pitch objects, so it must not outlive this call.
  rec.user_pitch_info_ = &user;
  rec.std_pitch_info_ = &std_pitch;
  if (const int r = calc_cadence_score(rec_paper_, &rec)) {
    log_error("score_imitate_read_sent::map_score calc_cadence_score return failed, with error code [0x%x]", r);
    return r;
  }
  if (const int r = calc_rhythm_score(weights, &rec, standard, rec_paper_)) {
    log_error("score_imitate_read_sent::map_score calc_rhythm_score return failed, with error code [0x%x]", r);
    return r;
  }
  const float tone = tone_from_cadence(rec.r[1]);
  // Unlike the tone, the rhythm value is not rescaled, only clamped.
  float speed = rec.r[3];
  clamp_score(speed, 1, -1.0f, 0.0f, 5.0f, 0.0f);
  DOMElement* root = rec_paper_->get_root();
  // The bitwise or attempts both writes even when one fails; r is zero only if both succeed.
  const int r = put_private_value(env_->attr_pools, root, "speeking_speed", speed, k_attr_kind_output) |
                put_private_value(env_->attr_pools, root, "tone_score", tone, k_attr_kind_output);
  if (r != 0)
    log_error("score_imitate_read_sent::map_score ATTR_SPEEKING_SPEED or ATTR_CADENCE_SCORE failed, with error code [0x%x]", r);
  return r;
}

}  // namespace scorecalc
