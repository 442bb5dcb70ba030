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

// Seconds truncate where ToInt64 rounds up a hair; a member is looked up only in an object.
TEST(JsonValueTest, SecondsAndMembers) {
  cJSON* root = cJSON_Parse(R"({"r":4.999995,"s":"7.9","big":1e300,"neg":-2.5,"list":[1]})");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(jsonvalue::ToSeconds(jsonvalue::Member(root, "r")), 4);
  EXPECT_EQ(jsonvalue::ToSeconds(jsonvalue::Member(root, "s")), 7);
  EXPECT_EQ(jsonvalue::ToSeconds(jsonvalue::Member(root, "neg")), -2);
  EXPECT_EQ(jsonvalue::ToSeconds(jsonvalue::Member(root, "big")), 0);  // no 64-bit form
  EXPECT_EQ(jsonvalue::ToSeconds(jsonvalue::Member(root, "missing")), 0);
  EXPECT_EQ(jsonvalue::Member(root, "R"), nullptr);  // case-sensitive
  EXPECT_EQ(jsonvalue::Member(jsonvalue::Member(root, "list"), "0"), nullptr);  // an array is no object
  EXPECT_EQ(jsonvalue::Member(nullptr, "r"), nullptr);
  cJSON_Delete(root);
}

}  // namespace
