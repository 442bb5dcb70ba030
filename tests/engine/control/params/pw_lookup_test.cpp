// Lookup of a piecewise-linear mapping resource through the resource package manager: the kind
// is decided by the resource's type id, so a resource of another type under the name is refused.
#include <gtest/gtest.h>

#include "engine/control/params/cfg_mngr.h"
#include "engine/framework/getters.h"
#include "engine/res/models/pw_res.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace {

TEST(FindPwRes, ByPackageNameAndTypeId) {
  sres::pw_res mapping, other;
  mapping.set_name("score_map");
  mapping.set_type(26);
  other.set_name("not_a_map");
  other.set_type(27);
  fake_res::pack pack("en");
  pack.resources["score_map"] = &mapping;
  pack.resources["not_a_map"] = &other;
  fake_res::pack_mngr mngr(&pack);

  void** holder = pexa::get_res_pack_mngr();
  *holder = static_cast<sres::SRes_Pack_Mngr*>(&mngr);
  EXPECT_EQ(pexa::find_pw_res("en", "score_map"), static_cast<sres::pw_res_i*>(&mapping));
  EXPECT_EQ(pexa::find_pw_res("en", "not_a_map"), nullptr);
  EXPECT_EQ(pexa::find_pw_res("en", "missing"), nullptr);
  EXPECT_EQ(pexa::find_pw_res("cn", "score_map"), nullptr);
  EXPECT_EQ(pexa::find_pw_res(nullptr, "score_map"), nullptr);
  *holder = nullptr;
  EXPECT_EQ(pexa::find_pw_res("en", "score_map"), nullptr);  // no manager in the ring
}

}  // namespace
