/*
 * Asks make_foundry for a foundry by name and id, lets it build one resource by id and one by
 * name, and checks the concrete type of both. Pairs that must give no foundry are tried last.
 */
#include "engine/res/models/foundries.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/res/models/cart_res.h"
#include "engine/res/models/dbn_res.h"
#include "engine/res/models/ivect_data_res.h"
#include "engine/res/models/pw_res.h"
#include "engine/res/models/split_linear_res.h"
#include "engine/res/models/svm_res.h"

namespace {

// False means no foundry or a wrong type. The casts run before the deletes because dynamic_cast
// needs live objects, and the caller owns both.
template <class T>
bool makes(const char* name, int id) {
  std::unique_ptr<sres::aux::res_foundry> f(sres::models::make_foundry(name, id));
  if (!f) return false;
  sres::SRes_Resource* by_id = nullptr;
  sres::SRes_Resource* by_name = nullptr;
  EXPECT_EQ(f->create_from_id(id, &by_id), 0);
  EXPECT_EQ(f->create_from_name(name, &by_name), 0);
  const bool ok = dynamic_cast<T*>(by_id) && dynamic_cast<T*>(by_name);
  delete by_id;
  delete by_name;
  return ok;
}

TEST(ModelFoundries, RowsMakeTheirTypes) {
  EXPECT_TRUE(makes<sres::pw_res>("pw_res", 26));
  EXPECT_TRUE(makes<sres::split_linear_res>("split_linear", 12));
  EXPECT_TRUE(makes<sres::svm_res>("svm_res", 10));
  EXPECT_TRUE(makes<sres::cart_res>("cart_res", 28));
  EXPECT_TRUE(makes<sres::ivect_data_res>("ivect_data_res", 29));
  EXPECT_TRUE(makes<sres::dbn_res>("dbn_res", 27));
  EXPECT_TRUE(makes<sres::online_seqnet_res>("online_seqnet_res", 31));
  EXPECT_TRUE(makes<sres::seqnet_res_gpu>("seqnet_res_gpu", 32));
  // Name and id must both fit: id 12 with another name, or id 26 with a null name, yields null.
  EXPECT_EQ(sres::models::make_foundry("dict_res", 4), nullptr);
  EXPECT_EQ(sres::models::make_foundry("split_linear_res", 12), nullptr);  // registered as "split_linear"
  EXPECT_EQ(sres::models::make_foundry(nullptr, 26), nullptr);
}

}  // namespace
