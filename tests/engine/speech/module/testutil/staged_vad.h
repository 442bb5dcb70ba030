#pragma once
// Tests only: the staged "mvad_hmm" of package "en" (the build's trained VAD model), handed out
// by a test resource manager installed as the engine's package manager while the object lives.
#include <gtest/gtest.h>

#include "engine/framework/getters.h"
#include "engine/res/acoustic/hmm_res.h"
#include "engine/res/res_cfg.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace speech_test {

struct staged_vad {
  sres::hmm_res models;
  fake_res::pack pack{"en"};
  fake_res::pack_mngr mngr{&pack};
  staged_vad() {
    sres::sr_res_cfg c;
    c.set_file(VEK_ENGINE_HOME "/data/en/mvad_hmm.bin");
    c.set_mode(sres::res_mode_binary);
    EXPECT_EQ(models.load(&c), 0);
    models.set_name("mvad_hmm");
    models.set_type(1);
    pack.resources["mvad_hmm"] = &models;
    *pexa::get_res_pack_mngr() = static_cast<sres::SRes_Pack_Mngr*>(&mngr);
  }
  ~staged_vad() { *pexa::get_res_pack_mngr() = nullptr; }
  staged_vad(const staged_vad&) = delete;
  staged_vad& operator=(const staged_vad&) = delete;
};

}  // namespace speech_test
