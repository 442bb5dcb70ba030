// The demo school's saved dubbings: a saved work is complete at its sentences' mean for the
// student who saved it, and the dubbing list then carries its score and time (the list showed
// every work undone, the result page no time).
#include "tools/fakeservice/demo_dubbing.h"

#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <memory>
#include <string>

namespace dubbing_test {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// The smart pointer frees the tree at the end of its scope. Text that is not JSON gives a null
// Json, which the helpers below accept because cJSON lookups on null return null.
Json ParseDub(const std::string& text) { return Json(cJSON_Parse(text.c_str()), &cJSON_Delete); }

// -1 stands for a member that is missing or not a number, so a check against 0, such as the
// completion of a refused save, cannot pass merely because the member is absent.
double DubNumber(const cJSON* object, const char* name) {
  const cJSON* v = cJSON_GetObjectItemCaseSensitive(object, name);
  return cJSON_IsNumber(v) ? v->valuedouble : -1;
}

// Null when the list has no such work; DubNumber then gives -1 instead of crashing.
const cJSON* DubWork(const cJSON* list, int index) {
  return cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(list, "dub"), index);
}

TEST(DemoDubbingTest, ASavedWorkIsListedDoneWithItsMeanAndTimeForItsStudentOnly) {
  fake::DemoDubbing dubbing;
  const std::string list = R"({"dub":[{"id":7301,"name":"A"},{"id":7302,"name":"B"}],"total_count":2})";
  EXPECT_EQ(dubbing.List("t1", list), list) << "nothing saved yet";

  // Both sentences belong to work 7302, so the mean is (70 + 90) / 2 = 80. The dub id is a string
  // here and a number in the list, so the listing has to match the two forms.
  const Json reply = ParseDub(dubbing.Sync(
      "t1", R"([{"dub_id":"7302","material_id":"m1","score":70},{"dub_id":"7302","material_id":"m2","score":90}])",
      1767225600));
  ASSERT_TRUE(cJSON_IsObject(reply.get()));
  EXPECT_EQ(DubNumber(reply.get(), "complete_rate"), 100);
  EXPECT_EQ(DubNumber(reply.get(), "avg_point"), 80);
  EXPECT_EQ(DubNumber(reply.get(), "score"), 80);
  const cJSON* time = cJSON_GetObjectItemCaseSensitive(reply.get(), "update_time");
  ASSERT_TRUE(cJSON_IsString(time));
  EXPECT_EQ(std::string(time->valuestring).size(), 19u) << time->valuestring;

  const Json mine = ParseDub(dubbing.List("t1", list));
  EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(DubWork(mine.get(), 0), "score"), nullptr) << "the other work stays undone";
  const cJSON* score = cJSON_GetObjectItemCaseSensitive(DubWork(mine.get(), 1), "score");
  ASSERT_TRUE(cJSON_IsObject(score));
  EXPECT_EQ(DubNumber(score, "complete_rate"), 100);
  EXPECT_EQ(DubNumber(score, "avg_point"), 80);
  const cJSON* listed = cJSON_GetObjectItemCaseSensitive(score, "update_time");
  ASSERT_TRUE(cJSON_IsString(listed));
  EXPECT_STREQ(listed->valuestring, time->valuestring);
  EXPECT_EQ(DubNumber(mine.get(), "total_count"), 2);
  EXPECT_EQ(dubbing.List("t2", list), list) << "another student's list";
}

TEST(DemoDubbingTest, AMalformedSaveKeepsNothingAndAMalformedListComesBackAsItWas) {
  fake::DemoDubbing dubbing;
  const std::string list = R"({"dub":[{"id":7301}]})";
  // One object takes the malformed details in turn and the list is compared after each, so a
  // detail that left anything behind would show at once.
  for (const char* detail : {"", "not json", "{}", "[1,2]", R"([{"material_id":"m","score":5}])",
                             R"([{"dub_id":"7301","score":"high"}])"}) {
    SCOPED_TRACE(detail);
    const Json reply = ParseDub(dubbing.Sync("t1", detail, 1767225600));
    EXPECT_EQ(DubNumber(reply.get(), "complete_rate"), 0);
    EXPECT_EQ(dubbing.List("t1", list), list);
  }
  // A real save comes first: for a student with nothing saved, a body coming back unchanged would
  // prove nothing.
  dubbing.Sync("t1", R"([{"dub_id":7301,"score":60}])", 1767225600);
  for (const char* body : {"not json", "[]", R"({"dub":{}})"}) EXPECT_EQ(dubbing.List("t1", body), body);
  const Json listed = ParseDub(dubbing.List("t1", list));
  EXPECT_EQ(DubNumber(cJSON_GetObjectItemCaseSensitive(DubWork(listed.get(), 0), "score"), "avg_point"), 60)
      << "a numeric dub id names the work too";
}

}  // namespace dubbing_test
