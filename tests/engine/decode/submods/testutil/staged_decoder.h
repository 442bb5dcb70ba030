#pragma once
// Tests only: the decoder resources of the staged package "en" in a test's fake package, as the
// engine's loader gives them (the dictionary, lexicon tree and general models that
// tools/decdictstage wrote, over the staged libTrellisres.so and the package's model), real
// decoder resources for those the paper compiler and the Trellis recognition make at run time,
// and the decoder libraries in the bin folder of an engine home (the srconf home of the test).
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/res/acoustic/hmm_res_i.h"
#include "engine/res/decdict/decdictres_lib.h"
#include "engine/res/decdict/trvd_dict_res.h"
#include "engine/res/decdict/trvd_lexnet_res.h"
#include "engine/res/decdict/trvd_lm_res.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace trc_test {

// The process's binding of the staged libTrellisres.so.
inline sres::decdictres_lib* staged_lib() {
  static sres::decdictres_lib l(VEK_ENGINE_HOME "/bin/libTrellisres.so");
  return &l;
}

struct staged_decoder {
  sres::trvd_dict_res dict{staged_lib()};
  sres::trvd_lexnet_res lexnet{staged_lib()};
  sres::trvd_lm_res forward{staged_lib()}, backward{staged_lib()};
  fake_res::pack* pack = nullptr;
  sres::hmm_res_i* hmm = nullptr;
  int rc = -1;

  // hmm: the package's model "hmm_main" (the dictionary and tree were built over it); home: the
  // engine home whose bin folder gets the decoder libraries (made when missing).
  staged_decoder(fake_res::pack* p, sres::SRes_Resource* model, const std::string& home)
      : pack(p), hmm(dynamic_cast<sres::hmm_res_i*>(model)) {
    namespace fs = std::filesystem;
    const fs::path en = fs::path(VEK_ENGINE_HOME) / "data" / "en";
    rc = dict.LoadFromBinaryFile((en / "trvd_dict.bin").c_str(), true);
    if (rc == 0) rc = lexnet.LoadFromBinaryFile((en / "trvd_lexnet.bin").c_str(), true);
    if (rc == 0) rc = forward.LoadFromBinaryFile((en / "trvd_lm_forward.bin").c_str(), true);
    if (rc == 0) rc = backward.LoadFromBinaryFile((en / "trvd_lm_backward.bin").c_str(), true);
    dict.set_hmm_res(hmm);
    lexnet.set_dict_res(&dict);
    forward.set_dict_res(&dict);
    backward.set_dict_res(&dict);
    if (!pack) {
      rc = -1;
      return;
    }
    const std::pair<const char*, sres::SRes_Resource*> named[] = {
        {"trvd_dict", &dict}, {"trvd_lexnet", &lexnet}, {"trvd_lm_forward", &forward}, {"trvd_lm_backward", &backward}};
    for (const auto& [name, res] : named) {
      res->set_name(name);
      res->set_package(pack);
      pack->resources[name] = res;
    }
    if (model) model->set_package(pack);
    pack->make_typed = [](const char*, int type) -> std::unique_ptr<sres::SRes_Resource> {
      if (type == 22) return std::make_unique<sres::trvd_dict_res>(staged_lib());
      if (type == 23) return std::make_unique<sres::trvd_lexnet_res>(staged_lib());
      if (type == sres::k_trvd_lm_type) return std::make_unique<sres::trvd_lm_res>(staged_lib());
      return nullptr;
    };
    const fs::path bin = fs::path(home) / "bin";
    std::error_code ec;
    fs::create_directories(bin, ec);
    for (const char* lib : {"libTrellis.so", "libTrellis_sse2.so"})
      if (!fs::exists(bin / lib)) fs::create_symlink(fs::path(VEK_ENGINE_HOME) / "bin" / lib, bin / lib, ec);
  }
  ~staged_decoder() {
    if (!pack) return;
    for (const char* n : {"trvd_dict", "trvd_lexnet", "trvd_lm_forward", "trvd_lm_backward"}) pack->resources.erase(n);
    pack->held.clear();
    pack->make_typed = nullptr;
  }
  staged_decoder(const staged_decoder&) = delete;
  staged_decoder& operator=(const staged_decoder&) = delete;
};

}  // namespace trc_test
