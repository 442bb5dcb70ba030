#pragma once
// A recognition-paper test double of the decoding module (row "fa_rec_paper" of the sub-module
// table, filled by install() in a test program; the product never links it): it decodes nothing,
// but builds its recognition paper as the recognisers do, with the English tree maker's
// incremental build (final call). Its units
// come from the units file named by the environment variable PEXA_FAKE_FA_UNITS when set (read
// only in a build with tests: FAKE_FA_UNITS_FROM_ENV), else
// from the path that the streaming aligner "on_1st_fa" published in the worked-data list (its
// records with end frames made inclusive; records of no frame left out), else they spread the
// paper evenly over the item's MFCC frames: one unit per phone of each word's first
// transcription (one unit labelled with the word's text when it has none), the last unit ending
// at the last frame.
//
// Units file: one unit a line, fields separated by blanks or tabs:
//   label start end sentence word global_word phone continuation
// (continuation: the phones left in the word, 0 on its last phone)
// start and end are frame indices; the five position fields may be "-" (no sentence, word or
// phone item: silence, filler). Empty lines and lines starting with "#" are skipped. A line that
// does not parse fails the run with 40 "非法数据" (logged with its number); nothing is written.
//
// A units file whose first line (after comments and empty lines) is "onebest" scripts a one-best
// recognition instead (an open answer's paper: topic, choices), one recognised word a line:
//   word start end gwpp
// The tree is then the tree maker's one-best paper (tree type 2, one sentence, every word with
// its span and "gwpp"; "<s>" and "</s>" as written, not output) without confusion-network cells.
//
// The tree is the sub-module's own, made anew at every final_run and kept until the next one or
// the sub-module's end, so the evaluation tree that hangs it can still write it out.
#include <string>
#include <vector>

#include "engine/decode/decinvoke/decoded_unit.h"
#include "engine/decode/decinvoke/sub_module_base.h"
#include "engine/decode/rectree/tree_base.h"

class paper_info_mgr_i;

namespace fake_decinvoke {

// Reads a units file's text: 0 with the units, or 40 with the number of the first bad line.
int parse_units(const std::string& text, std::vector<decinvoke::decoded_unit>* out, int* bad_line);

// True when the units file's text scripts a one-best recognition (its first line is "onebest").
bool is_onebest(const std::string& text);
// Reads a one-best units file's words (after its "onebest" line): 0 with the words, or 40 with
// the number of the first bad line (four fields, end >= start >= 0, a number for gwpp).
int parse_onebest(const std::string& text, std::vector<decinvoke::onebest_word>* out, int* bad_line);

class fake_offline_fa : public decinvoke::sub_module_base {
 public:
  explicit fake_offline_fa(const char* name) : sub_module_base(name) {}
  ~fake_offline_fa() override;

  // 0 with the paper written and added; 0x80000000 "FAIL" without a record, data manager, MFCC
  // buffer or paper tree object; the units file's or the build's code.
  int final_run(int pass) override;
  // Appends {name, tree, 1, false} to the record's recognition trees: 0, FAIL without a tree.
  int update_worked_data() override;

  paper_info_mgr_i* tree() const { return tree_; }

 private:
  paper_info_mgr_i* tree_ = nullptr;
};

// Installs the double's maker into the factory's "fa_rec_paper" row (once per program).
void install();

}  // namespace fake_decinvoke
