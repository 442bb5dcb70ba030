#pragma once
// Tests only: a step the score fitter's road tests share: one answer scored through the interface.
#include <string>

#include <gtest/gtest.h>

#include "engine/api/testutil/category_override.h"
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

// The home's controller log (the chain's modules log to it) at the error and debug levels,
// written at once: the detectors' debug lines carry the judged items' features.
inline void log_chain_at_debug(const std::filesystem::path& home) {
  const std::string unit = (home / "cfg" / "pexa.cfu").string();
  std::string text = testutil::ReadText(unit);
  const std::string head = "[architecture\\logger]\n";
  const std::size_t at = text.find(head);
  ASSERT_NE(at, std::string::npos);
  const std::size_t level = text.find("level = ", at);
  ASSERT_NE(level, std::string::npos);
  text.replace(level, text.find('\n', level) - level, "level = 34\nflush = 1");
  testutil::WriteText(unit, text);
}

// The shipped read_sentence unit's detection list with check listed (when it is not): before the
// check named before when that is listed, else at the end.
inline std::string detect_list_with(const std::string& check, const std::string& before = "") {
  const std::string text = testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/category/read_sentence.cfu");
  const std::string head = "[module\\detectcalc\\sub_module]\nvalue = ";
  const std::size_t at = text.find(head);
  if (at == std::string::npos) return {};
  std::string value = text.substr(at + head.size(), text.find('\n', at + head.size()) - at - head.size());
  if (value.find(check) != std::string::npos) return value;
  const std::size_t next = before.empty() ? std::string::npos : value.find(before);
  return next == std::string::npos ? value + "|" + check : value.insert(next, check + "|");
}

// The home's read_sentence unit with that list (and the sections in extra after it).
inline void list_detectors(const std::filesystem::path& home, const std::string& value, const std::string& extra = "") {
  pexapi_test::override_category(home, "read_sentence", "[module\\detectcalc\\sub_module]\nvalue = " + value + "\n" + extra);
}

// score_item for a read_sentence answer.
inline HPXEINST score_sentence(const pexapi_test::pexapi_lib& pxe, const std::string& paper, const std::string& wav) {
  return score_item(pxe, "read_sentence", paper, wav);
}

}  // namespace scorefit_road
