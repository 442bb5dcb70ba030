/*
 * Feeds an utterance's first alignment to the adaptation engine and hands back the adapted model.
 * The path supplies the HMM labels and the frames the observations; the model is set and
 * initialised before the options, and the transforms are read only after the adaptation has run.
 */
#include "tools/acmodel/refalign/mllr.h"

#include <algorithm>

#include "engine/res/models/matrix_res.h"

namespace refalign {

sres::hmm_res* adapt_to(sres::hmm_res& model, const Alignment& first, const Frames& frames, bool global,
                        adapt::adaptation* a, std::vector<float>* rows, int* transforms,
                        std::string* error) {
  // One label per pass through an HMM, in path order.
  std::vector<std::string> labels;
  // Comparing steps rather than HMMs keeps two passes in a row through the same HMM apart: steps 0
  // 0 1 1 give two labels.
  for (std::size_t t = 0; t < first.path.size(); ++t)
    if (t == 0 || first.path[t].step != first.path[t - 1].step) labels.emplace_back(first.path[t].hmm->name);
  // Frames as 40-float rows (16-byte aligned, the fortieth 0).
  rows->assign(frames.size() * 40, 0.0f);
  // The refs point into *rows, which therefore gets its full size first and must not be resized
  // afterwards.
  std::vector<adapt::frame_ref> refs;
  for (std::size_t t = 0; t < frames.size(); ++t) {
    std::copy(frames[t].begin(), frames[t].begin() + std::min<std::size_t>(39, frames[t].size()), rows->data() + t * 40);
    refs.push_back(adapt::frame_ref{rows->data() + t * 40, 3, 13});
  }
  if (a->SetModel(&model, 0, 0) != 0 || a->Initialize(false, 1, 1, global) != 0) {
    *error = "the adaptation could not copy the model";
    return nullptr;
  }
  a->SetOccThreshold(100.0f);
  a->SetUpdateModel(true);
  if (a->DoAdaptation(refs, labels) != 0) {
    *error = "the adaptation could not align the utterance's HMMs";
    return nullptr;
  }
  sres::matrix_res user;
  sres::matrix_res_i* up = &user;
  if (a->Get_transform_matrix(&up) != 0) {
    *error = "no transform could be estimated";
    return nullptr;
  }
  *transforms = user.matrix_count();
  return dynamic_cast<sres::hmm_res*>(a->model());
}

}  // namespace refalign
