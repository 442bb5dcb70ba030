// The i-vector of a recording from end to end, over the staged models of tools/ivtrain:
//  - in this program: the speech module with the shipped read sentence's chain over an espeak-ng
//    fixture publishes NODE_IVECTOR_FTR (ATTR_IVECTOR_DIMSIZE 48, and with texts asked for the
//    text "ivector_ftr") equal to the extractor run directly on tools/featdump's frames inside
//    the speech bounds;
//  - through the engine interface: the result type "ivector_ftr" of a read sentence whose
//    category asks for texts gives the same values;
//  - through the staged EvalHost: a "domark" of a read sentence over the shipped chain, answered
//    without error and without a line of the i-vector sub-module.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/api/testutil/category_override.h"
#include "tests/engine/api/testutil/pexapi_home.h"
#include "tests/engine/framework/testutil/test_log.h"
#include "engine/control/inst/pexainst_i.h"
#include "tests/engine/control/module/submodule/testutil/item_world.h"
#include "engine/control/named/named_data.h"
#include "engine/framework/getters.h"
#include "engine/framework/srconf.h"
#include "engine/res/models/ivect_data_res.h"
#include "tests/engine/speech/frontend/testutil/signals.h"
#include "engine/speech/ivector/ivector.h"
#include "tests/engine/speech/module/testutil/speech_world.h"
#include "tests/engine/speech/module/testutil/staged_vad.h"
#include "tests/evalhost/testutil/mark_session.h"
#include "tests/evalhost/testutil/peer.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "platform/win/process.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"
#include "tools/featdump/featdump.h"

namespace {

namespace fs = std::filesystem;

// The speech module's chain of the shipped read sentence category.
std::string shipped_chain() {
  std::istringstream in(submod_test::shipped_cfg_text("category/read_sentence.cfu"));
  std::string line;
  bool in_section = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') in_section = line == "[module\\speechproc\\sub_module]";
    if (in_section && line.rfind("value = ", 0) == 0) return line.substr(8);
  }
  return "";
}

struct staged_ivect_models {
  sres::hmm_res ubm;
  sres::ivect_data_res mat;
  explicit staged_ivect_models(speech_test::staged_vad& vad) {
    sres::sr_res_cfg c;
    c.set_file(VEK_ENGINE_HOME "/data/en/ivect_ubm.bin");
    c.set_mode(sres::res_mode_binary);
    EXPECT_EQ(ubm.load(&c), 0);
    ubm.set_name("ivect_ubm");
    ubm.set_type(1);
    EXPECT_EQ(mat.LoadFromBinaryFile(VEK_ENGINE_HOME "/data/en/ivect_mat.bin", true), 0);
    mat.set_name("ivect_mat");
    mat.set_type(29);
    vad.pack.resources["ivect_ubm"] = &ubm;
    vad.pack.resources["ivect_mat"] = &mat;
  }
};

// The shipped chain in this program over the fixture: the published i-vector (checked against the
// extractor run directly) and its text.
struct published_ivector {
  std::vector<float> values;
  std::string text;
};

