// Student information and mark types against the fake service.
#include "client/db/resource_util.h"
#include "client/db/mark_type_table.h"
#include "client/server/student_info.h"
#include "tests/client/server/testutil/net_fixture.h"

namespace {

using fake::ServiceReply;

class StudentInfoTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    session_.SetToken("tok-s");
  }
  std::vector<std::string> Names(const std::string& route) {
    std::vector<std::string> names = service_->Calls(route).back().ParamNames();
    while (!names.empty() && (names.back() == "system" || names.back() == "global_client_version")) names.pop_back();
    return names;
  }
};

TEST_F(StudentInfoTest, ChangeInfoLeavesOutEmptyFieldsAndTakesTheNameSwitch) {
  service_->Script("m/student/change-info",
                   {ServiceReply::Ok("{\"can_change_student_name\":\"0\"}"), ServiceReply::Ok("{}"),
                    ServiceReply::Error(4001, "no")});
  int canChange = 7;
  EXPECT_EQ(CResourceUtil::ChangeStudentInfo(requests_, "R1", "", "12", "", canChange), 0);
  EXPECT_EQ(Names("m/student/change-info"), (std::vector<std::string>{"sn", "resource_id", "number", "token"}));
  EXPECT_EQ(canChange, 0);
  canChange = 7;
  EXPECT_EQ(CResourceUtil::ChangeStudentInfo(requests_, "R1", "Li", "", "139", canChange), 0);
  EXPECT_EQ(Names("m/student/change-info"),
            (std::vector<std::string>{"sn", "resource_id", "name", "family_phone", "token"}));
  EXPECT_EQ(canChange, 7) << "a reply without the switch leaves it";
  EXPECT_EQ(CResourceUtil::ChangeStudentInfo(requests_, "R1", "Li", "", "", canChange), 4001);
  server_.Stop();
  EXPECT_EQ(CResourceUtil::ChangeStudentInfo(requests_, "R1", "Li", "", "", canChange), -1);
}

TEST_F(StudentInfoTest, MarkTypesKeyedByEntityAndOrderAndUpdatedInPlace) {
  service_->Script("m/set/mark-type",
                   {ServiceReply::Ok("{\"type\":[{\"entity_id\":\"a1\",\"order\":3,\"mark_type\":\"E\"},"
                                     "{\"order\":\"2\"}]}"),
                    ServiceReply::Ok("{\"type\":[{\"entity_id\":\"a1\",\"order\":3,\"mark_type\":\"F\"}]}"),
                    ServiceReply::Error(5, "no")});
  CResourceUtil::SetMarkType(requests_, "S1");
  EXPECT_EQ(CSpecMarkTypeTable::getMarkType("S1", "a1_3"), "E");
  EXPECT_EQ(Int("select count(*) from SpecMarkType where ItemPubID='_2'"), 1) << "missing members read as \"\" and 0";
  CResourceUtil::SetMarkType(requests_, "S1");
  EXPECT_EQ(CSpecMarkTypeTable::getMarkType("S1", "a1_3"), "F");
  EXPECT_EQ(Int("select count(*) from SpecMarkType"), 2);
  CResourceUtil::SetMarkType(requests_, "S1");
  EXPECT_EQ(CSpecMarkTypeTable::getMarkType("S1", "a1_3"), "F") << "a refused request stores nothing";
  EXPECT_EQ(service_->Calls("m/set/mark-type").back().Param("set_id"), "S1");
}

}  // namespace
