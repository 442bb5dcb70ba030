// The streaming and whole-item forced-alignment sub-modules.
#include "engine/decode/submods/fa_submods.h"

#include <cstdint>

#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "engine/decode/decinvoke/submod_factory.h"
#include "engine/decode/search/network_mngr.h"
#include "engine/decode/submods/decoder_wrappers.h"
#include "engine/decode/submods/fa_helpers.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/trace.h"

namespace decinvoke {

namespace {

// Measures and traces a method for as long as the object lives, early returns included. Members
// are destroyed in reverse order, so the trace ends before the timer.
struct scope {
  explicit scope(const char* name) : timer(name), trace(name) {}
  perf_timer timer;
  func_trace trace;
};

// The decoder receives the address of this function's own parameter, which is gone after the call,
// so it must read the value during the call. T fixes how many bytes stand behind that address,
// which is why callers spell out std::int32_t or std::uint8_t instead of letting it be deduced
// from a bool or an int.
template <class T>
int set_value(decinvoke_family::decinvoke_decoder_base* d, int code, T value) {
  return d->set_value(code, &value);
}

}  // namespace

// ---- streaming ----------------------------------------------------------------------------------

online_fa::online_fa(const char* name) : fa_decoder_base(name) {}
online_fa::~online_fa() = default;
offline_fa::offline_fa(const char* name) : fa_decoder_base(name) {}
offline_fa::~offline_fa() = default;

int online_fa::init() {
  scope s("decinvoke::online_fa::init");
  const cfghelper_decinvoke* c = data() ? data()->params : nullptr;
  // Settings are looked up by the instance's name, so the first and second alignment can differ
  // though they share this class. Without an entry the members keep the values they had.
  if (const online_fa_param* p = c ? c->online_fa_params.find(name_) : nullptr) {
    realtime_decision_ = p->is_realtime_decision;
    realtime_check_ = p->is_realtime_check;
    give_path_ = p->is_realtime_give_path;
    path_by_sent_ = p->is_get_path_by_sent;
    beam_ = p->beam_thre;
  }
  return fa_decoder_base::init();
}

int online_fa::fini() {
  scope s("decinvoke::online_fa::fini");
  // clear() runs while the decoder and the shared data are still in place; the pointers are
  // dropped after it.
  clear();
  decoder_.reset();
  counter_ = 0;
  reader_ = nullptr;
  result_node_ = nullptr;
  submod_data_ = nullptr;
  return 0;
}

// Sets up the decoder completely and then starts the search, so that run only has to feed frames.
// The first step that fails returns its code at once, leaving the search unstarted. The base call
// comes first because decoder_ is used without a check right after it.
int online_fa::first_run(int pass) {
  scope s("decinvoke::online_fa::first_run");
  if (const int rc = fa_decoder_base::first_run(pass)) return rc;
  auto* d = decoder_.get();
  if (const int rc = d->set_res(3, dict_)) return rc;
  if (const int rc = build_network("network")) return rc;
  // The network must be built by now, since its manager is handed over here. It goes as a raw
  // pointer: manager_ keeps ownership and has to outlive the decoder's use of it.
  if (const int rc = d->set_value(10, manager_.get())) return rc;
  if (const int rc = set_value(d, 0, scale_)) return rc;
  if (const int rc = d->set_res(1, hmm_)) return rc;
  // This is the configured beam; sync_beam further down may still replace it before the search
  // opens.
  if (const int rc = set_value<std::int32_t>(d, 1, beam_)) return rc;
  if (const int rc = set_value<std::int32_t>(d, 23, cut_exp_phone_)) return rc;
  if (const int rc = set_value<std::int32_t>(d, 24, bucket_prune_)) return rc;
  if (const int rc = set_value<std::uint8_t>(d, 3, realtime_decision_)) return rc;
  if (const int rc = set_value<std::uint8_t>(d, 4, give_path_)) return rc;
  if (const int rc = set_value<std::uint8_t>(d, 6, path_by_sent_)) return rc;
  if (const int rc = set_value<std::uint8_t>(d, 5, realtime_check_)) return rc;
  // Only in this mode do paths arrive through on_path while the search runs. The callbacks get
  // this as their context, so the object must stay at its address as long as the decoder can call
  // them.
  if (path_by_sent_) {
    if (const int rc = d->set_callback(0, &online_fa::on_path, this)) return rc;
  }
  if (const int rc = d->set_callback(5, &online_fa::on_phone_event, this)) return rc;
  submod_data* sd = data();
  const int type = decode_type();
  if (type == 2) {
    if (const int rc = set_value<std::uint8_t>(d, 26, cfg()->sub_module_strategy.is_update_dbn_ite)) return rc;
    if (const int rc = d->set_res(6, dnn_)) return rc;
    if (const int rc = set_value<std::int32_t>(d, 18, dbn_skip_)) return rc;
    // Scores come either from the vector buffer or from the iterator and score buffer, not from
    // both. Buffers that are absent are left unset and are not an error.
    if (use_vec_buf()) {
      if (sd->vec_score_buf)
        if (const int rc = d->set_value(12, sd->vec_score_buf)) return rc;
      // The same two modes as vector_score_row: with skipping a flag selects the row of a pair,
      // without it a delay shifts the row.
      if (dbn_skip_ && sd->skip_flag) {
        if (const int rc = d->set_value(13, sd->skip_flag)) return rc;
      } else if (!dbn_skip_ && sd->rnn_delay) {
        if (const int rc = d->set_value(31, sd->rnn_delay)) return rc;
      }
    } else {
      if (sd->dbn_score_ite_)
        if (const int rc = d->set_value(14, sd->dbn_score_ite_)) return rc;
      if (sd->dbn_score_buf_)
        if (const int rc = d->set_value(11, sd->dbn_score_buf_)) return rc;
    }
  } else if (type == 3) {
    if (const int rc = pass_hidden_data(d)) return rc;
  }
  // Has to precede open, so that the search begins with the beam settled between the passes.
  sync_beam();
  if (const int rc = d->open()) return rc;
  return d->start();
}

// Shared by run and final_run, so frames that arrived after the last run are still fed before the
// search is ended.
int online_fa::feed() { return decode_type() == 3 ? fa_calc_rest() : fa_calc(); }

int online_fa::run(int) {
  scope s("decinvoke::online_fa::run");
  const int rc = feed();
  if (rc != 0) log_error("decinvoke::online_fa::run is failed! [0x%x]", static_cast<unsigned>(rc));
  return rc;
}

// Later steps run even when an earlier one failed, so a partial result is still summed and
// written. The codes are merged with OR: zero means that all succeeded, but a nonzero value need
// not be one step's code, as 2 and 4 would come back as 6.
int online_fa::final_run(int) {
  scope s("decinvoke::online_fa::final_run");
  int rc = feed();
  // The search ends first because it completes results_, which the sums and the debug files then
  // work on.
  rc |= end_streaming_search(&results_);
  sum_frame_values();
  rc |= write_debug_files();
  if (rc != 0) log_error("decinvoke::online_fa::final_run is failed! [0x%x]", static_cast<unsigned>(rc));
  return rc;
}

void online_fa::on_path(int, std::vector<TPathLabel>* list, void* self, int) {
  auto* me = static_cast<online_fa*>(self);
  if (!me || !list) return;
  // Appending keeps the sentences of earlier calls; assigning here would leave just the latest
  // one.
  me->results_.insert(me->results_.end(), list->begin(), list->end());
}

void online_fa::on_phone_event(int event, std::vector<TPathLabel>*, void* self, int) {
  // The callback returns nothing, so a failed attribute write is dropped and does not stop the
  // search.
  if (auto* me = static_cast<online_fa*>(self)) (void)me->mark_phone_event(event);
}

int online_fa::mark_phone_event(int event) {
  const char* attr = event == 3 || event == 4 ? "ATTR_PHONE_BEGIN" : event == 5 ? "ATTR_PHONE_END" : nullptr;
  // Other events leave here before the item is looked up.
  if (!attr) return 0;
  eva_data_mgr_i* dm = data() ? data()->this_eva_data : nullptr;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  return put_heap_value(content_heap(), attr, item, static_cast<std::int32_t>(1), 0);
}

// ---- whole item ---------------------------------------------------------------------------------

int offline_fa::init() {
  scope s("decinvoke::offline_fa::init");
  const cfghelper_decinvoke* c = data() ? data()->params : nullptr;
  if (const offline_fa_param* p = c ? c->offline_fa_params.find(name_) : nullptr) {
    beam_ = p->beam_thre;
    needed_result_of_beam_ = p->needed_result_of_beam;
    using_beam_module_ = p->using_beam_module;
  }
  return fa_decoder_base::init();
}

int offline_fa::fini() {
  scope s("decinvoke::offline_fa::fini");
  clear();
  decoder_.reset();
  counter_ = 0;
  reader_ = nullptr;
  result_node_ = nullptr;
  submod_data_ = nullptr;
  return 0;
}

// Prepares the decoder but neither builds the network nor opens the search. Those wait for
// final_run, because the HMM set and the beam can still change until then.
int offline_fa::first_run(int pass) {
  scope s("decinvoke::offline_fa::first_run");
  if (const int rc = fa_decoder_base::first_run(pass)) return rc;
  auto* d = decoder_.get();
  if (const int rc = d->set_res(3, dict_)) return rc;
  // Codes 3 and 4 carry the realtime decision and path delivery in online_fa; here both are off.
  if (const int rc = set_value<std::uint8_t>(d, 3, 0)) return rc;
  if (const int rc = set_value<std::uint8_t>(d, 4, 0)) return rc;
  if (const int rc = set_value(d, 0, scale_)) return rc;
  if (const int rc = d->set_res(1, hmm_)) return rc;
  if (const int rc = set_value<std::int32_t>(d, 1, beam_)) return rc;
  if (const int rc = set_value<std::int32_t>(d, 18, dbn_skip_)) return rc;
  if (const int rc = set_value<std::int32_t>(d, 23, cut_exp_phone_)) return rc;
  if (const int rc = set_value<std::int32_t>(d, 24, bucket_prune_)) return rc;
  if (decode_type() == 2) {
    if (const int rc = d->set_res(6, dnn_)) return rc;
    if (data()->dbn_score_buf_)
      if (const int rc = d->set_value(11, data()->dbn_score_buf_)) return rc;
  }
  return 0;
}

// When the result is needed and the largest beam so far is 250, a beam_ of 250 gives false and one
// of 300 leaves the answer to check_node. Without shared data the recorded beam counts as 0.
// check_node is called in either case, since arguments are evaluated before the call.
bool offline_fa::check_beam() {
  const int recorded = data() ? data()->max_beam : 0;
  return fa_helpers::check_beam(needed_result_of_beam_, check_node(using_beam_module_.c_str()), beam_, recorded);
}

bool offline_fa::is_ready() {
  // Must be stored before apply_user_model, which reads this flag and does nothing when it is
  // clear.
  second_pass_ = check_beam();
  apply_user_model();
  return second_pass_;
}

// Replaces hmm_ by the user's set when there is one; a null result keeps the current set. The
// decoder was given the old set in first_run, so it has to be told again.
int offline_fa::apply_user_model() {
  if (!second_pass_) return 0;
  sres::hmm_res_i* user = get_user_model(hmm_, hmm_);
  if (user) {
    user_hmm_ = user;
    hmm_ = user;
    if (decoder_) decoder_->set_res(1, hmm_);
  }
  return 0;
}

int offline_fa::final_run(int) {
  scope s("decinvoke::offline_fa::final_run");
  if (!data() || !data()->user_model_updated) return 0;
  // More than a test: is_ready also installs the user's HMM set, so it must come before the search
  // is opened. A missing decoder counts as a failure only once the pass is really wanted.
  if (!is_ready()) return 0;
  if (!decoder_) return scom::ret_code(scom::ec::fail);
  auto* d = decoder_.get();
  // If an earlier pass used a wider beam, that one is adopted here before the search starts.
  int rc = sync_beam();
  rc |= build_network("network");
  rc |= d->set_value(10, manager_.get());
  rc |= d->open();
  rc |= d->start();
  rc |= fa_calc();
  rc |= d->stop();
  rc |= d->end_search(&results_);
  sum_frame_values();
  rc |= write_debug_files();
  if (rc != 0) log_error("decinvoke::offline::final_run is failed! [0x%x]", static_cast<unsigned>(rc));
  return rc;
}

// Several names share one class; init tells them apart by looking up name_ in the settings.
void install_fa_submods() {
  decinvoke_submod_factory::install_maker("on_1st_fa", pexa::make_named_sub_module<online_fa>);
  decinvoke_submod_factory::install_maker("on_2nd_fa", pexa::make_named_sub_module<online_fa>);
  decinvoke_submod_factory::install_maker("off_1stfa_before_adp", pexa::make_named_sub_module<offline_fa>);
  decinvoke_submod_factory::install_maker("off_1stfa_after_adp", pexa::make_named_sub_module<offline_fa>);
  decinvoke_submod_factory::install_maker("off_2ndfa_after_adp", pexa::make_named_sub_module<offline_fa>);
  install_track_submod();
}

}  // namespace decinvoke
