// Road test: one run through the real libraries from end to end, as a program would drive them.
// The whole road of one recording as the engine interface drives it: a host program joins a
// data-manager module and the test procedure-manager module into its ring, loads libpexactl.so
// through its export shdll_get_mod from a private copy of the staged engine home, and drives the
// controller "pexactlr" and its evaluation instances.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/control/inst/pexainst_i.h"
#include "tests/engine/control/params/testutil/path_tree.h"
#include "engine/control/pexactl/pexactlr_i.h"
#include "engine/framework/cipher.h"
#include "engine/framework/module.h"
#include "tests/engine/framework/testutil/wav_fixture.h"
#include "tools/fake_data_mngr/fake_data_mngr.h"
#include "tools/engine_encipher/encipher.h"

namespace fs = std::filesystem;

namespace {

::testing::Environment* const g_xerces = ::testing::AddGlobalTestEnvironment(new params_test::xerces_env);

// Callbacks of the client: (event class, value) pairs of class 2.
std::mutex g_calls_lock;
std::vector<std::pair<int, int>> g_calls;
int on_event(std::uint32_t, int a, int b, void*, void*) {
  std::lock_guard<std::mutex> g(g_calls_lock);
  if (a == 2) g_calls.emplace_back(a, b);
  return 0;
}

std::string enciphered_paper(const std::string& text) {
  return encipher_for_engine(text, decrypt_integrality::k_key_paper, decrypt_integrality::k_trailer_length);
}

std::string one_second_wav() { return wav_fixture::pcm16_mono(); }

// A host's setup: the driver calls of the engine interface around one instance.
pexa::pexainst_i* begin_instance(pexa::pexactlr_i* ctl, HPXEINST* handle, void* user) {
  pexa::pexainst_i* inst = nullptr;
  EXPECT_EQ(ctl->create_instance(handle, &inst), 0);
  if (!inst) return nullptr;
  inst->set_callback(&on_event);
  inst->set_user_data(user);
  inst->set_handle(*handle);
  inst->set_api_flag(1);
  return inst;
}

int set(pexa::pexainst_i* inst, const char* name, const char* value) {
  return inst->set_param(name, value, static_cast<int>(std::strlen(value)));
}

TEST(Road, OneRecordingThroughTheControlModule) {
  char tmpl[] = "/tmp/vek-orvo-road-XXXXXX";
  const fs::path home = ::mkdtemp(tmpl);
  fs::create_directories(home / "bin");
  fs::create_directories(home / "log");
  fs::copy(fs::path(VEK_ENGINE_HOME) / "cfg", home / "cfg", fs::copy_options::recursive);
  fs::copy(fs::path(VEK_ENGINE_HOME) / "data", home / "data", fs::copy_options::recursive);
  ::setenv("ORVO_HOME", home.c_str(), 1);

  auto* data = new fake_dm::in_process_module(scom::main_module());
  auto* pcd = new sp::lib_loader;
  ASSERT_TRUE(load_module_dll(pcd, FAKE_PCD_MNGR_PATH)) << pcd->last_error();
  void* lib = ::dlopen(PEXACTL_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << ::dlerror();
  auto join = reinterpret_cast<scom::shdll_get_mod_fn>(::dlsym(lib, "shdll_get_mod"));
  ASSERT_NE(join, nullptr);
  ASSERT_NE(join(scom::main_module(), reinterpret_cast<HMODULE>(lib)), nullptr);
  auto* ctl = static_cast<pexa::pexactlr_i*>(scom::acquire_if_by_name("pexactlr", nullptr, scom::main_module(), nullptr));
  ASSERT_NE(ctl, nullptr);
  ASSERT_EQ(ctl->init(200), 0);

  using pass_at_fn = int (*)(int, int*, int*, int*);
  auto pass_count = reinterpret_cast<int (*)()>(pcd->get_proc("fake_pcd_pass_count"));
  auto pass_at = reinterpret_cast<pass_at_fn>(pcd->get_proc("fake_pcd_pass_at"));
  reinterpret_cast<void (*)()>(pcd->get_proc("fake_pcd_reset"))();

  // One recording: category, paper, a second of audio in three chunks, finish.
  HPXEINST h = 0;
  pexa::pexainst_i* inst = begin_instance(ctl, &h, nullptr);
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(h, 0x1001u);
  ASSERT_EQ(set(inst, "category", "read_sentence"), 0);
  const std::string paper = enciphered_paper("<paper>the cat sat on the mat</paper>");
  ASSERT_EQ(inst->check_exception(), 0);
  ASSERT_EQ(inst->input_begin(paper.data(), static_cast<int>(paper.size())), 0);
  EXPECT_EQ(ctl->inst_status(h), pexa::status_paper_given);
  const std::string wav = one_second_wav();
  const std::size_t cuts[] = {0, 10732, 21420, wav.size()};  // 10688 + header, 10688, 10624 bytes
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(inst->check_exception(), 0);
    ASSERT_EQ(inst->input_append(wav.data() + cuts[i], static_cast<int>(cuts[i + 1] - cuts[i])), 0) << i;
  }
  ASSERT_TRUE(inst->ready_to_finish());
  ASSERT_EQ(inst->input_finish(), 0);
  ASSERT_TRUE(inst->done_event().wait_for(20000));
  EXPECT_EQ(ctl->inst_status(h), pexa::status_final_evaluated);
  {
    std::lock_guard<std::mutex> g(g_calls_lock);
    EXPECT_EQ(g_calls, (std::vector<std::pair<int, int>>{{2, 2}}));
  }

  // The procedure ran once at the paper, then in rounds of the last chunk's 10 ms steps, and a
  // final pass.
  const int n = pass_count();
  ASSERT_GE(n, 3);
  int id = 0, ms = -1, fin = -1;
  pass_at(0, &id, &ms, &fin);
  EXPECT_EQ(ms, 0);
  EXPECT_EQ(fin, 0);
  for (int i = 1; i < n - 1; ++i) {
    pass_at(i, &id, &ms, &fin);
    EXPECT_EQ(fin, 0);
    EXPECT_TRUE(ms == 334 || ms == 332) << ms;
  }
  pass_at(n - 1, &id, &ms, &fin);
  EXPECT_EQ(fin, 1);

  // Results: the XML and the binary result of type "rec_binary".
  int size = 0;
  ASSERT_EQ(inst->get_result_xml_size(&size), 0);
  std::vector<char> xml(static_cast<std::size_t>(size) + 1);
  ASSERT_EQ(inst->get_result_xml(xml.data(), static_cast<int>(xml.size())), 0);
  EXPECT_NE(std::string(xml.data()).find("<read_sentence ATTR_FLOW_FLAG=\"true\""), std::string::npos) << xml.data();
  ASSERT_EQ(set(inst, "result_type", "rec_binary"), 0);
  ASSERT_EQ(inst->get_result_bin_size(&size), 0);
  std::vector<char> bin(static_cast<std::size_t>(size));
  ASSERT_EQ(inst->get_result_bin(bin.data(), size, 0), 0);

  // A snapshot rebuilt in a second instance.
  ASSERT_EQ(inst->get_serialize_size(&size), 0);
  std::vector<char> snap(static_cast<std::size_t>(size));
  ASSERT_EQ(inst->serialize(snap.data(), size), 0);
  HPXEINST h2 = 0;
  pexa::pexainst_i* second = begin_instance(ctl, &h2, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(h2, 0x101001u);
  ASSERT_EQ(set(second, "category", "read_sentence"), 0);
  ASSERT_EQ(set(second, "input_type", "rec_binary"), 0);
  ASSERT_EQ(second->unserialize(snap.data(), size), 0);
  EXPECT_EQ(ctl->inst_status(h2), pexa::status_final_evaluated);

  // The user model saved, loaded by the controller and bound to the second instance.
  const std::string model = (home / "speaker.irp").string();
  ASSERT_EQ(inst->save_usermodel(model.c_str(), "speaker"), 0);
  int mh = 0;
  ASSERT_EQ(ctl->load_usermodel(model.c_str(), &mh, "speaker", nullptr), 0);
  EXPECT_EQ(mh, 0x4000);
  EXPECT_EQ(second->bind_usermodel(mh, 0), 0);
  EXPECT_EQ(second->bind_usermodel(mh + 1, 0), 259);

  EXPECT_EQ(ctl->destroy_instance(h), 0);
  EXPECT_EQ(ctl->destroy_instance(h2), 0);
  EXPECT_EQ(ctl->destroy_instance(h2), 259);
  EXPECT_EQ(ctl->fini(), 0);
  EXPECT_EQ(data->objects().live.size(), 0u);  // every data manager and path tree went back

  delete data;
  delete pcd;
  ::unsetenv("ORVO_HOME");
  std::error_code ec;
  fs::remove_all(home, ec);
}

}  // namespace
