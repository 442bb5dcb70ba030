/*
 * Finds the word that closes each sentence, has one reused checker judge it, and writes a
 * not-rising verdict back into the paper. init creates the checker, first_run binds the pitch
 * track and the model, and final_run needs all three, so they run in that order. The pitch and
 * model pointers are only held here, not freed, while the checker and the list of judged features
 * belong to the module.
 */
#include "engine/checks/detectcalc/rising_tone.h"

#include <cstdio>
#include <new>

#include "engine/checks/detectcalc/cfghelper_detectcalc.h"
#include "engine/checks/detectcalc/paper_access.h"
#include "engine/control/named/named_data.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/models/svm_res.h"

namespace detectcalc {

namespace {

constexpr std::int32_t k_trailing = 32, k_rising = 0x40, k_tone_error = 0x1000;

}  // namespace

rising_tone::~rising_tone() = default;

int rising_tone::init() {
  checker_.reset(new (std::nothrow) rising_tone_check());
  return checker_ ? 0 : scom::ret_code(scom::ec::alloc_failed);
}

// Only the checker goes. judged_, pitch_ and model_ keep their values, so judged() still answers,
// but final_run fails until init has made a new checker.
int rising_tone::clear() {
  checker_.reset();
  return 0;
}

int rising_tone::fini() {
  clear();
  return sub_module_base::fini();
}

int rising_tone::update_worked_data() {
  // Cleared first, so that an early return below cannot leave the pointer of an earlier item in
  // use.
  pitch_ = nullptr;
  eva_data_mgr_i* dm = data() ? data()->data_mgr : nullptr;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  if (!item) return scom::ret_code(scom::ec::fail);
  DOMElement* node = dm->find_by_path("NODE_PITCH", item);
  if (!node) {
    log_error("rising_tone::update_worked_data can't get pitch node!");
    return scom::ret_code(scom::ec::fail);
  }
  void* content = nullptr;
  const int rc = get_content_ptr(dm, node, &content);
  if (rc == 0 && !content) return scom::ret_code(scom::ec::fail);
  pitch_ = static_cast<data_buffer<float>*>(content);
  return rc;
}

int rising_tone::load_res() {
  const cfghelper_detectcalc* cfg = data() ? data()->cfg : nullptr;
  model_ = cfg ? find_resource_as<sres::svm_res_i>(cfg->res.package.c_str(), cfg->rising_tone_svm_res_name.c_str())
               : nullptr;
  if (!model_) {
    log_error("detectcalc::rising_tone::load_res Cannot find res rising tone svm res");
    return scom::ret_code(scom::ec::res_not_exist);
  }
  return 0;
}

int rising_tone::first_run(int) {
  step_scope s("detectcalc::rising_tone::first_run");
  if (const int rc = update_worked_data()) return rc;
  return load_res();
}

namespace {

// At the debug level, one line a judged word: its content, the verdict (1 rising, -1 not) and the
// features the model saw (the model fitter reads them from the log).
void log_judged(DOMElement* word, const std::map<std::string, float>& features, int verdict) {
  std::string content, line;
  read_text(word, "content", &content);
  for (const auto& [name, v] : features) {
    char value[32];
    std::snprintf(value, sizeof value, "%.9g", static_cast<double>(v));
    line += " " + name + "=" + value;
  }
  log_debug("detectcalc::rising_tone::judged %s %d%s", content.c_str(), verdict, line.c_str());
}

}  // namespace

int rising_tone::final_run(int) {
  step_scope s("detectcalc::rising_tone::final_run");
  judged_.clear();
  paper_info_mgr_i* rec = rec_inst();
  DOMElement* root = rec ? rec->get_root() : nullptr;
  if (!root || !checker_) return scom::ret_code(scom::ec::fail);
  heap_mgr* pools = data() ? data()->attr_pools : nullptr;
  for (DOMElement* st = rec->first_at_level(root, "sentence", k_link); st; st = rec->next_of_kind(st, k_link, root)) {
    // Starts at the sentence's last word and steps back while the code is 32: with codes 0, 0, 32,
    // 32 the second word is taken. dp returns to 5 before each read, so the 32 of the word just
    // left is not carried over.
    DOMElement* word = rec->last_at_level(st, "word", k_link);
    std::int32_t dp = 5;
    if (word) read_int(word, "dp_message", &dp);
    while (word && dp == k_trailing) {
      word = rec->prev_of_kind(word, k_link, st);
      dp = 5;
      if (word) read_int(word, "dp_message", &dp);
    }
    if (!word || dp == k_deleted) continue;
    std::int32_t property = 0;
    read_int(word, "property", &property);
    if (!(property & k_rising)) continue;
    // reset also drops the inputs, so it has to come before set_inputs.
    checker_->reset();
    checker_->set_inputs(pitch_, model_, rec, word);
    // A code here ends the run; words of earlier sentences keep the marks already written.
    if (const int rc = checker_->process()) {
      log_error("rising_tone::final_run check_rising_tone process failed");
      return rc;
    }
    if (!checker_->judged()) continue;
    // The map is empty for a word judged not rising for want of a usable contour.
    judged_.push_back(checker_->features());
    log_judged(word, judged_.back(), checker_->verdict());
    if (checker_->verdict() != -1) continue;
    std::int32_t werr = 0;
    // A word whose werr_msg cannot be read gets 0x1000 alone; one holding 0x3 gets 0x1003.
    const std::int32_t value = read_int(word, "werr_msg", &werr) == 0 ? werr | k_tone_error : k_tone_error;
    write_int(pools, word, "werr_msg", value);
  }
  return 0;
}

}  // namespace detectcalc
