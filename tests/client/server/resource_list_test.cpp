// The resource list from the service: the request, the rows' member conversions and defaults, the
// map and table rebuilt together (or left alone), the active item, and the lookups over the map:
// the default row, the grade sibling, the engine of a category and the resource of a paper.
#include <cjson/cJSON.h>

#include "client/core/vek_global.h"
#include "client/db/resource_util.h"
#include "client/db/set_column_table.h"
#include "client/db/study_column_lookup.h"
#include "client/db/resource_rows.h"
#include "client/server/resource_list.h"
#include "tests/client/server/testutil/net_fixture.h"

namespace {

using fake::ServiceReply;

class ResourceListTest : public NetFixture {
 protected:
  // The test's run's study context, handed to the helpers that read it.
  CStudyContext study_;
  void SetUp() override {
    NetFixture::SetUp();
    UserRow user;
    user.Account = "13800000021";
    user.Token = "tok-r";
    user.CurResItemID = "e2";
    // The reload reads and writes the session it is handed, whose token the request carries and
    // whose active item is the test's rows' one.
    session_.SetAccount(user);
    CUserTable::saveUser(user);
  }
  void TearDown() override {
    study_.SetSelectedResourceIds("", "", "");
    study_.SetCurrentValue("");
    NetFixture::TearDown();
  }
  // Serves the list once and fetches it.
  void Fetch(const std::string& body) {
    service_->Script("m/ecard/list", {ServiceReply::Ok(body)});
    CResourceUtil::GetResListFromServer(requests_, session_);
  }
  int TableRows() { return Int("select count(*) from ResourceList"); }
  CString StoredActiveId() { return CUserTable::getUser("13800000021").CurResItemID; }
};

TEST_F(ResourceListTest, ListEndsAtTheFirstMissingIndexAndRebuildsMapAndTable) {
  Fetch(R"({"0":{"id":"e1","parent_id":"p"},"1":{"id":"e2","parent_id":"p"},"3":{"id":"e4"}})");
  fake::ServiceCall call = service_->Calls("m/ecard/list").back();
  EXPECT_EQ(call.ParamNames(), (std::vector<std::string>{"sn", "token", "version", "system", "global_client_version"}));
  EXPECT_EQ(call.Param("token"), "tok-r");
  EXPECT_EQ(call.Param("version"), "1");
  EXPECT_EQ(resourceRows_.CountResourceRows(), 2);
  EXPECT_EQ(TableRows(), 2);
  EXPECT_FALSE(resourceRows_.FindUserInfo("e4").has_value());
  EXPECT_EQ(session_.ResourceItemId(), "e2") << "the active item is still listed";
  EXPECT_EQ(resourceRows_.GetCurrentUserInfo().ID, "e2");

  // A refused or unreadable list changes nothing.
  service_->Script("m/ecard/list", {ServiceReply::Error(500, "busy")});
  CResourceUtil::GetResListFromServer(requests_, session_);
  service_->Script("m/ecard/list", {ServiceReply::Ok("\"not an object\"")});
  CResourceUtil::GetResListFromServer(requests_, session_);
  EXPECT_EQ(resourceRows_.CountResourceRows(), 2);
  EXPECT_EQ(TableRows(), 2);
  EXPECT_EQ(Count(Log(), "Get resource list fail, errCode=500"), 1);

  // An empty list empties both and clears (and stores) the active item id of the session handed,
  // none process-wide.
  Fetch("{}");
  EXPECT_EQ(resourceRows_.CountResourceRows(), 0);
  EXPECT_EQ(TableRows(), 0);
  EXPECT_EQ(session_.ResourceItemId(), "");
  EXPECT_EQ(StoredActiveId(), "");
}

TEST_F(ResourceListTest, MembersAreConvertedByKindWithTheirDefaults) {
  Fetch(R"({"0":{"id":"e2","name":"初一英语","class_number":12,"class_grade":"七年级","can_change_student_name":"1",
                "school_level":2,"mistake_support":"0","rate_scale":"1","grade_id":7.9,"area":440,"engine_version":"v3",
                "engine_type":"[{\"score_category\":\"read\",\"engine_type\":2}]","class_name":["x"],
                "parent_id":"p1","old_class":1,"teacher_phone":"139","parent_resource_id":"r0"},
            "1":{"id":"e3","class_number":"A-1","can_add_class":0,"grade_id_record":"9"}})");
  ResourceRow e2 = resourceRows_.FindUserInfo("e2").value();
  EXPECT_EQ(e2.Name, "初一英语");
  EXPECT_EQ(e2.ClassID, "12") << "a number's decimal text";
  EXPECT_EQ(e2.ClassGrade, "七年级");
  EXPECT_EQ(e2.CanChangeStudentName, 0) << "a string is no number here";
  EXPECT_EQ(e2.SchoolLevel, 2);
  EXPECT_EQ(e2.mistake_support, 0) << "numeric strings count here";
  EXPECT_EQ(e2.rate_scale, 1);
  EXPECT_EQ(e2.grade_id, 7);
  EXPECT_EQ(e2.area, "440");
  EXPECT_EQ(e2.engine_version, "v3");
  EXPECT_EQ(e2.ClassName, "") << "another kind gives the empty text";
  EXPECT_EQ(e2.CanAddClass, 1) << "absent: the default";
  EXPECT_EQ(e2.teacher_phone, "139");
  EXPECT_EQ(e2.ParentResID, "r0");
  EXPECT_EQ(e2.old_class, 1);
  ResourceRow e3 = resourceRows_.FindUserInfo("e3").value();
  EXPECT_EQ(e3.ClassID, "A-1");
  EXPECT_EQ(e3.CanAddClass, 0);
  EXPECT_EQ(e3.mistake_support, 1);
  EXPECT_EQ(e3.grade_id_record, 9);

  // The table keeps its columns, but old_class only lives in memory.
  ResourceRow stored;
  ASSERT_TRUE(CResourceListTable::getRow("e2", &stored));
  EXPECT_EQ(stored.ClassID, "12");
  EXPECT_EQ(stored.Name, "初一英语");
  EXPECT_EQ(stored.old_class, 0);
}

