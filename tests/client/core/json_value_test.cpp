// JSON value conversions as the client's readers take them.
#include "client/core/json_value.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

namespace {

TEST(JsonValueTest, NumbersStringsAndOtherTypes) {
  cJSON* root = cJSON_Parse(R"({"n":3.7,"r":4.999995,"s":"12.5x","b":true,"big":1e300})");
  ASSERT_NE(root, nullptr);
  const cJSON* n = cJSON_GetObjectItem(root, "n");
  const cJSON* r = cJSON_GetObjectItem(root, "r");
  const cJSON* s = cJSON_GetObjectItem(root, "s");
  const cJSON* b = cJSON_GetObjectItem(root, "b");
  EXPECT_EQ(jsonvalue::ToString(n), "3");
  EXPECT_EQ(jsonvalue::ToString(s), "12.5x");
  EXPECT_EQ(jsonvalue::ToString(b), "");
  EXPECT_EQ(jsonvalue::ToString(nullptr), "");
  EXPECT_EQ(jsonvalue::ToInt64(r), 5);
  EXPECT_EQ(jsonvalue::ToInt64(s), 12);
  EXPECT_EQ(jsonvalue::ToInt64(cJSON_GetObjectItem(root, "big")), 0);  // no 64-bit form
  EXPECT_EQ(jsonvalue::ToInt(s), 12);
  EXPECT_DOUBLE_EQ(jsonvalue::ToDouble(s), 12.5);
  EXPECT_EQ(jsonvalue::ToInt(b), 0);
  EXPECT_DOUBLE_EQ(jsonvalue::ToDouble(nullptr), 0);
  cJSON_Delete(root);
}

}  // namespace
