// The demo school's notice of new homework as the message page reads it: an unfinished
// homework's notice ("homework_unfinished") whose detail names the homework it opens (with no
// action the page had nothing to open and said 未知消息类型); and the home page's class ranking,
// which gives each classmate's point.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <algorithm>
#include <string>

#include "tools/demoschool/school.h"

namespace {

std::string Text(const cJSON* object, const char* name) {
  const cJSON* value = cJSON_GetObjectItemCaseSensitive(object, name);
  return cJSON_IsString(value) ? value->valuestring : "";
}

TEST(DemoNotice, TheNewHomeworkNoticeOpensTheHomeworkItNames) {
  const demoschool::School school = demoschool::DemoSchool();
  cJSON* notice = demoschool::NewHomeworkNotice(school, "2026-12-30 08:00:00");
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(Text(notice, "title"), "新作业");
  EXPECT_EQ(Text(notice, "create"), "2026-12-30 08:00:00");
  EXPECT_EQ(Text(notice, "action"), "homework_unfinished");
  EXPECT_NE(Text(notice, "text").find(school.homework.front().name), std::string::npos);
  // The detail is a JSON text, as the service sends it.
  cJSON* detail = cJSON_Parse(Text(notice, "detail").c_str());
  ASSERT_TRUE(cJSON_IsObject(detail)) << Text(notice, "detail");
  const std::string id = Text(detail, "homework_id");
  EXPECT_EQ(id, school.homework.front().id);
  EXPECT_TRUE(std::any_of(school.homework.begin(), school.homework.end(),
                          [&](const demoschool::Homework& h) { return h.id == id; }));
  cJSON_Delete(detail);
  cJSON_Delete(notice);
}

TEST(DemoHomePage, TheClassRankingGivesEachPointHighestFirst) {
  demoschool::School school = demoschool::DemoSchool();
  school.lastMockTest = {{"甲", 20}, {"乙", 31.5}, {"丙", 26}};
  school.lastMockTestTotal = 35;
  const std::string page = demoschool::ClassRankPage(school);
  const size_t first = page.find(">乙</span><span class=\"p\">31.5分<");
  const size_t second = page.find(">丙</span><span class=\"p\">26分<");
  const size_t third = page.find(">甲</span><span class=\"p\">20分<");
  ASSERT_NE(first, std::string::npos) << page;
  ASSERT_NE(second, std::string::npos) << page;
  ASSERT_NE(third, std::string::npos) << page;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_NE(page.find("满分<span id=\"total\">35</span>分"), std::string::npos);
  // The demo's own students are not ranked before a test of their own (the service ranks them
  // with it): a seeded point is no test they took.
  const std::string demo = demoschool::ClassRankPage(demoschool::DemoSchool());
  EXPECT_NE(demo.find(">王一凡<"), std::string::npos) << demo;
  for (const demoschool::Student& s : demoschool::DemoSchool().students) {
    EXPECT_EQ(demo.find(">" + s.name + "<"), std::string::npos) << s.name;
  }
}

}  // namespace
