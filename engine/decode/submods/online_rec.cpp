// The streaming recogniser: life cycle, one-best names and multitask scores.
#include "engine/decode/submods/online_rec.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/control/named/named.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/feature_buffer.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "engine/decode/rectree/tree_base.h"
#include "engine/decode/search/network_mngr.h"
#include "engine/decode/decinvoke/submod_factory.h"
#include "engine/decode/submods/decoder_wrappers.h"
#include "engine/decode/submods/fa_install.h"
#include "engine/decode/submods/offline_rec.h"
#include "engine/decode/submods/off_ctc_rec.h"
#include "engine/decode/submods/rej.h"
#include "engine/decode/submods/slt_map_data.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/trace.h"
#include "engine/res/lexical/list_res.h"

namespace decinvoke {

namespace {

// Stands for the logarithm of zero: the start of a sum built with rec_log_add, and the value that
// remains when nothing was added.
constexpr double k_log_zero = -10000000000.0;

struct scope {
  explicit scope(const char* name) : timer(name), trace(name) {}
  perf_timer timer;
  func_trace trace;
};

template <class T>
int set_value(decinvoke_family::decinvoke_decoder_base* d, int code, T value) {
  return d->set_value(code, &value);
}

bool is_sil(const char* name) { return std::strcmp(name, "sil") == 0 || std::strcmp(name, "silv") == 0; }
// "sp" is a pause but not a silence: calc_native_scores passes over it, while calc_accent_scores
// tests is_sil and goes on with it.
bool is_pause(const char* name) { return is_sil(name) || std::strcmp(name, "sp") == 0; }

// The three parts of "l-c+r"; fewer or more for other names.
std::vector<std::string> triphone_parts(const char* name) {
  // Starting with one empty part means a name without separators gives one part and "b-ah+t" gives
  // three. Callers skip a phone whose name does not give exactly three.
  std::vector<std::string> parts(1);
  for (const char* p = name; *p; ++p) {
    if (*p == '-' || *p == '+')
      parts.emplace_back();
    else
      parts.back() += *p;
  }
  return parts;
}

bool ends_with(const char* name, const char* tail) {
  const std::size_t n = std::strlen(name), t = std::strlen(tail);
  // The length test comes first, since a name shorter than the tail would put the pointer before
  // its start.
  return n >= t && std::strcmp(name + n - t, tail) == 0;
}

// An accent context: a speech phone without its final "0", followed by "cn"; pauses and fillers
// as they are.
std::string accent_context(const std::string& part) {
  if (part == "sil" || part == "silv" || part.find("fil") != std::string::npos) return part;
  std::string p = part;
  // For example "ah0" and "ah" both become "ahcn", while "sil" has already been returned
  // unchanged.
  if (!p.empty() && p.back() == '0') p.pop_back();
  return p + "cn";
}

}  // namespace

online_rec::online_rec(const char* name) : rec_decoder_base(name) {}
online_rec::~online_rec() {
  // The paper is cleared while the tree is still held; after the release the pointer must not be
  // used.
  if (temp_tree_) {
    temp_tree_->clear_paper();
    scom::data_mngr_release("paper_info_mgr", temp_tree_);
    temp_tree_ = nullptr;
  }
}

int online_rec::init() {
  scope s("decinvoke::online_rec::init");
  lists_.clear();
  const cfghelper_decinvoke* c = data() ? data()->params : nullptr;
  const online_rec_param* p = c ? c->online_rec_params.find(name_) : nullptr;
  if (!p) {
    log_error("decinvoke::online_rec::init no settings for \"%s\"", name_.c_str());
    return scom::ret_code(scom::ec::cfg_item_missing);
  }
  settings_ = *p;
  // Set apart from the settings because recognise reads it to decide whether calc_accent_scores
  // follows the one-best names.
  multitask_ = settings_.is_multitask;
  return rec_decoder_base::init();
}

int online_rec::fini() {
  scope s("decinvoke::online_rec::fini");
  // The reader belongs to the shared score buffer, so it is forgotten here and not deleted.
  score_reader_ = nullptr;
  return rec_decoder_base::fini();
}

// The cursor and the score reader are not touched here: first_run sets them for the new item.
int online_rec::reset() {
  if (tree_maker_) tree_maker_->clear();
  if (tree_maker_) (void)ready_tree_maker();
  return 0;
}

int online_rec::fetch_alignment() {
  // The module named in the settings must publish a vector of TPathLabel under that name, as the
  // cast checks nothing. The result may be null, and the methods that use it test for that.
  alignment_ = static_cast<std::vector<TPathLabel>*>(check_name(settings_.using_fa_module.c_str()));
  return 0;
}

// Unlike the whole-item recogniser, a missing alignment does not change ready_ here; run and
// final_run test the pointer themselves.
bool online_rec::post_decode() {
  fetch_alignment();
  return ready_;
}

int online_rec::first_run(int pass) {
  scope s("decinvoke::online_rec::first_run");
  if (const int rc = rec_decoder_base::first_run(pass)) return rc;
  // A new item starts at its first aligned phone.
  cursor_ = 0;
  score_reader_ = nullptr;
  // run and final_run read the alignment through this pointer without fetching it again, so phones
  // added to the same vector later are seen as a size that differs from cursor_.
  fetch_alignment();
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
  submod_data* sd = data();
  const int type = decode_type();
  // Types 2 and 3 take a network and the buffers that go with it; any other type gets just the
  // settings above. Buffers that do not exist are passed over without an error.
  if (type == 2) {
    if (const int rc = set_value<std::uint8_t>(d, 26, cfg_->sub_module_strategy.is_update_dbn_ite)) return rc;
    if (const int rc = d->set_res(6, dnn_)) return rc;
    // The scores come one of two ways: from the vector buffer, with either the skip flags or the
    // delay beside it, or from the shared score buffer. Only the second way sets score_reader_, so
    // release_score_rows does nothing in the first.
    if (cfg_->sub_module_strategy.is_use_vec_buf) {
      if (sd->vec_score_buf)
        if (const int rc = d->set_value(12, sd->vec_score_buf)) return rc;
      if (dbn_skip_) {
        if (sd->skip_flag)
          if (const int rc = d->set_value(13, sd->skip_flag)) return rc;
      } else if (sd->rnn_delay) {
        if (const int rc = d->set_value(31, sd->rnn_delay)) return rc;
      }
    } else if (sd->dbn_score_buf_) {
      score_reader_ = static_cast<ring_reader<float>*>(
          sd->dbn_score_buf_->reader_by_kind(feature_buffer<float>::k_frame_reader, "for_sfr"));
      if (score_reader_)
        if (const int rc = d->set_value(14, score_reader_)) return rc;
      if (const int rc = d->set_value(11, sd->dbn_score_buf_)) return rc;
    }
  } else if (type == 3) {
    if (const int rc = d->set_res(6, dnn_)) return rc;
    if (sd->dbn_param)
      if (const int rc = d->set_value(27, sd->dbn_param)) return rc;
    if (sd->hidden_value_buf)
      if (const int rc = d->set_value(29, sd->hidden_value_buf)) return rc;
    if (sd->hidden_map)
      if (const int rc = d->set_value(28, sd->hidden_map.get())) return rc;
    if (const int rc = set_value<std::int32_t>(d, 18, dbn_skip_)) return rc;
    if (sd->hidden_value_ite_)
      if (const int rc = d->set_value(30, sd->hidden_value_ite_)) return rc;
  }
  if (const int rc = ready_tree_maker()) return rc;
  int rc = 0;
  // Type 2 keeps a paper standing throughout the item: it is built here, again at each run that
  // gets that far, and a last time in final_run, where the second argument is true.
  if (settings_.create_rec_paper_type == 2) {
    rc = build_rec_paper(2, false);
    if (rc != 0) log_error("online_rec::first_run::create_rec_paper failed!");
  }
  return rc;
}

// Recognises the phones from the cursor on with the whole-sequence decoding and its follow-ups;
// the first non-zero code (streaming) or the codes or-ed as the final pass keeps them.
int online_rec::recognise(bool streaming) {
  lists_.clear();
  // List i of lists_ belongs to phone cursor_ + i of the alignment: with the cursor at 12, list 3
  // is phone 15. The steps below count on this, so the cursor moves after all of them. An early
  // return leaves it in place, and the same phones are taken again at the next call.
  int rc = entire_rec(alignment_, &lists_);
  if (streaming && rc) return rc;
  rc |= calc_label_gwpp_en();
  if (streaming && rc) return rc;
  // Comes before calc_accent_scores, which writes the same three likelihoods per frame; where both
  // are on, its values replace these.
  if (settings_.is_multitask_high_level)
    if (const int mt = calc_native_scores()) return mt;
  if (cfg_->rec_strategy.is_calc_one_best) {
    // The one-best names must be set first, because calc_accent_scores compares first_best with
    // the label and builds model names from it.
    if (const int ob = calc_one_best(&lists_, alignment_)) return ob;
    if (multitask_)
      if (const int ac = calc_accent_scores()) return ac;
    const int wc = check_word_reading(alignment_);
    if (streaming && wc) return wc;
    rc |= wc;
  }
  cursor_ = static_cast<int>(alignment_->size());
  return rc;
}

// Lets the ring buffer reuse rows this recogniser has finished with. It must follow recognise,
// which still needs them.
void online_rec::release_score_rows() {
  if (!score_reader_ || !alignment_ || alignment_->empty()) return;
  int n = alignment_->back().end;
  // With skipping there is one score row for two frames, so an alignment that ends at frame 301
  // frees rows up to 150; the rounding down keeps a row that may still be needed.
  if (dbn_skip_) n /= 2;
  // Rows before the alignment's end are no longer needed.
  while (static_cast<int>(score_reader_->frames_advanced()) < n && score_reader_->advance() == 0) {
  }
}

int online_rec::run(int) {
  scope s("decinvoke::online_rec::run");
  // Nothing is decoded until the aligner has added phones past the cursor. Without is_entire_rec
  // the phones wait for final_run, which recognises them one by one.
  if (alignment_ && static_cast<int>(alignment_->size()) != cursor_ && cfg_->rec_strategy.is_entire_rec) {
    if (const int rc = recognise(true)) return rc;
    release_score_rows();
  }
  if (settings_.create_rec_paper_type == 2) {
    if (const int rc = build_rec_paper(2, false)) {
      log_error("online_rec::run::create_rec_paper failed!");
      return rc;
    }
  }
  return 0;
}

int online_rec::final_run(int) {
  scope s("decinvoke::online_rec::final_run");
  submod_data* d = data();
  if (!d || !cfg_) return scom::ret_code(scom::ec::fail);
  // Only phones that run has not yet taken are left to do. When it has taken them all, the pass
  // goes straight on to the paper.
  if (alignment_ && !alignment_->empty() && static_cast<int>(alignment_->size()) != cursor_) {
    int rc = 0;
    if (cfg_->rec_strategy.is_entire_rec) {
      rc = recognise(false);
    } else {
      lists_.clear();
      rc = solo_rec(alignment_, &lists_);
      rc |= calc_label_gwpp_cn();
    }
    if (rc != 0) {
      log_error("online_rec::final_run::rec failed!");
      return rc;
    }
  }
  if (cfg_->rec_strategy.do_conti_read) {
    if (const int rc = sent_conti_read_farec()) {
      log_error("online_rec::final_run::sent_conti_read_farec failed!");
      return rc;
    }
  }
  int rc = build_rec_paper(settings_.create_rec_paper_type, true);
  if (rc != 0) {
    log_error("online_rec::final_run::create_rec_paper failed!");
    return rc;
  }
  if (cfg_->rec_strategy.is_syll_resplit) rc |= resplit_syllables();
  // The debug files are written even when the resplit failed. The joined code then ends the pass
  // before the beam flag is decided.
  rc |= write_debug_files();
  if (rc != 0) return rc;
  // This decides whether the whole-item recognisers do anything: they return at once when the
  // shared flag is false. With condition_of_beam the decision is left to check_error_ratio.
  if (settings_.condition_of_beam) {
    if (check_error_ratio()) {
      log_error("online_rec::final_run::need_beam_result failed!");
      return 1;
    }
  } else {
    d->beam_flag = false;
  }
  return 0;
}

// Picks two names for each phone: the best of the whole list, with its first entry as the one to
// beat, and the best of the entries after the first. With the first at -50, "ah" at -40 and "ih"
// at -45, both names are "ah"; with "ah" at -60 and "ih" at -65, the best is the first entry and
// the other is "ah".
int online_rec::calc_one_best(rec_lists* lists, std::vector<TPathLabel>* alignment) {
  if (!lists || !alignment) return 0;
  for (std::size_t i = 0; i < lists->size(); ++i) {
    const std::size_t at = static_cast<std::size_t>(cursor_) + i;
    const std::vector<TPathLabel>& list = (*lists)[i];
    if (at >= alignment->size() || list.empty()) continue;
    const TPathLabel* best = &list.front();
    float best_score = best->total_likelihood;
    const TPathLabel* runner = nullptr;
    // A floor as well as a start: entries at -10000 or below are never taken, and when none is,
    // first_best_noself is left empty.
    float runner_score = -10000.0f;
    for (std::size_t k = 1; k < list.size(); ++k) {
      const TPathLabel& c = list[k];
      // Longer labels are the variants ending in "en", "na" or "cn", which calc_accent_scores
      // reads; here they must not compete with the plain phones.
      if (std::strlen(c.label) > 2 || std::strcmp(c.label, "sp") == 0) continue;
      if (c.total_likelihood > best_score) {
        best = &c;
        best_score = c.total_likelihood;
      }
      if (c.total_likelihood > runner_score) {
        runner = &c;
        runner_score = c.total_likelihood;
      }
    }
    // These names are not reported as what was said: when one of them wins, the name falls back to
    // the first entry's. The other name is not changed by this.
    static const char* const k_kept[] = {"cch", "cai", "czh", "cv", "ii", "iii", "x"};
    for (const char* name : k_kept)
      if (std::strcmp(best->label, name) == 0) best = &list.front();
    TPathLabel& p = (*alignment)[at];
    p.set_first_best(best->label);
    p.set_first_best_noself(runner ? runner->label : "");
  }
  return 0;
}

int online_rec::calc_native_scores() {
  if (!alignment_ || alignment_->empty() || !decoder_) return 0;
  // Each phone is scored with the alignment's first frame as the common origin, not the frame the
  // cursor stands at.
  const int begin = alignment_->front().start;
  for (std::size_t i = 0; i < lists_.size(); ++i) {
    const std::size_t at = static_cast<std::size_t>(cursor_) + i;
    if (at >= alignment_->size()) break;
    TPathLabel& p = (*alignment_)[at];
    if (is_pause(p.label)) continue;
    const std::vector<std::string> parts = triphone_parts(p.triphone_name);
    if (parts.size() != 3) continue;
    char name[3 * TPathLabel::k_text + 16];
    // Each part takes the tail "na", so "b-ah+t" is scored as "bna-ahna+tna" over the same frames
    // as the phone.
    std::snprintf(name, sizeof name, "%sna-%sna+%sna", parts[0].c_str(), parts[1].c_str(), parts[2].c_str());
    p.nat_likelihood = decoder_->calc_label_score(name, nullptr, p.start, p.end, begin);
    char filler[] = "filc-filc+filc";
    p.chi_likelihood = decoder_->calc_label_score(filler, nullptr, p.start, p.end, begin);
    p.eng_likelihood = p.total_likelihood;
  }
  return 0;
}

// Works in two steps. The variants already in the phone's list give the three likelihoods; then,
// where the one-best name differs from the label, the accent value is scored again with the name
// that was heard. All values are per frame, so phones of different lengths can be compared.
int online_rec::calc_accent_scores() {
  if (!alignment_ || alignment_->empty() || !decoder_) return 0;
  const int begin = alignment_->front().start;
  for (std::size_t i = 0; i < lists_.size(); ++i) {
    const std::size_t at = static_cast<std::size_t>(cursor_) + i;
    const std::vector<TPathLabel>& list = lists_[i];
    if (at >= alignment_->size() || list.empty()) continue;
    TPathLabel& p = (*alignment_)[at];
    const int frames = list.front().end - list.front().start;
    // A phone of no frames is divided by 1. Otherwise a total of -120 over 30 frames gives -4.
    const double d = frames != 0 ? static_cast<double>(frames) : 1.0;
    double accent = k_log_zero;
    for (std::size_t k = 1; k < list.size(); ++k) {
      const TPathLabel& c = list[k];
      if (std::strlen(c.label) <= 2) continue;
      const double v = static_cast<double>(c.total_likelihood) / d;
      if (ends_with(c.label, "en"))
        p.eng_likelihood = static_cast<float>(v);
      else if (ends_with(c.label, "na"))
        p.nat_likelihood = static_cast<float>(v);
      else if (ends_with(c.label, "cn"))
        accent = rec_log_add(accent, v);
    }
    p.chi_likelihood = static_cast<float>(accent);
    // A phone heard as itself, a silence or a filler keeps the accent value from its list.
    if (std::strcmp(p.first_best, p.label) == 0 || is_sil(p.label) || std::strstr(p.label, "fil")) continue;
    const std::vector<std::string> parts = triphone_parts(p.triphone_name);
    if (parts.size() != 3) continue;
    const std::string left = accent_context(parts[0]), right = accent_context(parts[2]);
    char key[TPathLabel::k_text + 4];
    // The error list is keyed by the heard name with "1" after it: "ih" is looked up as "ih1".
    std::snprintf(key, sizeof key, "%s1", p.first_best);
    const auto* entry = err_list_ ? static_cast<const sres::err_list_item*>(err_list_->item_by_key(key)) : nullptr;
    char name[3 * TPathLabel::k_text + 16];
    if (entry) {
      // The sum starts anew, so the list's value is replaced and not added to. An entry with a
      // count of 0 leaves the log-zero value.
      accent = k_log_zero;
      for (int k = 0; k < entry->count && k < sres::k_err_entries; ++k) {
        // The length is bounded by the field's size, since a name that fills its field has no
        // closing zero.
        const std::string alt(entry->entries[k], strnlen(entry->entries[k], sizeof entry->entries[k]));
        std::snprintf(name, sizeof name, "%s-%scn+%s", left.c_str(), alt.c_str(), right.c_str());
        accent = rec_log_add(accent, decoder_->calc_label_score(name, nullptr, p.start, p.end, begin) / d);
      }
      p.chi_likelihood = static_cast<float>(accent);
    } else {
      // Without an entry the heard phone itself is scored: "ih" heard in "b-ah+t" gives
      // "bcn-ihcn+tcn".
      std::snprintf(name, sizeof name, "%s-%scn+%s", left.c_str(), p.first_best, right.c_str());
      p.chi_likelihood = static_cast<float>(decoder_->calc_label_score(name, nullptr, p.start, p.end, begin) / d);
    }
  }
  return 0;
}

// One class serves several names, and the name selects the settings record in init. A recogniser
// name added here therefore needs its record too, or init fails with cfg_item_missing.
void install_rec_submods() {
  decinvoke_submod_factory::install_maker("on_1st_rec", pexa::make_named_sub_module<online_rec>);
  decinvoke_submod_factory::install_maker("on_2nd_rec", pexa::make_named_sub_module<online_rec>);
  decinvoke_submod_factory::install_maker("off_1strec_before_adp", pexa::make_named_sub_module<offline_rec>);
  decinvoke_submod_factory::install_maker("off_1strec_after_adp", pexa::make_named_sub_module<offline_rec>);
  decinvoke_submod_factory::install_maker("off_2ndrec_after_adp", pexa::make_named_sub_module<offline_rec>);
  decinvoke_submod_factory::install_maker("rej", pexa::make_named_sub_module<rej>);
  decinvoke_submod_factory::install_maker("slt_map_data", pexa::make_named_sub_module<slt_map_data>);
  decinvoke_submod_factory::install_maker("off_ctc_rec", pexa::make_named_sub_module<off_ctc_rec>);
}

}  // namespace decinvoke
