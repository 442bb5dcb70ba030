/*
 * Rates how far a reading resembles one kind of abnormal speech, from the input's phone records.
 * compute clears the sums S, L and F, then runs one of two scorers that add to them, so calling a
 * scorer twice without that clearing would count the phones twice. The model-based scorer also
 * needs find_hmm_rej to have set model_ first.
 */
#include "engine/features/fixtxt/fixtxt_abnormal.h"

#include "engine/features/fixtxt/fixtxt_common.h"
#include "engine/features/fixtxt/fixtxt_input.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/acoustic/hmm_res_i.h"
#include "engine/res/lexical/list_res.h"

namespace eftr {

namespace {

float abnormal_like(const phone_rec& p, int type) {
  switch (type) {
    case 0: return p.abn_sing_like;
    case 1: return p.abn_dialect_like;
    case 2: return p.abn_speakcn_like;
    case 3: return p.abn_hum_like;
    default: return p.abn_common_like;
  }
}

int no_resource() { return scom::ret_code(scom::ec::load_resource); }

// A model whose transition table holds the first emitting state's row (entry, one emitting
// state and exit at least).
bool has_state_row(const sres::hmm_def* h) { return h && h->transp && h->state_count >= 3; }

}  // namespace

void fixtxt_abnormal_feature::register_keys(cfg_keys k) {
  k.add_optional("feature_type", &feature_type, feature_type,
                 "the abnormal likelihood taken: 0 sing, 1 dialect, 2 Chinese, 3 humming, 4 common (-100: unset)")
      .within(-100, 4);
  k.add_optional("is_multi_dnn", &is_multi_dnn, is_multi_dnn, "not 0: the likelihood of the error-list entry's model")
      .within(0, 1);
}

// A missing list or set is only logged and can still end in 0, so callers must test model_ as well
// as the code.
int fixtxt_abnormal_feature::find_hmm_rej() {
  entry_ = nullptr;
  model_ = nullptr;
  sres::err_list_res_i* list = input_ ? input_->error_list_rej : nullptr;
  sres::hmm_res_i* set = input_ ? input_->hmm_rej : nullptr;
  if (list) {
    entry_ = list->item_by_key("y");
    if (!entry_) return no_resource();
  } else {
    log_error("scorecalc::fixtxt_abnormal_feature::find_hmm_rej cannot find error_list_rej");
  }
  if (set) {
    model_ = set->GetHMMByPhoneNames("sil", "y", "sil");
    if (!model_) return no_resource();
  } else {
    log_error("scorecalc::fixtxt_abnormal_feature::find_hmm_rej cannot find hmm_res_rej");
  }
  if (feature_type >= 1) {
    const auto* e = static_cast<const sres::err_list_item*>(entry_);
    // The entry must hold an item at that index, and there must be a set to look it up in.
    if (!e || !set || feature_type >= e->count || feature_type >= sres::k_err_entries) {
      // Drops the "y" model found above; compute ignores the return code and would otherwise score
      // with it.
      model_ = nullptr;
      return no_resource();
    }
    // Copies at most 24 characters into 25 zeroed bytes, so the name is always terminated.
    char phone[25] = {};
    for (int i = 0; i < 24 && e->entries[feature_type][i]; ++i) phone[i] = e->entries[feature_type][i];
    model_ = set->GetHMMByPhoneNames("sil", phone, "sil");
    if (!model_) return no_resource();
  }
  if (!model_) log_error("scorecalc::fixtxt_abnormal_feature::find_hmm_rej  is't succeed!");
  return 0;
}

void fixtxt_abnormal_feature::dnn_score() {
  if (!input_) return;
  for (const phone_rec& p : input_->phones) {
    S += abnormal_like(p, feature_type);
    F += static_cast<float>(p.duration);
  }
}

void fixtxt_abnormal_feature::hmm_score() {
  if (!input_ || !has_state_row(model_)) return;
  const std::size_t s = model_->state_count;
  // Row 1 of a matrix stored row by row: with 3 states, stay is index 4 and leave index 5.
  const float stay = model_->transp[s + 1], leave = model_->transp[s + 2];
  const auto& ph = input_->phones;
  float a = 0.0f, n = 0.0f;
  for (std::size_t i = 0; i < ph.size(); ++i) {
    const phone_rec& p = ph[i];
    const float d = static_cast<float>(p.duration);
    a += abnormal_like(p, feature_type);
    n += d;
    F += d;
    L += p.likelihood * d;
    // Closes the word at its last phone, since n frames in one state take n - 1 stays and one
    // exit. With a = -10, n = 5, stay = -0.1 and leave = -2, S gains 0.3 * (-10 - 0.4 - 2) =
    // -3.72.
    if (i + 1 == ph.size() || ph[i + 1].word_no != p.word_no) {
      S += 0.3f * (a + (n - 1.0f) * stay + leave);
      a = n = 0.0f;
    }
  }
}

float fixtxt_abnormal_feature::compute() {
  S = L = F = 0.0f;
  if (feature_type < 0 || feature_type > 4) {
    valid_ = false;
    return 0.0f;
  }
  if (is_multi_dnn != 0) {
    dnn_score();
    // Without any frames the result is 0 and valid_ stays as it was.
    return F == 0.0f ? 0.0f : S / F;
  }
  find_hmm_rej();
  if (!has_state_row(model_)) {
    valid_ = false;
    return 0.0f;
  }
  hmm_score();
  return F == 0.0f ? 0.0f : (S - L) / F;
}

}  // namespace eftr
