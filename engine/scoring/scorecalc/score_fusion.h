#pragma once
// The score fusion ("score_fusion"): one recording scored by several systems, each leaving its
// rec paper node (its root with "score_struct" and "ATTR_EXCEPTION") below every evaluation item.
// The fusion strategy "fusion_item_stg" integrates the systems' totals of each item with the
// integration strategy score_fusion_type (max, avg, near_max, near_avg), writes the result's
// "score_struct" and "total_score", marks the result 28705 "多系统检测的不可信的分数" when two
// systems differ by more than score_diff_threshold (unless a higher-ranked exception is kept),
// carries the first kept system's exception, and repeats down the flagged child items over the
// systems the parent kept (all again with do_lt_item_itg_score; deciding the disagreement anew
// with do_lt_item_itg_except). A system without a score counts 0 when its exception is 28689 or
// 28673, else it is left out; an item no system scored is skipped with its subtree. A tree of
// one evaluation item copies the first system's ref_result_list texts and ptr_result_list data
// onto the item's result instead.
//
// Then the final adjustment the score mapping asked for on each child item ("ATTR_DO_FINAL_PW",
// "ATTR_DO_FINAL_SCATTER" with their resource names): the piecewise step maps the total and
// rescales the child items by the same ratio (clipped amounts go into the total); the scatter step
// maps the total read before the piecewise step and stores it alone.
//
// An integration name the factory does not know fails init with 23 "无效配置". An integration
// that keeps no system (near_max, near_avg) leaves the item to the first system's own result: the
// fusion of that item is skipped with a log line.
#include <memory>
#include <string>
#include <vector>

#include "engine/scoring/scorecalc/sub_module_base.h"

namespace scorecalc {

class fusion_strategy_i {
 public:
  virtual ~fusion_strategy_i() = default;               // 0
  virtual int init() = 0;                               // 1
  virtual void set_submod_data(submod_data* data) = 0;  // 2
  virtual int do_fusion() = 0;                          // 3
  virtual int fini() = 0;                               // 4
};

class fusion_strategy_base {
 protected:
  ~fusion_strategy_base() = default;
};

class fusion_item : public fusion_strategy_base, public fusion_strategy_i {
 public:
  int init() override;
  void set_submod_data(submod_data* data) override { submod_data_ = data; }
  int do_fusion() override;
  int fini() override { return 0; }

  int do_score_fusion(DOMElement* node, std::vector<std::string>* names, const std::string& type, int* exception);
  int cot_soft(DOMElement* node, std::vector<std::string>* names, const std::string& type, std::vector<float>* scores,
               float* fused);
  int copy_result(DOMElement* item);
  void check_score_diff(const std::vector<float>& scores, float* diff, bool* untrusted) const;

  const std::vector<std::string>& rec_papers() const { return rec_papers_; }

 private:
  submod_data* submod_data_ = nullptr;
  std::vector<std::string> rec_papers_;
  std::string score_fusion_type_;
  bool do_lt_item_itg_except_ = false;
  bool do_lt_item_itg_score_ = false;
  float score_diff_threshold_ = 0.0f;
};

// A new fusion_item for "fusion_item_stg" (exact), else null.
std::unique_ptr<fusion_strategy_i> make_fusion_strategy(const std::string& name);

// Merges code into node's exception (the node's own, or a new one from the pools stored as
// "ATTR_EXCEPTION") by the exception's rank rule and gives back the resulting code in *code:
// merging 0 reads the node's code. 520 "内存不足" when the pools give none (code unchanged).
int merge_exception_code(submod_data* d, DOMElement* node, int* code);

class score_fusion : public sub_module_base {
 public:
  score_fusion() : sub_module_base("score_fusion") {}
  ~score_fusion() override;

  int init() override;
  int fini() override;
  int reset() override { return 0; }
  int clear() override;
  int ready() override;
  int run(int) override { return 0; }
  int first_run(int) override { return 0; }
  int final_run(int pass) override;

  virtual int adjust_score(DOMElement* node);
  virtual int scale_child_score(DOMElement* child, float ratio, float* carry);

  fusion_strategy_i* strategy() const { return strategy_ ? strategy_->get() : nullptr; }

 private:
  std::unique_ptr<std::unique_ptr<fusion_strategy_i>> strategy_;
};

}  // namespace scorecalc
