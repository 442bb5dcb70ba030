// The period/grade and province/city lists read from the program folder's config files, and
// their lookups.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "client/core/app_paths.h"
#include "client/core/reference_lists.h"
#include "tests/client/core/testutil/jobs.h"

namespace {

using jobs_test::Scratch;

class ReferenceListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(app_ / "config");
    AppPaths::SetAppDirectoryForTest(app_.path().c_str());
  }
  void TearDown() override { AppPaths::SetAppDirectoryForTest(""); }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(app_ / ("config/" + name), std::ios::binary) << text;
  }
  Scratch app_;
  ReferenceLists lists_;
};

TEST_F(ReferenceListsTest, PeriodsAndGradesTranslateBothWays) {
  Write("grade_period_id.json",
        R"([{"id":1,"name":"初中","grade":[{"id":7,"name":"初一"},{"id":8,"name":"初二"}]},
            {"id":2,"name":"高中","grade":[{"id":10,"name":"高一"},{"id":11,"name":"高二"}]}])");
  ASSERT_TRUE(lists_.GetPeriodInfo());
  ASSERT_EQ(lists_.GetPeriodList().size(), 2u);

  int periodId = -1, gradeId = -1;
  EXPECT_TRUE(lists_.FindPeriodGradeIds("高中", "高二", periodId, gradeId));
  EXPECT_EQ(periodId, 2);
  EXPECT_EQ(gradeId, 11);
  // A known period with an unknown grade writes the period only.
  periodId = gradeId = -1;
  EXPECT_FALSE(lists_.FindPeriodGradeIds("初中", "高一", periodId, gradeId));
  EXPECT_EQ(periodId, 1);
  EXPECT_EQ(gradeId, -1);
  periodId = -1;
  EXPECT_FALSE(lists_.FindPeriodGradeIds("小学", "初一", periodId, gradeId));
  EXPECT_EQ(periodId, -1);

  CString periodName = "x", gradeName = "y";
  EXPECT_TRUE(lists_.FindNameById(1, 8, periodName, gradeName));
  EXPECT_EQ(periodName, CString("初中"));
  EXPECT_EQ(gradeName, CString("初二"));
  periodName = gradeName = "x";
  EXPECT_FALSE(lists_.FindNameById(3, 8, periodName, gradeName));
  EXPECT_EQ(periodName, CString("x"));
}

TEST_F(ReferenceListsTest, BrokenPeriodFileKeepsThePeriodsBeforeTheFault) {
  struct Case {
    const char* text;
    size_t kept;
  } cases[] = {
      // A grade without "name" in the second period: the first stays, the second is dropped.
      {R"([{"id":1,"name":"初中","grade":[{"id":7,"name":"初一"}]},
           {"id":2,"name":"高中","grade":[{"id":10,"name":"高一"},{"id":11}]}])", 1},
      // A period without "grade" ends the reading.
      {R"([{"id":1,"name":"初中","grade":[]},{"id":2,"name":"高中"},{"id":3,"name":"x","grade":[]}])", 1},
      {"not json", 0},
  };
  for (const auto& c : cases) {
    lists_.ClearReferenceLists();
    Write("grade_period_id.json", c.text);
    EXPECT_FALSE(lists_.GetPeriodInfo()) << c.text;
    EXPECT_EQ(lists_.GetPeriodList().size(), c.kept) << c.text;
  }
  std::filesystem::remove(app_ / "config/grade_period_id.json");
  EXPECT_FALSE(lists_.GetPeriodInfo());
}

TEST_F(ReferenceListsTest, LaterPeriodOfTheSameNameOverridesTheIds) {
  Write("grade_period_id.json",
        R"([{"id":1,"name":"初中","grade":[{"id":7,"name":"初一"}]},
            {"id":5,"name":"初中","grade":[{"id":70,"name":"初一"}]}])");
  ASSERT_TRUE(lists_.GetPeriodInfo());
  int periodId = 0, gradeId = 0;
  EXPECT_TRUE(lists_.FindPeriodGradeIds("初中", "初一", periodId, gradeId));
  EXPECT_EQ(periodId, 5);
  EXPECT_EQ(gradeId, 70);
}

