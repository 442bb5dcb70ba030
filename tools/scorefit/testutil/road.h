#pragma once
// Tests only: a step the score fitter's road tests share: one answer scored through the interface.
#include <string>

#include "engine/api/testutil/pexapi_home.h"
#include "engine/api/testutil/status_events.h"

namespace scorefit_road {

// An instance of the category on the initialised interface that has scored the wav file's bytes
// against the paper's bytes; 0 (nothing left open) when the evaluation did not end. The caller
// destroys the instance.
inline HPXEINST score_item(const pexapi_test::pexapi_lib& pxe, const std::string& category, const std::string& paper,
                           const std::string& wav) {
  using events = pexapi_test::status_events;
  HPXEINST h = 0;
  if (pxe.pxeCreateInstance(&h, nullptr, nullptr) != 0) return 0;
  const int before = events::count();
  const bool ok = pxe.pxeSetParam(h, "category", category.c_str(), static_cast<int>(category.size())) == 0 && !wav.empty() &&
                  pxe.pxeOfflineProcess(h, paper.data(), static_cast<int>(paper.size()), wav.data(),
                                        static_cast<int>(wav.size()), &events::on_status, nullptr, 1) == 0 &&
                  events::wait_for(before + 1);
  if (!ok) {
    pxe.pxeDestroyInstance(&h);
    return 0;
  }
  return h;
}

// The same for a read_sentence answer.
inline HPXEINST score_sentence(const pexapi_test::pexapi_lib& pxe, const std::string& paper, const std::string& wav) {
  return score_item(pxe, "read_sentence", paper, wav);
}

}  // namespace scorefit_road