TEST_F(ResourceListTest, LaterElementsWithTheSameIdReplaceTheMapRow) {
  Fetch(R"({"0":{"id":"e2","name":"first"},"1":{"id":"e2","name":"second"},"2":{"id":"","name":"blank"}})");
  EXPECT_EQ(resourceRows_.FindUserInfo("e2")->Name, "second");
  EXPECT_EQ(TableRows(), 3);
  EXPECT_EQ(resourceRows_.CountResourceRows(), 1);
  EXPECT_EQ(resourceRows_.GetResourceRows().size(), 1u) << "rows without an id are not listed";
}

TEST_F(ResourceListTest, DefaultRowWhenNothingIsActive) {
  Fetch(R"({"0":{"id":"other"}})");
  EXPECT_EQ(session_.ResourceItemId(), "");
  ResourceRow a = resourceRows_.GetCurrentUserInfo();
  ResourceRow b = resourceRows_.GetCurrentUserInfo();
  EXPECT_EQ(a.ID, "");
  EXPECT_EQ(a.CanAddClass, 1);
  EXPECT_EQ(a.mistake_support, 1);
  EXPECT_EQ(b.CanAddClass, a.CanAddClass);
  EXPECT_EQ(b.mistake_support, a.mistake_support);
  EXPECT_FALSE(resourceRows_.HasClass());
  EXPECT_EQ(resourceRows_.GetResourceIdOf("none"), "");
  EXPECT_EQ(resourceRows_.GetParentIdOf("none"), "");
}

TEST_F(ResourceListTest, ClassAndGradeSiblings) {
  Fetch(R"({"0":{"id":"e1","parent_id":"p","grade_id":7},"1":{"id":"e2","parent_id":"p","grade_id":8,
                "class_number":"","grade_id_record":7,"class_grade_id":9,"class_name":"  三班 "},
            "2":{"id":"e3","parent_id":"p","grade_id":7},"3":{"id":"x","parent_id":"q","grade_id":7}})");
  EXPECT_TRUE(resourceRows_.HasClass());
  EXPECT_EQ(resourceRows_.GetCurrentUserInfo().ClassName, "三班") << "kept trimmed";
  // No class number: the grade record decides; the last sibling of that grade in id order.
  EXPECT_EQ(resourceRows_.GetGradeResource()->ID, "e3");
  EXPECT_EQ(resourceRows_.GetFirstChildResource()->ID, "e1");

  // With a class number the class grade decides; no sibling of grade 9: the family's first entry.
  Fetch(R"({"0":{"id":"e1","parent_id":"p","grade_id":7},"1":{"id":"e2","parent_id":"p","grade_id":8,
                "class_number":"3","grade_id_record":7,"class_grade_id":9}})");
  EXPECT_EQ(resourceRows_.GetGradeResource()->ID, "e1");
  EXPECT_FALSE(resourceRows_.HasClass());

  // No siblings at all: none.
  session_.SetResourceItemId("none");
  EXPECT_FALSE(resourceRows_.GetGradeResource().has_value());
}

