// Road test: the score-computation module in the shipped sentence chain, loaded by the engine
// interface from a private engine home: the flow decision clears the item's flow flag, and a
// unit without one of its keys fails the chain's init with the reader's line.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/api/testutil/pexapi_home.h"
#include "engine/control/inst/pexainst_i.h"
#include "engine/control/named/named_data.h"
#include "engine/control/pexactl/pexactlr_i.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/framework/testutil/wav_fixture.h"
#include "tools/engine_encipher/testutil/binary_paper.h"

namespace {

using namespace pexapi_test;

// Counts the evaluation events of the status callback.
struct events {
  static int on_status(HPXEINST, int kind, int, void*, void*) {
    std::lock_guard<std::mutex> g(lock());
    if (kind == 2) ++count();
    changed().notify_all();
    return 0;
  }
  static bool wait_for(int n) {
    std::unique_lock<std::mutex> g(lock());
    return changed().wait_for(g, std::chrono::seconds(120), [n] { return count() >= n; });
  }
  static std::mutex& lock() {
    static std::mutex m;
    return m;
  }
  static std::condition_variable& changed() {
    static std::condition_variable c;
    return c;
  }
  static int& count() {
    static int n = 0;
    return n;
  }
};

// Rewrites key's line in section of the home's plain unit scorecalc.cfu; an empty value with
// drop removes the line.
void edit_unit(const engine_home& home, const std::string& section, const std::string& key, const std::string& value,
               bool drop = false) {
  const std::string path = (home.root / "cfg" / "scorecalc.cfu").string();
  std::string text = testutil::ReadText(path);
  const std::size_t at = text.find("[" + section + "]\n");
  ASSERT_NE(at, std::string::npos) << section;
  const std::size_t k = text.find("\n" + key + " = ", at);
  ASSERT_NE(k, std::string::npos) << key;
  const std::size_t end = text.find('\n', k + 1);
  text.replace(k + 1, end - k, drop ? std::string() : key + " = " + value + "\n");
  testutil::WriteText(path, text);
}

int score_offline(const pexapi_lib& pxe, HPXEINST* h) {
  if (pxe.pxeCreateInstance(h, nullptr, nullptr) != 0) return -1;
  const char* category = "read_sentence";
  if (pxe.pxeSetParam(*h, "category", category, static_cast<int>(std::strlen(category))) != 0) return -1;
  const std::string paper = paper_fixture::make_paper("<paper>the cat sat on the mat</paper>");
  const std::string wav = wav_fixture::pcm16_mono();
  return pxe.pxeOfflineProcess(*h, paper.data(), static_cast<int>(paper.size()), wav.data(),
                               static_cast<int>(wav.size()), &events::on_status, nullptr, 1);
}

void flow_decision_clears_the_flag() {
  engine_home home;
  edit_unit(home, "flow_decision\\fd_gd", "decision_flow", "pld_flow1");
  edit_unit(home, "flow_decision\\fd_gd", "score_thrd_flow1", "-1");
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  HPXEINST h = 0;
  ASSERT_EQ(score_offline(pxe, &h), 0) << home.all_logs();
  ASSERT_TRUE(events::wait_for(1));
  int status = 0;
  EXPECT_EQ(pxe.pxeGetStatus(h, &status), 0);
  EXPECT_EQ(status, pexa::status_final_evaluated);
  auto* ctl = static_cast<pexa::pexactlr_i*>(ring_interface("pexactlr"));
  ASSERT_NE(ctl, nullptr);
  pexa::pexainst_i* inst = ctl->get_inst(h);
  ASSERT_NE(inst, nullptr);
  eva_data_mgr_i* data = inst->data_mgr();
  ASSERT_NE(data, nullptr);
  DOMElement* item = data->current_item();
  ASSERT_NE(item, nullptr);
  // The total score is 0 until the score mapping writes one: -1 > 20 x 0 is false.
  bool flag = true;
  EXPECT_EQ(get_ref_attr("ATTR_FLOW_FLAG", item, data, &flag), 0);
  EXPECT_FALSE(flag);
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

TEST(ScorecalcRoad, TheFlowDecisionClearsTheItemsFlag) { PEXAPI_ISOLATED(flow_decision_clears_the_flag()); }

void a_missing_key_fails_the_init() {
  engine_home home;
  edit_unit(home, "score_mapping", "min_score", "", true);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  HPXEINST h = 0;
  EXPECT_EQ(score_offline(pxe, &h), 23);  // the module's code, through the procedure's load
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
  const std::string logs = home.all_logs();
  EXPECT_NE(logs.find("stepper::load_mod_unit module [scorecalc]->init have failed!"), std::string::npos) << logs;
  EXPECT_NE(logs.find("scorecalc::cfghelper::reg_cfg_var1 cannot find cfg \"score_mapping\" - \"min_score\""),
            std::string::npos)
      << logs;
}

TEST(ScorecalcRoad, AUnitWithoutAKeyFailsTheChainsInit) { PEXAPI_ISOLATED(a_missing_key_fails_the_init()); }

}  // namespace
