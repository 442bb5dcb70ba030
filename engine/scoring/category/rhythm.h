#pragma once
// The rhythm score of an imitation reading: the student's timing against the standard's (phone
// durations against the per-phone statistics "<phone>_mean" / "<phone>_var" of the weight
// resource, word durations, pauses between words, missing words) and the relative rhythm of the
// words' phone rates, into r3 (0 .. 5) of the imitation record. Chosen behaviour: a term whose
// divisor is 0 (no student duration, no speech or pause, a word without phones, no standard
// phone, sigma 0, ln M 0) is 0 and the score comes from the remaining terms.
namespace sres {
class cost_weight_res_i;
}
class paper_info_mgr_i;

namespace scorecalc {

struct imitate_scores;

// 0 with r3 written; 517 without a resource; 0x80000000 when the sentence counts differ.
int calc_rhythm_score(sres::cost_weight_res_i* res, imitate_scores* scores, paper_info_mgr_i* standard,
                      paper_info_mgr_i* student);
// The relative rhythm (0 .. 5, or -1 with fewer than two matched words). 517 without a paper or
// resource, 0x80000000 when the sentence counts differ (nothing written then).
int cal_rel_rhythm(paper_info_mgr_i* standard, float* out, sres::cost_weight_res_i* res, paper_info_mgr_i* student);

}  // namespace scorecalc
