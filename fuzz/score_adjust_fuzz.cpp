// The score-adjustment rule texts of the client settings: the score rules and the word colour
// rules, then one adjustment of each kind through whatever was loaded.
#include "client/core/message_window.h"
#include "client/core/score_adjust.h"
#include "fuzz/fuzz_util.h"
#include "platform/win/window.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::uint8_t choice = in.byte() % 2;
  const std::string rest = in.rest();
  ScoreAdjust adjust;  // a run's rules, new for each input
  ScoreAdjust* store = &adjust;
  if (choice == 0) {
    store->LoadScoreAdjust(rest.c_str());
    for (const auto& range : store->Ranges()) {
      for (const auto& rule : range.range) {
        for (const CString& setType : rule.set_type_list) {
          const double v = store->AdjustScore(range.parent_res_id.IsEmpty() ? "r" : range.parent_res_id, setType,
                                              "read_chapter", 3.5);
          if (v < 0) __builtin_trap();
        }
      }
    }
  } else {
    store->LoadWordColorRules(rest.c_str());
    for (const auto& rule : store->ColorRulesList()) {
      for (const CString& engine : rule.engine_version_keyword) store->AdjustWordColor(engine, "a\x01" "3.5\x02" "b");
    }
  }
  CMessageWindow::Instance();
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  return 0;
}
