/*
 * Scores feature frames against a reference model and its listed alternatives, and appends one
 * score list per frame to the shared record. init copies the resource names from the settings,
 * first_run binds the reader and finds the models through load_res, and run and final_run both go
 * through score_frames. cursor_ carries the position from one call to the next, so a frame already
 * scored is not scored again. Without a reader or a reference model, score_frames returns at once
 * and appends nothing.
 */
#include "engine/decode/submods/rej.h"

#include <algorithm>
#include <cstring>

#include "engine/data/feature_buffer.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "engine/decode/search/search_score.h"
#include "engine/decode/submods/fa_decoder_base.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/trace.h"
#include "engine/res/acoustic/hmm_res_i.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/list_res.h"

namespace decinvoke {
namespace {

constexpr float k_log_zero = -10000000000.0f;
constexpr const char* k_reference = "y";
constexpr const char* k_context = "sil";

struct scope {
  explicit scope(const char* name) : timer(name), trace(name) {}
  perf_timer timer;
  func_trace trace;
};

int cfg_missing() { return scom::ret_code(scom::ec::cfg_item_missing); }
int load_failed() { return scom::ret_code(scom::ec::load_resource); }

}  // namespace

rej::rej(const char* name) : sub_module_base(name) {}
rej::~rej() { fini(); }

int rej::init() {
  scope s("decinvoke::rej::init");
  const cfghelper_decinvoke* cfg = data() ? data()->params : nullptr;
  package_ = cfg ? cfg->res.package : std::string();
  cursor_ = 0;
  reference_ = nullptr;
  entry_ = nullptr;
  alternatives_.clear();
  hmm_ = nullptr;
  dict_ = nullptr;
  garbage_ = nullptr;
  // Without a configuration the names stay empty, and load_res then answers with the
  // missing-setting code instead of searching for a resource.
  names_[0] = cfg ? cfg->sub_module_res.hmm_res_rej : std::string();
  names_[1] = cfg ? cfg->sub_module_res.hmm_dict_rej : std::string();
  names_[2] = cfg ? cfg->sub_module_res.error_list_rej : std::string();
  return 0;
}

int rej::fini() {
  scope s("decinvoke::rej::fini");
  clear();
  return sub_module_base::fini();
}

int rej::clear() {
  log_debug("decinvoke::rej::clear()");
  cursor_ = 0;
  reader_ = nullptr;
  return 0;
}

int rej::first_run(int) {
  scope s("decinvoke::rej::first_run");
  submod_data* d = data();
  cursor_ = 0;
  reader_ = nullptr;
  if (d && d->mfcc_buf_)
    reader_ = static_cast<ring_reader<float>*>(
        d->mfcc_buf_->reader_by_kind(feature_buffer<float>::k_frame_reader, "for_vc"));
  if (const int rc = update_worked_data()) return rc;
  return load_res();
}

int rej::load_res() {
  const std::string& hmm_name = names_[0];
  if (hmm_name.empty()) {
    log_error("decinvoke::rej::load_res hmm_res_rej is't configured!");
    return cfg_missing();
  }
  hmm_ = dynamic_cast<sres::hmm_res_i*>(find_package_if(package_, hmm_name));
  if (!hmm_) {
    log_error("decinvoke::rej::load_res load %s - %s failed.", package_.c_str(), hmm_name.c_str());
    return load_failed();
  }
  // A set of form 3 is used without a dictionary. For any other form the dictionary is mandatory,
  // and its absence fails first_run.
  if (hmm_->GetModelForm() != 3) {
    const std::string& dict_name = names_[1];
    if (dict_name.empty()) {
      log_error("decinvoke::rej::load_res hmm_dict_rej is't configured!");
      return cfg_missing();
    }
    dict_ = dynamic_cast<sres::dict_res_i*>(find_package_if(package_, dict_name));
    if (!dict_) {
      log_error("decinvoke::rej::load_res load %s - %s failed.", package_.c_str(), dict_name.c_str());
      return load_failed();
    }
  }
  const std::string& list_name = names_[2];
  if (list_name.empty()) {
    log_error("decinvoke::rej::load_res error_list_rej is't configured!");
    return cfg_missing();
  }
  garbage_ = dynamic_cast<sres::err_list_res_i*>(find_package_if(package_, list_name));
  if (!garbage_) {
    log_error("decinvoke::rej::load_res load %s - %s failed.", package_.c_str(), list_name.c_str());
    return load_failed();
  }
  // The reference and the entry are required: without them no frame could be scored.
  reference_ = hmm_->GetHMMByPhoneNames(k_context, k_reference, k_context);
  entry_ = static_cast<const sres::err_list_item*>(garbage_->item_by_key(k_reference));
  if (!reference_ || reference_->state_count < 3 || !entry_) {
    log_error("decinvoke::rej::load_res %s has no model or %s no entry for \"%s\".", hmm_name.c_str(),
              list_name.c_str(), k_reference);
    // Both go back to null together, so score_frames, which tests reference_, appends nothing
    // after this failure.
    reference_ = nullptr;
    entry_ = nullptr;
    return load_failed();
  }
  alternatives_.clear();
  // The stored count is clamped to the array's size, so neither a negative nor an oversized value
  // leads the loop outside entries.
  const int count = std::clamp(entry_->count, 0, sres::k_err_entries);
  for (int k = 0; k < count; ++k) {
    // One byte longer than the entry and zeroed, so a name that fills its whole entry still ends
    // in a null character.
    char alt[sizeof entry_->entries[k] + 1] = {};
    std::memcpy(alt, entry_->entries[k], sizeof entry_->entries[k]);
    const sres::hmm_def* model = hmm_->GetHMMByPhoneNames(k_context, alt, k_context);
    if (!model || model->state_count < 3) {
      log_warning("decinvoke::rej::load_res no model of \"%s\": its score is %g.", alt, k_log_zero);
      // The null still takes its place in the list: alternative k is always value k + 1 of a
      // frame's scores, here holding the log zero.
      model = nullptr;
    }
    alternatives_.push_back(model);
  }
  return 0;
}

float rej::state_score(const sres::hmm_state* state, const float* const streams[3], int dimension) {
  float score = k_log_zero;
  if (!state) return score;
  for (std::uint32_t c = 0; c < state->mix_count; ++c) {
    const sres::hmm_mix* m = state->mixes[c];
    if (!m || !m->mean || !m->ivar) continue;
    float d = 0.0f;
    if (dimension == 1) {
      for (int k = 0; k < 3; ++k) {
        if (!streams[k]) continue;
        const float diff = streams[k][0] - m->mean[k];
        d += diff * diff * m->ivar[k];
      }
    } else {
      gauss_dist40(m->mean, streams[0], &d, m->ivar);
    }
    // Components add up in the log domain: gconst 60, distance 20 and term -1 give (60 + 20) x
    // -0.5 - 1 = -41. score starts at the log zero, so a state whose components are all skipped
    // returns exactly that.
    score = log_add(score, (m->gconst + d) * -0.5f + m->term);
  }
  return score;
}

int rej::run(int) {
  scope s("decinvoke::rej::run");
  score_frames();
  return 0;
}

void rej::score_frames() {
  submod_data* d = data();
  if (!d || !reader_ || !reference_) return;
  // The cap is the size of the local frame array; a longer frame is cut to its first 40 values.
  const std::uint32_t values = std::min<std::uint32_t>(reader_->frame_bytes() / sizeof(float), 40u);
  // Three streams in a frame of 3 x n values (static, then the two differences), else one.
  const std::uint32_t stride = values >= 3 && values % 3 == 0 ? values / 3 : values;
  // With 39 values the stride is 13 and the streams start at 0, 13 and 26. With 40, which 3 does
  // not divide, the stride is 40 and there is one stream.
  const int streams = stride == values ? 1 : 3;
  alignas(16) float frame[40];
  const float* parts[3] = {frame, nullptr, nullptr};
  for (int k = 1; k < streams; ++k) parts[k] = frame + k * stride;
  const auto first_state = [](const sres::hmm_def* m) { return m ? m->states[0] : nullptr; };
  for (const float* f = seek_frame(reader_, cursor_); f; f = seek_frame(reader_, cursor_)) {
    // The 40-value distance reads a whole aligned block: the frame is copied and padded.
    std::memset(frame, 0, sizeof frame);
    std::memcpy(frame, f, values * sizeof(float));
    std::vector<float> scores;
    scores.reserve(1 + alternatives_.size());
    // 13 is not 1, so state_score takes the 40-value distance and reads parts[0], the whole padded
    // frame.
    scores.push_back(state_score(first_state(reference_), parts, 13));
    for (const sres::hmm_def* m : alternatives_) scores.push_back(m ? state_score(first_state(m), parts, 13) : k_log_zero);
    d->rej_lists.push_back(std::move(scores));
    ++cursor_;
  }
}

int rej::final_run(int) {
  scope s("decinvoke::rej::final_run");
  score_frames();
  return 0;
}

}  // namespace decinvoke