void run_in_process(published_ivector* result) {
  const std::string chain = shipped_chain();
  ASSERT_NE(chain.find("model_vad|ivect_extract"), std::string::npos) << chain;
  pexapi_test::test_log log;
  speech_test::staged_vad vad;
  staged_ivect_models models(vad);
  cfg::srconf conf;
  conf.set_home(VEK_ENGINE_HOME);
  *pexa::get_srconf() = static_cast<cfg::srconf_i*>(&conf);
  speech_test::world w;
  w.set_common("sub_module", "value", chain);
  // The text is written only when a category asks for texts (the shipped read sentence does not).
  w.set_common("flow_msg", "is_output_str", "true");
  auto m = w.make_module();
  ASSERT_EQ(m->init(), 0) << log.text();
  const std::vector<std::int16_t> samples =
      speech_test::read_wav(speech_test::fixture_path("en-us_hello_r150_padded.wav"));
  ASSERT_FALSE(samples.empty());
  w.put_item_samples(samples.data(), samples.size());
  ASSERT_EQ(m->ready(), 0);
  ASSERT_EQ(m->first_run(0), 0) << log.text();
  ASSERT_EQ(m->run(0), 0) << log.text();
  ASSERT_EQ(m->final_run(1), 0) << log.text();

  eva_data_mgr_i* dm = &w.tree;
  DOMElement* item = dm->current_item();
  DOMElement* node = dm->find_by_path("NODE_IVECTOR_FTR", item);
  ASSERT_NE(node, nullptr) << log.text();
  std::int32_t dim = 0;
  ASSERT_EQ(get_ref_attr(dm, node, "ATTR_IVECTOR_DIMSIZE", &dim, nullptr), 0);
  EXPECT_EQ(dim, 48);
  float* published = nullptr;
  ASSERT_EQ(get_slot_data(dm, node, &published), 0);
  ASSERT_NE(published, nullptr);
  vad_ns::vad_endpoint* bounds = nullptr;
  get_slot_data(dm, dm->find_by_path("NODE_WORKED_VAD_BOUND", item), &bounds);
  ASSERT_NE(bounds, nullptr);
  ASSERT_FALSE(bounds->segments.empty());

  // tools/featdump's frames of the same recording, those inside the bounds padded to 40 values.
  cfghelper_speechproc cfg;
  ASSERT_EQ(cfg.load_cfg_vars(nullptr, w.section, w.common), 0);
  std::vector<float> frames;
  std::string error;
  ASSERT_TRUE(featdump::worked_frames(cfg.mfcc, samples, &frames, &error)) << error;
  const int n = static_cast<int>(frames.size() / 39);
  std::vector<float> rows;
  for (const auto& [b, e] : bounds->segments)
    for (int t = b; t < e && t < n; ++t) {
      rows.insert(rows.end(), frames.begin() + t * 39, frames.begin() + (t + 1) * 39);
      rows.push_back(0.0f);
    }
  ASSERT_GT(rows.size(), 40u * 50);
  ivect_ns::ivector direct;
  ASSERT_EQ(direct.loadRes(&models.ubm, &models.mat), 0);
  std::vector<float> want(48);
  ASSERT_EQ(direct.extract(rows.data(), 40, static_cast<int>(rows.size() / 40), want.data()), 0);
  double norm = 0.0;
  for (int i = 0; i < 48; ++i) {
    EXPECT_NEAR(published[i], want[i], 1e-5) << i;
    norm += static_cast<double>(want[i]) * want[i];
  }
  EXPECT_GT(norm, 0.0);
  // The text the instance's "ivector_ftr" result reads: 48 values.
  std::string text;
  ASSERT_EQ(get_private_attr_text("ivector_ftr", node, &text), 0);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), 47);
  result->values.assign(published, published + 48);
  result->text = text;

  EXPECT_EQ(m->clear(), 0);
  EXPECT_EQ(m->fini(), 0);
  *pexa::get_srconf() = nullptr;
}

TEST(IvectRoad, TheShippedChainPublishesTheExtractorsIvector) {
  published_ivector r;
  run_in_process(&r);
  EXPECT_EQ(r.values.size(), 48u);
}

