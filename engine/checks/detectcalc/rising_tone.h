#pragma once
// The rising-tone sub-module "rising_tone" (its name answers "sub_module_base"): in every
// sentence the last word not marked 32 (dp_message), when read (not 16) and marked by the paper
// for a rising tone (bit 0x40 of "property"), is judged from its pitch contour by
// rising_tone_check with the SVM rising_tone\svm_res_name of the configured package; a word
// judged not rising gets bit 0x1000 in its "werr_msg" (other bits kept).
//
// first_run binds the current item's pitch track ("NODE_PITCH") and the model: without either it
// fails (0x80000000 "FAIL", the read's code, 1294 "资源不存在") and the module stops its chain. A
// word the checker cannot judge (no frames, track not covering it) is passed over, logged; a
// failure of the checker ends the run with its code. At the debug level each judged word's
// features go to the log ("detectcalc::rising_tone::judged <content> <verdict> name=value ...").
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/checks/detectcalc/rising_tone_check.h"
#include "engine/checks/detectcalc/sub_module_base.h"

namespace detectcalc {

class rising_tone : public sub_module_base {
 public:
  rising_tone() = default;
  ~rising_tone() override;

  int init() override;
  int fini() override;
  int clear() override;
  int first_run(int pass) override;
  int final_run(int pass) override;
  int update_worked_data() override;
  virtual int load_res();

  rising_tone_check* checker() const { return checker_.get(); }
  // The features of every word judged by the last final_run, in paper order (what the model saw;
  // the model fitter reads them).
  const std::vector<std::map<std::string, float>>& judged() const { return judged_; }

 private:
  std::unique_ptr<rising_tone_check> checker_;
  data_buffer<float>* pitch_ = nullptr;
  sres::svm_res_i* model_ = nullptr;
  std::vector<std::map<std::string, float>> judged_;
};

}  // namespace detectcalc
