#pragma once
// The fixed-text calculator factory ("eftr_fixtxt_factory", kind 0; "eftr_fixtxt_respl_factory",
// kind 1, over the re-split recognition tree). It makes the fixed-text calculators by name, always
// adds the four level statistics calculators (in the name map only: they are reached by name, not
// reset or run with the product list), and before each node flattens the standard paper and the
// recognition tree below the current node into its input record.
#include <memory>
#include <string>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "engine/features/featextract/calculator.h"
#include "engine/features/fixtxt/fixtxt_input.h"

class paper_info_mgr_i;

namespace eftr {

class fixtxt_level_base;

class eftr_fixtxt_factory : public eftr_calc_factory {
 public:
  explicit eftr_fixtxt_factory(const char* name = "eftr_fixtxt_factory");
  ~eftr_fixtxt_factory() override;

  // The calculator of that name, or null for a name outside the catalogue.
  calculator_i* create(const char* name) override;
  // Every name create knows, in the catalogue's order.
  static std::vector<std::string> names();
  // The common production, then the four level bases: 0, or -1 when one cannot be made.
  int produce(const char* names) override;
  // Standard words, then the recognition lists (appended), the six context values, then reset
  // and set_input of the four bases: 0; 2055 "找不到数据" for a missing tree or node, 0x80000000
  // "FAIL" for an unsupported paper type.
  int warm_data() override;
  void* input() override { return &input_; }
  // Empties the record lists and resets every listed calculator.
  void reset_all() override;

  fixtxt_input& record() { return input_; }

  // The record lists of the current node; exposed for tests.
  int gen_std_word();
  int gen_onebest_tree();

 private:
  void read_common(paper_info_mgr_i* tree, DOMElement* node, std::string* content, std::int32_t* beg,
                   std::int32_t* end, std::uint32_t* duration, std::int32_t* magnitude);

  fixtxt_input input_;
  std::unique_ptr<fixtxt_level_base> bases_[4];
  // The paper's words as gen_std_word last read them, and the paper and root they were read from:
  // a factory lives for one pass over one answer's tree (made at each level's registration), in
  // which every node reads the same paper, so the paper is read once a pass, not once a node (a
  // long answer's nodes each read every paper word: a cost that grew with the square of its length).
  std::vector<std_word_rec> std_words_read_;
  const paper_info_mgr_i* std_words_paper_ = nullptr;
  const DOMElement* std_words_root_ = nullptr;
};

// The kind-table makers.
eftr_calc_factory* make_fixtxt_factory();
eftr_calc_factory* make_fixtxt_respl_factory();

}  // namespace eftr