// Through the engine interface in an engine home whose read sentence asks for texts and allows the
// result type "ivector_ftr" (the shipped one does neither): that result gives the same 48 values
// as the chain in this program.
void ivector_result_through_the_interface(const published_ivector& want) {
  pexapi_test::engine_home home;
  pexapi_test::override_category(home.root, "read_sentence",
                                 "[module\\common\\flow_msg]\nac_ftr_name = NODE_WORKED_MFCC\nrec_paper_name = rec_paper\n"
                                 "user_model_name = user_model\nresplit_rec_paper_name = resplit_rec_paper\n"
                                 "is_output_str = true\n"
                                 "[param\\result_type]\nvalue_type = string\n"
                                 "value = score|rec_paper|rec_binary|inner_data|ivector_ftr\n");
  pexapi_test::pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  HPXEINST h = 0;
  ASSERT_EQ(pxe.pxeCreateInstance(&h, nullptr, nullptr), 0);
  auto set = [&](const char* name, const char* value) {
    return pxe.pxeSetParam(h, name, value, static_cast<int>(std::strlen(value)));
  };
  ASSERT_EQ(set("category", "read_sentence"), 0);
  const std::string paper = paper_fixture::make_paper(paper_fixture::read_aloud_text("Hello, how are you today?"));
  const std::string wav =
      testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/tools/speechfix/fixtures/en-us_hello_r150_padded.wav");
  ASSERT_FALSE(wav.empty());
  ASSERT_EQ(pxe.pxeInputBegin(h, paper.data(), static_cast<int>(paper.size()), nullptr, nullptr), 0) << home.all_logs();
  ASSERT_EQ(pxe.pxeInputAppend(h, wav.data(), static_cast<int>(wav.size())), 0);
  ASSERT_EQ(pxe.pxeInputFinish(h, nullptr), 0);
  int status = 0;
  for (int i = 0; i < 1200 && status != pexa::status_final_evaluated; ++i) {
    ASSERT_EQ(pxe.pxeGetStatus(h, &status), 0);
    if (status != pexa::status_final_evaluated) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(status, pexa::status_final_evaluated) << home.all_logs();
  ASSERT_EQ(set("result_type", "ivector_ftr"), 0);
  int size = 0;
  ASSERT_EQ(pxe.pxeGetResultBinSize(h, &size), 0);
  ASSERT_GT(size, 0) << home.all_logs();
  std::vector<char> text(static_cast<std::size_t>(size) + 1, '\0');
  ASSERT_EQ(pxe.pxeGetResultBin(h, text.data(), size + 1, 0), 0);
  std::istringstream values(text.data());
  std::vector<float> got;
  for (float v = 0; values >> v;) got.push_back(v);
  ASSERT_EQ(got.size(), 48u) << text.data();
  for (int i = 0; i < 48; ++i) EXPECT_NEAR(got[i], want.values[i], 1e-6) << i;
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

TEST(IvectRoad, TheInstanceAnswersTheIvectorResult) {
  published_ivector want;
  run_in_process(&want);
  ASSERT_EQ(want.values.size(), 48u);
  PEXAPI_ISOLATED(ivector_result_through_the_interface(want));
}

TEST(IvectRoad, TheStagedHostMarksWithTheShippedChain) {
  evalhost_test::staged_host staged;
  const fs::path home = staged.home.root;
  ASSERT_TRUE(fs::exists(home / "data/en/ivect_ubm.bin"));
  ASSERT_TRUE(fs::exists(home / "data/en/ivect_mat.bin"));
  const std::string wav =
      testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/tools/speechfix/fixtures/en-us_hello_r150_padded.wav");
  const std::vector<evalhost_test::Received> results =
      evalhost_test::mark_session(staged, "VekIvectClient", {{"Hello, how are you today?", wav}});
  ASSERT_EQ(results.size(), 1u) << staged.home.all_logs();
  EXPECT_EQ(results[0].c("msgcode"), "0") << results[0].text << staged.home.all_logs();
  const std::string logs = staged.home.all_logs();
  EXPECT_EQ(logs.find("ivect_extract execute failed"), std::string::npos) << logs;
  EXPECT_EQ(logs.find("ivector::loadRes"), std::string::npos) << logs;
  EXPECT_EQ(logs.find("speechproc::ivect_extract::load_res Cannot find"), std::string::npos) << logs;
  // The resource manager made both models of the package.
  EXPECT_EQ(logs.find("ivect_ubm.bin] failed"), std::string::npos) << logs;
  EXPECT_EQ(logs.find("ivect_mat.bin] failed"), std::string::npos) << logs;
}

}  // namespace
