#pragma once
// The syllable-error strategies of the syll_error sub-module. Each marks every syllable of the
// recognised paper: "gwpp" (the mean goodness of its phones) and "serr_msg" (1 mispronounced, 0 not,
// replacing the earlier value), flags 257 from the module's pools.
//
// The mean of a syllable of n phones against its threshold T (single-precision): the goodness
// "gwpp" of each phone is summed; a phone whose alignment code is 16, 32 or 64 makes the sum
// n * T - 1 and ends the loop (the syllable always fails); the syllable fails when T > mean. A
// phone without "gwpp" is left out of the mean (one log line per pass); a syllable without phones,
// or none with "gwpp", gets the mean 0 and "serr_msg" 0.
//  - err_detectcalc_base: writes nothing.
//  - sed_word_en ("phone_dp_message"): thresholds by phone count ("<n>_phone", else "5_phone"),
//    then, for a passing syllable, the phone thresholds (by the phone's content) and the
//    position thresholds ("<word>_<phones in word>E<position in word>_<first_best_noself>") can
//    still mark it. With is_output_file it appends the marks to "syll_erro_sign.txt" and saves the
//    paper as "detectcalc_paper.xml" in the module's debug folder.
//  - sed_sent_en ("dp_message"): a phone recognised as itself counts at least -1; a one-syllable
//    word with a threshold under its own content uses it; a failing syllable is checked again with
//    the accepted confusions of the error list ("<previous content>+<content>"), where an excused
//    phone counts -1.5 and gets "wpp" -1.5.
// A threshold resource without the phone-count key and "5_phone" ends the pass with 52; marks
// written before stay.
#include <memory>
#include <string>

class cfghelper_detectcalc;
class eva_data_mgr_i;
class heap_mgr;
class paper_info_mgr_i;
namespace sres {
class cost_weight_res_i;
class err_list_res_i;
}  // namespace sres

namespace detectcalc {

// What a strategy works on (all borrowed), filled by syll_error's first_run.
struct strategy_context {
  cfghelper_detectcalc* cfg = nullptr;
  eva_data_mgr_i* data_mgr = nullptr;
  heap_mgr* attr_pools = nullptr;
  paper_info_mgr_i* rec_inst = nullptr;
  paper_info_mgr_i* paper_inst = nullptr;
};

class err_detectcalc_i {
 public:
  virtual ~err_detectcalc_i() = default;
  virtual int init() = 0;
  virtual int process() = 0;
  virtual int fini() = 0;
  virtual void set_context(strategy_context* context) = 0;
};

class err_detectcalc_base : public err_detectcalc_i {
 public:
  int init() override { return 0; }
  int process() override { return 0; }
  int fini() override { return 0; }
  void set_context(strategy_context* context) override { ctx_ = context; }

 protected:
  strategy_context* ctx_ = nullptr;
  bool is_output_file_ = false;
};

class sed_word_en : public err_detectcalc_base {
 public:
  int init() override;
  int process() override;

 private:
  sres::cost_weight_res_i* syll_threshold_ = nullptr;
  sres::cost_weight_res_i* phone_threshold_ = nullptr;
};

class sed_sent_en : public err_detectcalc_base {
 public:
  int init() override;
  int process() override;

 private:
  sres::cost_weight_res_i* syll_threshold_ = nullptr;
  sres::err_list_res_i* error_list_ = nullptr;
};

// Owns the strategy (may be none).
class sed_strategy {
 public:
  explicit sed_strategy(std::unique_ptr<err_detectcalc_i> strategy) : strategy_(std::move(strategy)) {}
  virtual ~sed_strategy() = default;
  virtual int init() { return strategy_ ? strategy_->init() : -1; }
  virtual int process() { return strategy_ ? strategy_->process() : -1; }
  virtual int fini() { return strategy_ ? strategy_->fini() : 0; }
  err_detectcalc_i* strategy() const { return strategy_.get(); }

 private:
  std::unique_ptr<err_detectcalc_i> strategy_;
};

// The strategy of a configured name ("err_detectcalc_base", "sed_word_en", "sed_sent_en"), or null.
std::unique_ptr<err_detectcalc_i> make_strategy(const std::string& name);

}  // namespace detectcalc