TEST_F(ReferenceListsTest, ProvincesTakeTheirCitiesUntilAMunicipalityOrCountyEntry) {
  Write("province_city_id.json",
        R"({"北京市":"11","东城区":"1101","河北省":"13","石家庄市":"1301","唐山市":"1302",
            "重庆市":"50","万州区":"5001","涪陵区":"5002"})");
  Write("province_city_name.json",
        R"({"北京市":["市辖区","东城区"],
            "河北省":["石家庄市","唐山市","邯郸市"],
            "重庆市":["万州区","涪陵区","县","城口县"]})");
  ASSERT_TRUE(lists_.GetAreaInfo());
  auto areas = lists_.GetAreaList();
  ASSERT_EQ(areas.size(), 3u);

  ASSERT_EQ(areas[0].cities.size(), 1u);
  EXPECT_EQ(areas[0].cities[0].name, CString("北京市"));
  EXPECT_EQ(areas[0].cities[0].id, CString("11"));

  ASSERT_EQ(areas[1].cities.size(), 3u);
  EXPECT_EQ(areas[1].cities[2].name, CString("邯郸市"));
  EXPECT_EQ(areas[1].cities[2].id, CString(""));

  ASSERT_EQ(areas[2].cities.size(), 3u);
  EXPECT_EQ(areas[2].cities[1].name, CString("涪陵区"));
  EXPECT_EQ(areas[2].cities[2].name, CString("重庆市"));
  EXPECT_EQ(areas[2].cities[2].id, CString("50"));

  CString province, city;
  EXPECT_TRUE(lists_.FindAreaNames(13, 1302, province, city));
  EXPECT_EQ(province, CString("河北省"));
  EXPECT_EQ(city, CString("唐山市"));
  // A city without an id reads as 0.
  city = "";
  EXPECT_TRUE(lists_.FindAreaNames(13, 0, province, city));
  EXPECT_EQ(city, CString("邯郸市"));
  province = city = "";
  EXPECT_FALSE(lists_.FindAreaNames(99, 1302, province, city));
  EXPECT_EQ(province, CString(""));
}

TEST_F(ReferenceListsTest, AreaReadingFailsWithoutBothFilesAndClearsTheList) {
  Write("province_city_id.json", R"({"河北省":"13"})");
  Write("province_city_name.json", R"({"河北省":["石家庄市"]})");
  ASSERT_TRUE(lists_.GetAreaInfo());
  ASSERT_EQ(lists_.GetAreaList().size(), 1u);

  Write("province_city_name.json", "{broken");
  EXPECT_FALSE(lists_.GetAreaInfo());
  EXPECT_TRUE(lists_.GetAreaList().empty());

  Write("province_city_name.json", R"({"河北省":["石家庄市"]})");
  std::filesystem::remove(app_ / "config/province_city_id.json");
  EXPECT_FALSE(lists_.GetAreaInfo());
}

TEST(ExamKindTest, SeniorGradesPrepareForTheCollegeExam) {
  struct Case {
    const char* grade;
    const char* kind;
  } cases[] = {{"高一", "高考"}, {"高二", "高考"}, {"高三", "高考"}, {"初三", "中考"}, {"", "中考"}, {"高四", "中考"}};
  for (const auto& c : cases) EXPECT_EQ(ReferenceLists::GetExamKindByGrade(c.grade), CString(c.kind)) << c.grade;
}

TEST(ShippedListsTest, ShippedFilesReadCompletely) {
  AppPaths::SetAppDirectoryForTest(VEK_SOURCE_DIR "/data");
  ReferenceLists lists;
  EXPECT_TRUE(lists.GetPeriodInfo());
  EXPECT_TRUE(lists.GetAreaInfo());
  int periodId = 0, gradeId = 0;
  EXPECT_TRUE(lists.FindPeriodGradeIds("高中", "高二", periodId, gradeId));
  CString province, city;
  EXPECT_TRUE(lists.FindAreaNames(11, 11, province, city));
  EXPECT_EQ(city, CString("北京市"));
  AppPaths::SetAppDirectoryForTest("");
}

}  // namespace
