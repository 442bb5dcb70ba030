#pragma once
// Tests only: what the instance tests share. The module ring (the test procedure-manager module and
// the in-process evaluation data manager) with the process's compute scheduler of one worker, a
// parameter store and a configuration holder over fixture units written into `dir`, a module logger
// into a file, and an enciphered paper.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/engine/control/inst/testutil/eval_data.h"
#include "engine/control/named/named_data.h"
#include "tests/engine/control/params/testutil/path_tree.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/cipher.h"
#include "engine/framework/getters.h"
#include "engine/framework/log.h"
#include "engine/framework/log_impl.h"
#include "tools/engine_encipher/encipher.h"

namespace inst_test {

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The module logger writes into a file of dir, at the given level, until release().
struct file_log {
  file_log(const std::filesystem::path& dir, int level) : path(dir / "inst.log") {
    std::ofstream(dir / "logger.cfg") << "[logger]\nfile = " << path.string() << "\nlevel = " << level
                                      << "\nflush = 1\n";
    Log_Cfg_T base(path.c_str(), "Logging");
    EXPECT_EQ(log_cfg_read_section(&base, (dir / "logger.cfg").c_str(), "logger"), 0);
  }
  std::string release() {
    log_release();
    return read_file(path);
  }
  std::filesystem::path path;
};

// The paper text enciphered as an instance takes it.
inline std::string paper(const std::string& text = "<paper>read aloud</paper>") {
  unsigned char key[16];
  EXPECT_TRUE(decrypt_integrality::prepare_key(decrypt_integrality::k_key_paper, key));
  std::string out;
  EXPECT_TRUE(encipher_text(text, key, decrypt_integrality::k_trailer_length, &out));
  return out;
}

using pass_count_fn = int (*)();
using pass_at_fn = int (*)(int, int*, int*, int*);

// The module ring for the whole suite; per test, units written into dir / "lib" and a store and
// holder over them installed as the process's (open_store) and taken away again (close_store).
class ring_fixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scom::main_module();
    data_module();
    pcd_lib = new sp::lib_loader;
    ASSERT_TRUE(load_module_dll(pcd_lib, FAKE_PCD_MNGR_PATH)) << pcd_lib->last_error();
    ASSERT_EQ(pexa::inst_scheduler::instance().init(1), 0);
  }
  static void TearDownTestSuite() {
    pexa::inst_scheduler::instance().fini();
    delete pcd_lib;
    pcd_lib = nullptr;
  }

  void unit(const std::string& name, const std::string& text) {
    std::ofstream(dir / "lib" / (name + ".cfu"), std::ios::binary) << text;
  }
  void open_store() {
    ASSERT_EQ(holder.open(dir.c_str(), false, "lib", false), 0);
    ASSERT_EQ(store.init_with(&tree), 0);
    ASSERT_EQ(store.parse_cfg_forest(&holder), 0);
    *pexa::get_cfg_mngr() = static_cast<orvo_cfg_mngr*>(&store);
    *pexa::get_cfg_holder() = static_cast<cfg_holder*>(&holder);
  }
  void close_store() {
    *pexa::get_cfg_mngr() = nullptr;
    *pexa::get_cfg_holder() = nullptr;
    store.fini();
  }

  template <class F>
  static F proc(const char* name) {
    auto f = reinterpret_cast<F>(pcd_lib->get_proc(name));
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  // The passes the test procedure manager saw.
  struct pass {
    int procedure, left_time, is_final;
  };
  static std::vector<pass> passes() {
    std::vector<pass> out;
    const int n = proc<pass_count_fn>("fake_pcd_pass_count")();
    for (int i = 0; i < n; ++i) {
      pass p{};
      proc<pass_at_fn>("fake_pcd_pass_at")(i, &p.procedure, &p.left_time, &p.is_final);
      out.push_back(p);
    }
    return out;
  }

  static inline sp::lib_loader* pcd_lib = nullptr;
  std::filesystem::path dir;
  cfg_holder_ini holder;
  params_test::dom_path_tree tree;
  orvo_cfg_mngr_imp store;
};

}  // namespace inst_test
