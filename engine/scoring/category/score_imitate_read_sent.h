#pragma once
// The imitation-reading category ("score_imitate_read_sent"): the student repeats a standard
// recording whose rec paper travels as a binary image after the mark "[std_rec_paper]" in the
// content of the item's standard paper. The cadence of the student's vowels against the
// standard's (pitch_process.h) gives "tone_score", the rhythm (rhythm.h) "speeking_speed", both
// on 0 .. 5 on the student's rec paper root. A rejected answer ("is_rejected") with ftr_reject
// set writes nothing. No image: 6 "无效参数"; no "cost_weight_frame" in the package "en": 1294.
#include <string>

#include "engine/scoring/category/score_category.h"

namespace scorecalc {

class score_imitate_read_sent : public score_category_base {
 public:
  explicit score_imitate_read_sent(std::string name) : score_category_base(std::move(name)) {}
  int load_model() override;
  int map_score() override;
  bool is_eftr_ready() override { return true; }

 private:
  int score_with(paper_info_mgr_i* standard);
};

// The tone of a cadence value: (max(r1, 1.5) x 5 - 7.5) / 3.3, clamped to [0, 5] with the
// below-maximum rule (a 5 is lowered by a random amount below 0.1).
float tone_from_cadence(float r1);

// The mark before the standard's rec paper image.
inline constexpr const char k_rec_paper_mark[] = "[std_rec_paper]";

}  // namespace scorecalc
