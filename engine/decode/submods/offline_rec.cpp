// The whole-item recogniser.
#include "engine/decode/submods/offline_rec.h"

#include <cstdint>

#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "engine/decode/rectree/tree_base.h"
#include "engine/decode/search/network_mngr.h"
#include "engine/decode/submods/decoder_wrappers.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/trace.h"

namespace decinvoke {

namespace {

struct scope {
  explicit scope(const char* name) : timer(name), trace(name) {}
  perf_timer timer;
  func_trace trace;
};

// The decoder is handed the address of this call's own copy, which ends with the call. Callers
// that write set_value<std::int32_t> fix the width of what that pointer leads to.
template <class T>
int set_value(decinvoke_family::decinvoke_decoder_base* d, int code, T value) {
  return d->set_value(code, &value);
}

}  // namespace

offline_rec::offline_rec(const char* name) : rec_decoder_base(name) {}
offline_rec::~offline_rec() = default;

int offline_rec::init() {
  scope s("decinvoke::offline_rec::init");
  const cfghelper_decinvoke* c = data() ? data()->params : nullptr;
  const offline_rec_param* p = c ? c->offline_rec_params.find(name_) : nullptr;
  if (!p) {
    log_error("decinvoke::offline_rec::init no settings for \"%s\"", name_.c_str());
    return scom::ret_code(scom::ec::cfg_item_missing);
  }
  settings_ = *p;
  return rec_decoder_base::init();
}

// A failure to ready the tree maker is dropped here; first_run readies it again and returns the
// code.
int offline_rec::reset() {
  if (tree_maker_) tree_maker_->clear();
  if (tree_maker_) (void)ready_tree_maker();
  return 0;
}

int offline_rec::first_run(int pass) {
  scope s("decinvoke::offline_rec::first_run");
  if (const int rc = rec_decoder_base::first_run(pass)) return rc;
  auto* d = decoder_.get();
  if (const int rc = d->set_res(1, hmm_)) return rc;
  if (const int rc = d->set_res(3, dict_)) return rc;
  if (const int rc = d->set_res(5, err_list_)) return rc;
  if (const int rc = set_value(d, 0, scale_)) return rc;
  if (const int rc = set_value<std::int32_t>(d, 18, dbn_skip_)) return rc;
  if (const int rc = set_value<std::int32_t>(d, 24, bucket_prune_)) return rc;
  if (reader_)
    if (const int rc = d->set_value(19, reader_)) return rc;
  if (phone_net_)
    if (const int rc = d->set_value(10, phone_net_.get())) return rc;
  // Only decode type 2 takes the network and its scores. A score buffer that is not there is no
  // error: the value is just left unset.
  if (decode_type() == 2) {
    if (const int rc = d->set_res(6, dnn_)) return rc;
    if (data()->dbn_score_buf_)
      if (const int rc = d->set_value(11, data()->dbn_score_buf_)) return rc;
  }
  return ready_tree_maker();
}

int offline_rec::check_beam_result() {
  ready_ = true;
  if (settings_.needed_result_of_beam) ready_ = check_node(settings_.using_beam_module.c_str());
  return 0;
}

// An alignment that is missing or empty clears ready_, so the item ends without a recognition
// paper and without an error.
int offline_rec::fetch_alignment() {
  if (!ready_) return 0;
  alignment_ = static_cast<std::vector<TPathLabel>*>(check_name(settings_.using_fa_module.c_str()));
  if (!alignment_ || alignment_->empty()) ready_ = false;
  return 0;
}

int offline_rec::apply_user_model() {
  if (!ready_) return 0;
  // hmm_ itself is replaced, not just the decoder's resource, so that both name the same set from
  // here on.
  if (sres::hmm_res_i* user = get_user_model(hmm_, hmm_)) {
    user_.set = user;
    hmm_ = user;
    if (decoder_) decoder_->set_res(1, hmm_);
  }
  return 0;
}

// The order matters: check_beam_result sets ready_ afresh, fetch_alignment may clear it, and each
// later step does nothing once it is false. The user's set is therefore swapped in only when there
// are phones to recognise.
bool offline_rec::post_decode() {
  check_beam_result();
  fetch_alignment();
  apply_user_model();
  return ready_;
}

int offline_rec::final_run(int) {
  scope s("decinvoke::offline_rec::final_run");
  submod_data* d = data();
  // A cleared beam flag means that no further pass is wanted, which is a normal end (0). The flag
  // is read before post_decode so that a skipped pass leaves the models as they are.
  if (!d || !d->beam_flag) return 0;
  if (!post_decode()) return 0;
  // The whole alignment is recognised in one go, so the cursor goes back to its first phone.
  cursor_ = 0;
  int rc = 0;
  if (alignment_ && !alignment_->empty()) {
    lists_.clear();
    if (cfg_->rec_strategy.is_entire_rec) {
      rc |= entire_rec(alignment_, &lists_);
      rc |= calc_label_gwpp_en();
    } else {
      rc |= solo_rec(alignment_, &lists_);
      rc |= calc_label_gwpp_cn();
    }
    if (rc != 0) {
      log_error("online_rec::final_run::rec failed!");
      return rc;
    }
  }
  if ((rc = build_rec_paper(1, true)) != 0) {
    log_error("offline_rec::final_run::create_rec_paper failed!");
    return rc;
  }
  if ((rc = write_debug_files()) != 0) return rc;
  // With condition_of_beam the flag is left to check_error_ratio, whose non-zero return is a
  // failure. Without it the flag is cleared, and a later pass that reads it returns at once.
  if (settings_.condition_of_beam) {
    if (check_error_ratio()) {
      log_error("offline_rec::final_run::need_beam_result failed!");
      return 1;
    }
  } else {
    d->beam_flag = false;
  }
  return 0;
}

}  // namespace decinvoke
