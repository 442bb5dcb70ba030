#include "engine/checks/detectcalc/sed_strategies.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/checks/detectcalc/cfghelper_detectcalc.h"
#include "engine/checks/detectcalc/paper_access.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/lexical/list_res.h"

namespace detectcalc {

namespace {

bool is_skip_code(std::int32_t d) { return d == 16 || d == 32 || d == 64; }

const sres::cost_weight_item* weight_of(sres::cost_weight_res_i* res, const std::string& key) {
  return res ? static_cast<const sres::cost_weight_item*>(res->item_by_key(key.c_str())) : nullptr;
}

// The threshold of a syllable of n phones: "<n>_phone", else "5_phone"; null when neither.
const sres::cost_weight_item* phone_count_weight(sres::cost_weight_res_i* res, int n) {
  const sres::cost_weight_item* w = weight_of(res, std::to_string(n) + "_phone");
  return w ? w : weight_of(res, "5_phone");
}

// One pass over the paper: a phone without "gwpp" is logged once.
struct pass_log {
  bool missing_logged = false;
  void missing(const char* who) {
    if (missing_logged) return;
    missing_logged = true;
    log_warning("%s a phone has no gwpp: it is left out of its syllable's mean", who);
  }
};

// The mean goodness of syllable y (n phones, threshold t) as the shared core computes it;
// self_floor: a phone recognised as itself counts at least -1 (sentence variant). *counted is the
// number of phones that entered (0: no mean).
float mean_goodness(paper_info_mgr_i* rec, DOMElement* y, int n, float t, const char* code_name, bool self_floor,
                    pass_log* log, const char* who, int* counted) {
  float sum = 0.0f;
  int used = 0;
  for (DOMElement* p = rec->first_at_level(y, "phone", k_link); p; p = rec->next_of_kind(p, k_link, y)) {
    std::int32_t d = 0;
    read_int(p, code_name, &d);
    if (is_skip_code(d)) {
      sum = static_cast<float>(n) * t - 1.0f;
      used = n;
      break;
    }
    float g = 0.0f;
    if (read_float(p, "gwpp", &g) != 0) {
      log->missing(who);
      continue;
    }
    if (self_floor) {
      std::string c, b;
      read_text(p, "content", &c);
      read_text(p, "first_best", &b);
      if (b == c && g < -1.0f) g = -1.0f;
    }
    sum += g;
    ++used;
  }
  *counted = used;
  return used > 0 ? sum / static_cast<float>(used) : 0.0f;
}

// Appends text to a debug file of the module's folder; a file that cannot be opened is skipped.
void append_debug(const std::string& folder, const char* file, const std::string& text) {
  if (folder.empty()) return;
  if (std::FILE* f = std::fopen((folder + "/" + file).c_str(), "a")) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
}

// The phone ear's judgement of a word (decoding's "ear_mark" on it, engine/decode/submods/
// paper_phone_ear.h). The syllable marks of a word read (code 0) or heard as another (128) are
// then the ear's, whose marks are confident and name the phone changed: the aligner's goodness
// marks most words of right readings somewhere, and names the phone said in few of the words with
// one phone changed. A word left out (16, 32, 64) keeps the aligner's marks.
bool ear_judged(DOMElement* w) {
  std::int32_t mark = 0;
  return read_int(w, "ear_mark", &mark) == 0;
}
bool ear_judged_read(DOMElement* w) {
  std::int32_t code = 0;
  read_int(w, "dp_message", &code);
  return (code == 0 || code == 128) && ear_judged(w);
}

// Syllable y's mark by the ear: 1 when one of its phones is marked; each marked phone named as
// what it sounded like (its first best and first best but itself, as the result shows them), on
// another word's phones too.
std::int32_t ear_syllable_mark(paper_info_mgr_i* rec, DOMElement* y, heap_mgr* pools) {
  std::int32_t serr = 0;
  for (DOMElement* p = rec->first_at_level(y, "phone", k_link); p; p = rec->next_of_kind(p, k_link, y)) {
    std::int32_t mark = 0;
    std::string heard;
    if (read_int(p, "ear_mark", &mark) != 0 || mark != 1 || read_text(p, "ear_heard", &heard) != 0) continue;
    serr = 1;
    if (heard.empty()) continue;
    write_text(pools, p, "first_best", heard);
    write_text(pools, p, "first_best_noself", heard);
  }
  return serr;
}

int missing_threshold() { return scom::ret_code(scom::ec::cfg_item_missing); }

// The list resource of that name in package "en": 0, or 1294 "资源不存在" after the line.
template <class R>
int find_list(const std::string& name, R** out, const char* line) {
  *out = find_en_resource_as<R>(name.c_str());
  if (*out) return 0;
  log_error("%s", line);
  return scom::ret_code(scom::ec::res_not_exist);
}

const syll_error_cfg& syll_error_settings(const strategy_context* ctx) {
  static const syll_error_cfg none;
  return ctx && ctx->cfg ? ctx->cfg->syll_error : none;
}

}  // namespace

std::unique_ptr<err_detectcalc_i> make_strategy(const std::string& name) {
  if (name == "err_detectcalc_base") return std::make_unique<err_detectcalc_base>();
  if (name == "sed_word_en") return std::make_unique<sed_word_en>();
  if (name == "sed_sent_en") return std::make_unique<sed_sent_en>();
  return nullptr;
}

// ---- sed_word_en --------------------------------------------------------------------------------

int sed_word_en::init() {
  const syll_error_cfg& cfg = syll_error_settings(ctx_);
  is_output_file_ = cfg.is_output_file;
  if (const int rc = find_list(cfg.word_syll_threshold_res, &syll_threshold_,
                               "sed_word_en::init Cannot find resource syll_threshold."))
    return rc;
  return find_list(cfg.word_phone_threshold_res, &phone_threshold_,
                   "sed_word_en::init Cannot find resource phone_threshold_res.");
}

int sed_word_en::process() {
  paper_info_mgr_i* rec = ctx_ ? ctx_->rec_inst : nullptr;
  DOMElement* root = rec ? rec->get_root() : nullptr;
  if (!root) return scom::ret_code(scom::ec::fail);
  heap_mgr* pools = ctx_->attr_pools;
  const std::string folder = is_output_file_ ? debug_folder() : std::string();
  const bool debug = !folder.empty();
  if (debug) {
    std::string wav;
    DOMElement* eval_root = ctx_->data_mgr ? ctx_->data_mgr->get_root() : nullptr;
    if (eval_root) read_text(eval_root, "wav_name", &wav);
    append_debug(folder, "syll_erro_sign.txt", wav + "\t");
  }
  pass_log log;
  for (DOMElement* w = rec->first_at_level(root, "word", k_link); w; w = rec->next_of_kind(w, k_link, root)) {
    std::string word;
    read_text(w, "content", &word);
    const int word_phones = rec->count_descendants(w, "phone", k_link);
    const bool ear = ear_judged_read(w), named = !ear && ear_judged(w);
    int base = 0;
    for (DOMElement* y = rec->first_at_level(w, "syll", k_link); y; y = rec->next_of_kind(y, k_link, w)) {
      const int n = rec->count_descendants(y, "phone", k_link);
      const sres::cost_weight_item* entry = phone_count_weight(syll_threshold_, n);
      if (!entry) return missing_threshold();
      const float t = entry->weight;
      int counted = 0;
      const float m = mean_goodness(rec, y, n, t, "phone_dp_message", false, &log, "sed_word_en::process", &counted);
      std::int32_t serr = counted > 0 && t > m ? 1 : 0;
      if (counted > 0 && serr == 0) {
        for (DOMElement* p = rec->first_at_level(y, "phone", k_link); p; p = rec->next_of_kind(p, k_link, y)) {
          float g = 0.0f;
          if (read_float(p, "gwpp", &g) != 0) continue;  // no goodness: nothing to compare
          std::string content, noself;
          std::int32_t k = -1;
          read_text(p, "content", &content);
          read_text(p, "first_best_noself", &noself);
          read_int(p, "index", &k);
          const std::string key =
              word + "_" + std::to_string(word_phones) + "E" + std::to_string(k + base) + "_" + noself;
          const sres::cost_weight_item* by_phone = weight_of(phone_threshold_, content);
          const sres::cost_weight_item* by_place = weight_of(syll_threshold_, key);
          if ((by_phone && by_phone->weight > g) || (by_place && by_place->weight > g)) {
            serr = 1;
            break;
          }
        }
      }
      base += n;
      if (ear) serr = ear_syllable_mark(rec, y, pools);
      else if (named) ear_syllable_mark(rec, y, pools);
      write_float(pools, y, "gwpp", m);
      write_int(pools, y, "serr_msg", serr);
      if (debug) append_debug(folder, "syll_erro_sign.txt", std::to_string(serr));
    }
    if (debug) append_debug(folder, "syll_erro_sign.txt", " ");
  }
  if (debug) {
    append_debug(folder, "syll_erro_sign.txt", "\n");
    rec->write_xml_file((folder + "/detectcalc_paper.xml").c_str(), nullptr);
  }
  return 0;
}

// ---- sed_sent_en --------------------------------------------------------------------------------

int sed_sent_en::init() {
  const syll_error_cfg& cfg = syll_error_settings(ctx_);
  is_output_file_ = cfg.is_output_file;
  if (const int rc = find_list(cfg.sent_syll_threshold_res, &syll_threshold_,
                               "sed_sent_en::init Cannot find resource syll_threshold."))
    return rc;
  return find_list(cfg.sent_error_list_rule_res, &error_list_,
                   "sed_sent_en::init Cannot find resource error_list_rule_res.");
}

namespace {

// The confusion check of a failing syllable: 1 when it still fails with the accepted confusions
// of the error list excused, else 0.
std::int32_t confusion_check(paper_info_mgr_i* rec, DOMElement* y, int n, float t, sres::err_list_res_i* list,
                             heap_mgr* pools, pass_log* log) {
  float sum = 0.0f;
  int used = 0;
  std::string previous;
  for (DOMElement* p = rec->first_at_level(y, "phone", k_link); p; p = rec->next_of_kind(p, k_link, y)) {
    std::string c, b;
    std::int32_t d = 0;
    read_text(p, "content", &c);
    read_text(p, "first_best", &b);
    read_int(p, "dp_message", &d);
    if (is_skip_code(d)) {
      sum = static_cast<float>(n) * t - 1.0f;
      used = n;
      break;
    }
    float g = 0.0f;
    if (read_float(p, "gwpp", &g) != 0) {
      log->missing("sed_sent_en::process");
      previous = c;
      continue;
    }
    if (b == c && g < -1.0f) {
      g = -1.0f;
    } else if (const auto* item =
                   list ? static_cast<const sres::err_list_item*>(list->item_by_key((previous + "+" + c).c_str()))
                        : nullptr) {
      const int count = item->count < 0 ? 0 : item->count > sres::k_err_entries ? sres::k_err_entries : item->count;
      for (int i = 0; i < count; ++i) {
        if (std::strncmp(item->entries[i], b.c_str(), sizeof item->entries[i]) == 0 && g < -1.0f) {
          g = -1.5f;
          write_float(pools, p, "wpp", -1.5f);
          break;
        }
      }
    }
    sum += g;
    ++used;
    previous = c;
  }
  return used > 0 && t > sum / static_cast<float>(used) ? 1 : 0;
}

}  // namespace

int sed_sent_en::process() {
  paper_info_mgr_i* rec = ctx_ ? ctx_->rec_inst : nullptr;
  DOMElement* root = rec ? rec->get_root() : nullptr;
  if (!root) return scom::ret_code(scom::ec::fail);
  heap_mgr* pools = ctx_->attr_pools;
  pass_log log;
  for (DOMElement* s = rec->first_at_level(root, "sentence", k_link); s;
       s = rec->next_of_kind(s, k_link, root)) {
    for (DOMElement* w = rec->first_at_level(s, "word", k_link); w; w = rec->next_of_kind(w, k_link, s)) {
      std::string word;
      read_text(w, "content", &word);
      const int syllables = rec->count_descendants(w, "syll", k_link);
      const sres::cost_weight_item* own = weight_of(syll_threshold_, word);
      const bool ear = ear_judged_read(w), named = !ear && ear_judged(w);
      if (syllables == 1 && own) {
        DOMElement* y = rec->first_at_level(w, "syll", k_link);
        const int n = rec->count_descendants(y, "phone", k_link);
        int counted = 0;
        const float m = mean_goodness(rec, y, n, own->weight, "dp_message", true, &log, "sed_sent_en::process", &counted);
        if (named) ear_syllable_mark(rec, y, pools);
        write_float(pools, y, "gwpp", m);
        write_int(pools, y, "serr_msg", ear ? ear_syllable_mark(rec, y, pools) : counted > 0 && own->weight > m ? 1 : 0);
        continue;
      }
      for (DOMElement* y = rec->first_at_level(w, "syll", k_link); y; y = rec->next_of_kind(y, k_link, w)) {
        const int n = rec->count_descendants(y, "phone", k_link);
        const sres::cost_weight_item* entry = phone_count_weight(syll_threshold_, n);
        if (!entry) return missing_threshold();
        const float t = entry->weight;
        int counted = 0;
        const float m = mean_goodness(rec, y, n, t, "dp_message", true, &log, "sed_sent_en::process", &counted);
        if (named) ear_syllable_mark(rec, y, pools);
        const std::int32_t serr = ear                     ? ear_syllable_mark(rec, y, pools)
                                  : counted > 0 && t > m ? confusion_check(rec, y, n, t, error_list_, pools, &log)
                                                         : 0;
        write_float(pools, y, "gwpp", m);
        write_int(pools, y, "serr_msg", serr);
      }
    }
  }
  return 0;
}

}  // namespace detectcalc
