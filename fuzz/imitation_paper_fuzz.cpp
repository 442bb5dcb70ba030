// Rec papers of imitation readings from outside (a standard paper's image, a student's paper)
// read into a paper tree and scored against themselves: the pitch tracks, the cadence and the
// rhythm over whatever frames, words and phones the tree claims.
#include <cstddef>
#include <cstdint>
#include <limits>

#include "engine/data/datatrees/paper_info_mgr.h"
#include "engine/res/lexical/list_res.h"
#include "engine/scoring/category/pitch_process.h"
#include "engine/scoring/category/rhythm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return 0;
  paper_info_mgr paper;
  if (paper.unserialize(reinterpret_cast<const char*>(data), static_cast<std::int32_t>(size)) != 0 ||
      !paper.get_root())
    return 0;
  scorecalc::UserPitchProc user;
  scorecalc::StdPitchProc standard;
  for (scorecalc::PitchPreProcess* p : {static_cast<scorecalc::PitchPreProcess*>(&user),
                                        static_cast<scorecalc::PitchPreProcess*>(&standard)}) {
    p->set_pitch(&paper);
    p->pre_process();
    p->set_bound(&paper);
  }
  scorecalc::imitate_scores rec;
  rec.user_pitch_info_ = &user;
  rec.std_pitch_info_ = &standard;
  scorecalc::calc_cadence_score(&paper, &rec);
  sres::cost_weight_res stats;
  stats.LoadFromText("ah_mean\t2.0\nah_var\t0.5\nt_mean\t0\nt_var\t0.3\n");
  scorecalc::calc_rhythm_score(&stats, &rec, &paper, &paper);
  return 0;
}
