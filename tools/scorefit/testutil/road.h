#pragma once
// Tests only: a step the score fitter's road tests share: one answer scored through the interface.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/engine/api/testutil/category_override.h"
#include "tests/engine/api/testutil/pexapi_home.h"
#include "tests/engine/api/testutil/status_events.h"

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

// score_item with the recording given as it arrives while a pupil speaks: the input begun, the
// bytes appended in pieces of piece_bytes (the header with the first), the input finished. With
// pace > 0 a piece comes every pace x its duration (1: as recorded), else as fast as the calls
// return; *after_end_ms, when given, is the time from the input's end to the evaluation's.
inline HPXEINST stream_item(const pexapi_test::pexapi_lib& pxe, const std::string& category, const std::string& paper,
                            const std::string& wav, double pace = 0, double* after_end_ms = nullptr,
                            std::string* why = nullptr, std::size_t piece_bytes = 3200) {
  using events = pexapi_test::status_events;
  using clock = std::chrono::steady_clock;
  HPXEINST h = 0;
  if (const int code = pxe.pxeCreateInstance(&h, nullptr, nullptr)) {
    if (why) *why = "pxeCreateInstance answered " + std::to_string(code);
    return 0;
  }
  const int before = events::count();
  bool ok = !wav.empty();
  if (int code = pxe.pxeSetParam(h, "category", category.c_str(), static_cast<int>(category.size())); ok && code != 0) {
    ok = false;
    if (why) *why = "pxeSetParam category answered " + std::to_string(code);
  }
  if (ok) {
    const int code = pxe.pxeInputBegin(h, paper.data(), static_cast<int>(paper.size()), &events::on_status, nullptr);
    ok = code == 0;
    if (!ok && why) *why = "pxeInputBegin answered " + std::to_string(code);
  }
  const auto begun = clock::now();
  for (std::size_t at = 0; ok && at < wav.size();) {
    const std::size_t n = std::min(at == 0 ? 44 + piece_bytes : piece_bytes, wav.size() - at);
    if (pace > 0)  // the piece is there once its audio has been spoken
      std::this_thread::sleep_until(begun + std::chrono::duration_cast<clock::duration>(
                                                std::chrono::duration<double>(pace * (at + n) / 32000.0)));
    const int code = pxe.pxeInputAppend(h, wav.data() + at, static_cast<int>(n));
    ok = code == 0;
    if (!ok && why) *why = "pxeInputAppend at byte " + std::to_string(at) + " of " + std::to_string(wav.size()) +
                           " answered " + std::to_string(code);
    at += n;
  }
  const auto ended = clock::now();
  if (ok) {
    const int code = pxe.pxeInputFinish(h, nullptr);
    ok = code == 0;
    if (!ok && why) *why = "pxeInputFinish answered " + std::to_string(code);
  }
  if (ok && !(ok = events::wait_for(before + 1)) && why) *why = "the evaluation did not end";
  if (after_end_ms) *after_end_ms = std::chrono::duration<double, std::milli>(clock::now() - ended).count();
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