TEST_F(ResourceListTest, EngineOfACategoryFollowsTheLastMatchingEntry) {
  struct Case {
    const char* list;
    const char* category;
    const char* engine;
  } cases[] = {
      {R"([{"score_category":"read","engine_type":2},{"score_category":"read","engine_type":1}])", "read", "RidiruVI"},
      {R"([{"score_category":"read","engine_type":2},{"score_category":"read","engine_type":3}])", "read",
       "EnginePEXA"},
      {R"([{"score_category":"read","engine_type":"2"}])", "read", "EnginePEXA"},
      {R"([{"score_category":"Read","engine_type":2}])", "read", "RidiruVI"},
      {R"([{"score_category":"read","engine_type":2}])", "topic", "RidiruVI"},
      {R"([{"score_category":7,"engine_type":2}])", "7", "EnginePEXA"},
      {R"({"score_category":"read","engine_type":2})", "read", "RidiruVI"},
      {"", "read", "RidiruVI"},
  };
  for (const Case& c : cases) {
    ResourceRow active;
    active.ID = "e2";
    active.EngineType = c.list;
    resourceRows_.SetCurrentUserInfo(active);
    EXPECT_EQ(CResourceUtil::GetEngineType(c.category, resourceRows_), c.engine) << c.list << " " << c.category;
  }
}

TEST_F(ResourceListTest, ResourceOfAPaperOrHomework) {
  ResourceRow active;
  active.ID = "e2";
  active.ResID = "R-active";
  resourceRows_.SetCurrentUserInfo(active);
  Exec("insert into homeworklist (homeworkID, ResID) values ('hw1', 'R-hw')");
  Exec("insert into ResourceDetail (ResID, PaperPubNo, Type) values ('x', 'P5', '5'), ('x', 'P6', '6'),"
       " ('x', 'P30', '30'), ('x', 'P1', '1')");
  SetColumnRow column;
  column.L1_id = "3";
  column.L2_id = "30";
  CSetColumnTable::insertRow(column);
  InstallStudyColumnLookup();  // as the start-up does
  CStudyContext* context = &study_;
  context->SetSelectedResourceIds("R-first", "R-second", "R-third");
  context->SetCurrentValue("R-current");

  struct Case {
    const char* homework;
    const char* pubNo;
    const char* resId;
    const char* expected;
  } cases[] = {
      {"hw1", "P5", "", "R-hw"},
      {"hw9", "P5", "", "R-active"},  // a homework without a resource
      {"0", "P5", "", "R-third"},     // the paper's type names the module
      {"", "P30", "", "R-second"},    // a column of level-1 group 3
      {"", "P1", "", "R-first"},
      {"", "P6", "", "R-active"},     // a type no selection belongs to
      {"", "unknown", "", "R-active"},
      {"", "P1", "5", "R-third"},     // a given type wins over the paper's
      {"", "P1", "0", "R-active"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CResourceUtil::ResolvePaperResourceId(c.homework, c.pubNo, c.resId, context, resourceRows_), c.expected)
        << c.homework << " " << c.pubNo << " " << c.resId;
  }
  // Without a study context a paper's type names no module.
  EXPECT_EQ(CResourceUtil::ResolvePaperResourceId("0", "P5", "", nullptr, resourceRows_), "R-active");
  EXPECT_EQ(CResourceUtil::GetResourceValue("hw1", context, resourceRows_), "R-hw");
  EXPECT_EQ(CResourceUtil::GetResourceValue("0", context, resourceRows_), "R-current");
  EXPECT_EQ(CResourceUtil::GetResourceValue("0", nullptr, resourceRows_), "R-active");
  context->SetCurrentValue("0");
  EXPECT_EQ(CResourceUtil::GetResourceValue("", context, resourceRows_), "R-active");
  EXPECT_TRUE(CResourceUtil::IsPaperType6("P6"));
  EXPECT_FALSE(CResourceUtil::IsPaperType6("P5"));
  EXPECT_FALSE(CResourceUtil::IsPaperType6("unknown"));
  // The module type "5" belongs to the third selection even when its column would say otherwise.
  column.L2_id = "5";
  CSetColumnTable::insertRow(column);
  EXPECT_EQ(context->GetModuleResourceId("5"), "R-third");
  EXPECT_EQ(context->GetModuleResourceId("777"), "");
  CStudyContext::SetColumnGroupLookup(nullptr);
}

}  // namespace
