// The catalogue requests against the fake service: parameters in order with their kinds, the
// replace and clear rules of each destination, and the records' edge cases.
#include <cjson/cJSON.h>

#include <functional>

#include "client/core/cc_paper_items.h"
#include "client/core/study_context.h"
#include "client/db/resource_util.h"
#include "client/db/set_column_table.h"
#include "client/server/catalogue.h"
#include "tests/client/server/testutil/net_fixture.h"

namespace {

using fake::ServiceReply;

// Fixture for the catalogue requests. A test scripts the fake service's reply for a route, calls
// CResourceUtil, then checks the parameters that arrived and where the reply was stored: the study
// context, the practice list ccPaper_ or the database tables.
class CatalogueTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    session_.SetToken("tok-c");
    // The active item's ids. Requests made with an empty resource id fall back on these, so R1, P1
    // and PA in the expectations below show that the fallback was used.
    ResourceRow row;
    row.ResID = "R1";
    row.ParentResID = "P1";
    row.ParentID = "PA";
    resourceRows_.SetCurrentUserInfo(row);
    // The set list and set structure requests get no list as an argument; they reach it through
    // this pointer, which must be set before the call.
    requests_.ccPaper = &ccPaper_;
  }
  // The parameter names in order, without the client's own additions at the end.
  std::vector<std::string> Names(const std::string& route) {
    // Strips from the end only, and stops at the first other name. An "sn" that a route sends as
    // its first parameter therefore stays in the result, while one added at the end goes.
    std::vector<std::string> names = Last(route).ParamNames();
    while (!names.empty() && (names.back() == "system" || names.back() == "global_client_version" ||
                              names.back() == "sn")) {
      names.pop_back();
    }
    return names;
  }
  CStudyContext own_;  // the run's study context of the test, handed to the requests
  CcPaperItemList ccPaper_;  // the run's grade-and-unit practice data of the test, handed likewise
  CStudyContext* context_ = &own_;
};

TEST_F(CatalogueTest, RoutesSendTheirParametersInOrderWithTheirKinds) {
  // One row for each route: the call, the names expected in order, and those parameters that must
  // arrive as JSON numbers and not as text.
  const struct {
    const char* route;
    std::function<int()> call;
    std::vector<std::string> names;
    std::vector<const char*> numbers;
  } cases[] = {
      {"m/set/column", [this] { return CResourceUtil::GetColumns(requests_, ""); },
       {"sn", "token", "resource_id", "version", "combine_text"}, {"combine_text"}},
      {"g/set/column-v2", [this] { return CResourceUtil::GetColumnsV2(requests_, "R5", 2, *context_); },
       {"token", "resource_id", "tag_id"}, {"tag_id"}},
      {"g/resource/unit/list", [this] { return CResourceUtil::GetUnitList(requests_, 3); },
       {"sn", "token", "resource_id", "project"}, {}},
      {"g/resource/set-list", [this] { return CResourceUtil::GetSetList(requests_, 4, "9"); },
       {"sn", "token", "unit_id", "column_id", "resource_id", "parent_account_id"}, {"unit_id"}},
      {"g/set/struct-v2", [this] { return CResourceUtil::GetSetStruct(requests_, "S1", 2); }, {"token", "set_id", "type"}, {"type"}},
      {"g/set/unit-list", [this] { return CResourceUtil::GetSetUnitList(requests_, "", 3, 1, 0, 0, *context_); },
       {"token", "resource_id", "book_id", "is_need_score"}, {"book_id", "is_need_score"}},
      {"g/set/unit-info", [this] { return CResourceUtil::GetSetUnitInfo(requests_, "R2", 3, 4, 1, *context_); },
       {"token", "resource_id", "book_id", "unit_id", "is_need_score"}, {"book_id", "unit_id", "is_need_score"}},
      {"g/set/module-list", [this] { return CResourceUtil::GetModuleList(requests_, "R2", 3, 4, *context_); },
       {"token", "resource_id", "book_id", "unit_id"}, {"book_id", "unit_id"}},
      {"g/class/list", [this] { return CResourceUtil::GetClassList(requests_, "", *context_); },
       {"token", "parent_resource_id"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route);
    // An empty object is a valid reply for all of these routes: the code is 0 even though no data
    // came.
    service_->Script(c.route, {ServiceReply::Ok("{}")});
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(Names(c.route), c.names);
    EXPECT_EQ(Last(c.route).Param("token"), "tok-c");
    for (const char* number : c.numbers) EXPECT_EQ(Kind(c.route, number), "number") << number;
  }
  EXPECT_EQ(Last("m/set/column").Param("resource_id"), "R1");
  // The project is given as the number 3 but goes out as the text "3", which is why it is not
  // among the numbers of its row.
  EXPECT_EQ(Last("g/resource/unit/list").Param("project"), "3");
  EXPECT_EQ(Kind("g/resource/unit/list", "project"), "string");
  EXPECT_EQ(Last("g/resource/set-list").Param("parent_account_id"), "PA");
  EXPECT_EQ(Last("g/class/list").Param("parent_resource_id"), "P1");
  // The call named book 3, which the context does not hold, so there is no book whose resource
  // could be sent.
  EXPECT_EQ(Last("g/set/unit-list").Param("resource_id"), "R1") << "no such book: the active item's";

  service_->Script("g/set/unit-list", {ServiceReply::Ok("{}")});
  // Page 2 and limit 20 are sent, whereas the call in the table passed 0 for both and neither name
  // appeared.
  CResourceUtil::GetSetUnitList(requests_, "R2", 3, 1, 2, 20, *context_);
  EXPECT_EQ(Names("g/set/unit-list"),
            (std::vector<std::string>{"token", "resource_id", "book_id", "is_need_score", "page", "limit"}));
}

TEST_F(CatalogueTest, ReplaceAndClearRules) {
  GradeItem kept;
  kept.id = 1;
  context_->AddGrade(kept);
  BookItem book;
  book.id = 2;
  context_->AddOrReplaceBook(book);
  // Both replies are parsed but lack the expected list. The two destinations differ here: the
  // grades stay as they are, the books are emptied.
  service_->Script("g/resource/grade-list", {ServiceReply::Ok("{\"other\":1}")});
  service_->Script("g/resource/book-list", {ServiceReply::Ok("{\"other\":1}")});
  EXPECT_EQ(CResourceUtil::GetGradeList(requests_, "", *context_), 0);
  EXPECT_EQ(CResourceUtil::GetBookList(requests_, "", *context_), 0);
  EXPECT_EQ(context_->GetGrades().size(), 1u) << "a reply without grades keeps them";
  EXPECT_TRUE(context_->GetBooks().empty()) << "a parsed body empties the books";

  service_->Script("g/resource/book-list", {ServiceReply::Error(7, "no")});
  // The book has to be added again because the reply before emptied the list; otherwise the size
  // check below would not show that a refused request leaves it alone.
  context_->AddOrReplaceBook(book);
  // The service's error code is handed back as the result.
  EXPECT_EQ(CResourceUtil::GetBookList(requests_, "", *context_), 7);
  EXPECT_EQ(context_->GetBooks().size(), 1u) << "a refused request changes nothing";

  service_->Script("g/resource/book-list",
                   {ServiceReply::Ok("{\"books\":[{\"id\":4,\"name\":\"B4\",\"resource_id\":\"R4\",\"order\":\"2\"}]}")});
  CResourceUtil::GetBookList(requests_, "", *context_);
  ASSERT_EQ(context_->GetBooks().size(), 1u);
  // The reply gives the order as the text "2"; it is read as a number.
  EXPECT_EQ(context_->FindBook(4)->order, 2);
  service_->Script("g/set/unit-list", {ServiceReply::Ok("{}")});
  // Book 4 is now known with resource R4, so the empty resource id is filled from the book and not
  // from the active item's R1.
  CResourceUtil::GetSetUnitList(requests_, "", 4, 0, 0, 0, *context_);
  EXPECT_EQ(Last("g/set/unit-list").Param("resource_id"), "R4") << "the book's resource";

  service_->Script("g/resource/expand-module", {ServiceReply::Ok("{\"banner\":1,\"live\":\"1\",\"fun_dub\":2}")});
  ExpandModule before;
  // A value set beforehand, to show that the reply replaces the whole record: instruction is not
  // in the reply, so 5 becomes 0 instead of being kept. The switches may come as a number or as
  // text, like live here.
  before.instruction = 5;
  context_->SetExpandModule(before);
  CResourceUtil::GetExpandModules(requests_, "", *context_);
  const ExpandModule m = context_->GetExpandModule();
  EXPECT_EQ(m.banner, 1);
  EXPECT_EQ(m.live, 1);
  EXPECT_EQ(m.fun_dub, 2);
  EXPECT_EQ(m.instruction, 0) << "a missing switch becomes 0";
}

TEST_F(CatalogueTest, RecordEdgeCases) {
  // One id comes as a number and one as text, and both must be found by number. The negative
  // average of -5 is stored as 0, while 80 is stored unchanged.
  service_->Script("g/set/column-v2",
                   {ServiceReply::Ok("{\"data\":[{\"column_id\":3,\"column_score_average\":-5},"
                                     "{\"column_id\":\"4\",\"column_score_average\":80}]}")});
  CResourceUtil::GetColumnsV2(requests_, "R5", 1, *context_);
  ASSERT_EQ(context_->GetColumns("R5", 1).size(), 2u);
  EXPECT_EQ(context_->FindColumn(1, "R5", 3)->column_score_average, 0);
  EXPECT_EQ(context_->FindColumn(1, "R5", 4)->column_score_average, 80);
  // The reply holds no tag; it is the tag 1 passed to the request.
  EXPECT_EQ(context_->FindColumn(1, "R5", 4)->tag_id, 1);

  service_->Script("g/set/module-list",
                   {ServiceReply::Ok("{\"data\":[{\"module_id\":1,\"module_set_infos\":[]},"
                                     "{\"module_id\":2,\"module_set_infos\":[{\"set_ids\":[\"s9\",\"s10\"]}]},"
                                     "{\"module_id\":3}]}")});
  CResourceUtil::GetModuleList(requests_, "", 0, 6, *context_);
  // The first set id is the first entry of set_ids, so module 2 gives s9 and not s10. An empty
  // info list and a missing one both give an empty text.
  EXPECT_EQ(context_->FindModule(1)->first_set_id, "");
  EXPECT_EQ(context_->FindModule(2)->first_set_id, "s9");
  EXPECT_EQ(context_->FindModule(3)->first_set_id, "");
  // The unit is taken from the request's argument 6, as the reply does not name it.
  EXPECT_EQ(context_->FindModule(2)->unit_id, 6);

  service_->Script("g/set/unit-info", {ServiceReply::Ok("{\"data\":{\"unit_id\":8,\"unit_name\":\"U8\"}}")});
  // Puts a unit in the context first, so that the two requests can be told apart: unit-info adds
  // its one unit to the list, making two, while unit-list replaces the list, leaving one.
  UnitItem existing;
  existing.unit_id = 1;
  context_->AddOrReplaceUnit(existing);
  CResourceUtil::GetSetUnitInfo(requests_, "R", 1, 8, 0, *context_);
  ASSERT_EQ(context_->GetUnits().size(), 2u) << "one unit appended, nothing cleared";
  EXPECT_EQ(context_->FindUnit(8)->unit_name, "U8");
  service_->Script("g/set/unit-list", {ServiceReply::Ok("{\"data\":[{\"unit_id\":9}]}")});
  CResourceUtil::GetSetUnitList(requests_, "R", 1, 0, 0, 0, *context_);
  ASSERT_EQ(context_->GetUnits().size(), 1u);
  EXPECT_EQ(context_->FirstUnit()->unit_id, 9);
}

TEST_F(CatalogueTest, SetsOfColumnSevenRewriteTheirDetailRow) {
  // An existing row for S7 under the same resource, with a different value in every column checked
  // below, so that each of them must really have been rewritten.
  ResourceDetailRow old;
  old.ResID = "R1";
  old.PaperPubNo = "S7";
  old.PaperName = "old";
  old.Link = "http://old";
  old.Column = "12";
  old.Type = "3";
  CResourceDetailTable::saveRow(&old);
  service_->Script("g/resource/set-list",
                   {ServiceReply::Ok("{\"set\":[{\"id\":\"S7\",\"name\":\"Seven\",\"column_id\":7,"
                                     "\"score\":[{\"score_rate\":90,\"seq_id\":\"q\"}]},{\"id\":\"S8\",\"column_id\":\"8\"}]}")});
  EXPECT_EQ(CResourceUtil::GetSetList(requests_, 1, "7"), 0);
  // Both sets go into the practice list whatever their column is; the column decides only about
  // the detail row.
  const auto sets = ccPaper_.Sets();
  ASSERT_EQ(sets.size(), 2u);
  ASSERT_EQ(sets[0]->scores.size(), 1u);
  EXPECT_EQ(sets[0]->scores[0].score_rate, 90);
  ResourceDetailRow row;
  ASSERT_EQ(CResourceDetailTable::getRowByPubNo("S7", &row, "", false, "R1"), 1);
  EXPECT_EQ(row.PaperName, "Seven");
  // The type goes from 3 to 1, and the old link and column are emptied instead of kept.
  EXPECT_EQ(row.Type, "1");
  EXPECT_EQ(row.Link, "");
  EXPECT_EQ(row.Column, "");
  // S8 belongs to column 8, so no detail row is written for it; the lookup returns 1 when it finds
  // the row.
  EXPECT_NE(CResourceDetailTable::getRowByPubNo("S8", &row, "", false, "R1"), 1);
}

// The structure goes to two places. The audio part is written to the set's detail row, and the
// questions go into the practice list, but only when the list already holds the set. The same
// reply is therefore sent twice, before and after S2 is in the list.
TEST_F(CatalogueTest, StructureOfASetTheListDoesNotHold) {
  ResourceDetailRow detail;
  detail.ResID = "R1";
  detail.PaperPubNo = "S2";
  detail.PaperName = "two";
  CResourceDetailTable::saveRow(&detail);
  const std::string reply =
      "{\"audio_set\":{\"base_url\":\"http://b/\",\"contents\":[1, 2]},"
      "\"set\":{\"question\":[{\"id\":1,\"difficulty_rate\":\"0.5\",\"children\":[{\"id\":11,\"content\":\"c\"}]},"
      "{\"id\":2}]}}";
  service_->Script("g/set/struct-v2", {ServiceReply::Ok(reply)});
  EXPECT_EQ(CResourceUtil::GetSetStruct(requests_, "S2", 1), 0);
  ResourceDetailRow row;
  ASSERT_EQ(CResourceDetailTable::getRowByPubNo("S2", &row, "", false, ""), 1);
  EXPECT_EQ(row.BaseURL, "http://b/");
  // The audio part is stored as printed again from the parsed reply, so the space in "[1, 2]" is
  // gone.
  EXPECT_EQ(row.Struct, "{\"base_url\":\"http://b/\",\"contents\":[1,2]}");
  EXPECT_EQ(row.NewStruct, 1);
  EXPECT_EQ(row.PaperName, "two") << "other columns keep their values";
  // A set that is not in the list is not added by its structure.
  EXPECT_TRUE(ccPaper_.Sets().empty());

  service_->Script("g/resource/set-list", {ServiceReply::Ok("{\"set\":[{\"id\":\"S2\"}]}")});
  CResourceUtil::GetSetList(requests_, 1, "3");
  service_->Script("g/set/struct-v2", {ServiceReply::Ok(reply)});
  CResourceUtil::GetSetStruct(requests_, "S2", 1);
  const auto sets = ccPaper_.Sets();
  ASSERT_EQ(sets[0]->questions.size(), 2u);
  // The index is the question's position counted from 0, not its id: the question with id 2 has
  // index 1.
  EXPECT_EQ(sets[0]->questions[1].index, 1);
  EXPECT_DOUBLE_EQ(sets[0]->questions[0].difficulty_rate, 0.5);
  EXPECT_EQ(sets[0]->questions[0].children[0].content, "c");
}

TEST_F(CatalogueTest, ColumnTreeGoesToTheColumnTable) {
  service_->Script("m/set/column",
                   {ServiceReply::Ok("{\"column\":[{\"id\":\"2\",\"name\":\"L1\",\"first_column\":["
                                     "{\"id\":\"21\",\"name\":\"a\",\"order\":3,\"set_count\":\"4\",\"text\":\"t\"},"
                                     "{\"id\":22,\"name\":\"b\"}]}]}")});
  // A row left from an earlier load of the same resource; the reply does not contain it, so it
  // must be gone afterwards.
  SetColumnRow stale;
  stale.L2_id = "99";
  stale.ResID = "R1";
  CSetColumnTable::insertRow(stale);
  EXPECT_EQ(CResourceUtil::GetColumns(requests_, "R1"), 0);
  // A lookup that finds nothing returns a row with empty fields, so the empty id stands for "not
  // found".
  EXPECT_EQ(CSetColumnTable::getByLevel2("99", "R1").L2_id, "") << "the old rows are gone";
  const SetColumnRow a = CSetColumnTable::getByLevel2("21", "R1");
  // The first-level id comes from the enclosing column, and the count sent as the text "4" is read
  // as a number.
  EXPECT_EQ(a.L1_id, "2");
  EXPECT_EQ(a.Order, 3);
  EXPECT_EQ(a.SetCount, 4);
  EXPECT_EQ(a.Text, "t");
  // The second entry has the number 22 as its id. This table takes ids as text only, so the row is
  // still stored, with an empty id, and makes up the total of 2.
  EXPECT_EQ(Int("select count(*) from setcolumn where resid='R1' and L2_id=''"), 1) << "a number id reads as no text";
  EXPECT_EQ(Int("select count(*) from setcolumn where resid='R1'"), 2);

  // With the server stopped no reply can come, which gives -1 and not one of the service's codes.
  server_.Stop();
  EXPECT_EQ(CResourceUtil::GetColumns(requests_, "R1"), -1);
}

TEST_F(CatalogueTest, RequestsCarryTheSessionTheyAreHanded) {
  // No session handed (none signed in): the request goes out with an empty token.
  const JobServices::Requests signedOut = SignedRequests(nullptr, nullptr, &serviceConfig_);
  service_->Script("g/class/list", {ServiceReply::Ok("{}")});
  EXPECT_EQ(CResourceUtil::GetClassList(signedOut, "", *context_), 0);
  EXPECT_EQ(Last("g/class/list").Param("token"), "");
  // The token parameter is still sent, as an empty text, rather than being left out or sent as
  // null.
  EXPECT_EQ(Kind("g/class/list", "token"), "string");

  // Another session's token, not the fixture's.
  SignedInSessionRecord other;
  other.SetToken("tok-other");
  service_->Script("g/set/struct-v2", {ServiceReply::Ok("{}")});
  // The session handed with the requests decides the token; the fixture's own session, with tok-c,
  // is still there and must not be used.
  EXPECT_EQ(CResourceUtil::GetSetStruct(SignedRequests(&other, nullptr, &serviceConfig_), "S1", 2), 0);
  EXPECT_EQ(Last("g/set/struct-v2").Param("token"), "tok-other");

  // No signed request filled: nothing is sent and the code is the no-reply one.
  const size_t before = service_->Calls("m/set/column").size();
  EXPECT_EQ(CResourceUtil::GetColumns(JobServices::Requests(), "R1"), -1);
  // The code alone could also come from a request that got no reply; the unchanged number of calls
  // shows that none reached the service.
  EXPECT_EQ(service_->Calls("m/set/column").size(), before);
}

}  // namespace
