// The set lists of a resource item: the request's columns, route and resource, the rows written
// from a reply (duplicates, scores, order), the essay, reading-writing and word structures of
// the same reply and which of them run, failures that write nothing, and the clearing of the
// tables.
#include <cjson/cJSON.h>

#include "client/core/column_marks.h"
#include "client/core/study_context.h"
#include "client/core/vek_global.h"
#include "client/db/essay_table.h"
#include "client/db/read_write_table.h"
#include "client/db/resource_tables.h"
#include "client/db/resource_util.h"
#include "client/db/set_column_table.h"
#include "client/db/resource_rows.h"
#include "client/db/word_struct_table.h"
#include "client/server/set_list.h"
#include "tests/client/server/testutil/net_fixture.h"

namespace {

using fake::ServiceReply;

class SetListTest : public NetFixture {
 protected:
  // The test's run's study context, handed to the requests that read it.
  CStudyContext study_;
  void SetUp() override {
    NetFixture::SetUp();
    session_.SetToken("tok-s");
    ResourceRow item;
    item.ID = "e1";
    item.ResID = "r-active";
    resourceRows_.SetCurrentUserInfo(item);
    for (const char* l2 : {"108", "4", "9"}) {
      SetColumnRow column;
      column.L1_id = "1";
      column.L2_id = l2;
      column.ResID = "r-active";
      CSetColumnTable::insertRow(column);
    }
  }
  void TearDown() override {
    study_.ClearBooks();
    NetFixture::TearDown();
  }
  // Serves the body once and fetches the list.
  int Fetch(const std::string& body, const CString& columns = "108", const CString& resId = "", int bookId = 0,
            int unitId = 0) {
    service_->Script("g/set/list", {ServiceReply::Ok(body)});
    service_->Script("g/set/list-v2", {ServiceReply::Ok(body)});
    return CResourceUtil::GetSetListFromServer(requests_, resId, columns, bookId, unitId, 1, &study_);
  }
  fake::ServiceCall LastCall(const std::string& route) { return service_->Calls(route).back(); }
  int Rows(const std::string& table) { return Int("select count(*) from " + table); }
  int Downloaded(const char* l2) {
    return Int(std::string("select Downloaded from setcolumn where L2_id='") + l2 + "' and ResID='r-active'");
  }
};

TEST_F(SetListTest, ColumnsRouteAndResourceOfTheRequest) {
  struct Case {
    const char* columns;
    int bookId, unitId;
    const char* firstColumns;
    const char* showEmpty;
    const char* route;
    const char* resourceId;
  } cases[] = {
      {"159,108", 0, 0, R"(["4","9","108"])", "1", "g/set/list", "r-active"},
      {"108", 0, 0, R"(["108"])", "0", "g/set/list", "r-active"},
      {"", 0, 0, "[]", "0", "g/set/list", "r-active"},
      {",108,", 0, 0, R"(["","108"])", "0", "g/set/list", "r-active"},  // an empty piece stays, the tail goes
      {"108", 5, 0, R"(["108"])", "0", "g/set/list", "r-active"},       // a book without a unit
      {"108", 5, 3, R"(["108"])", "0", "g/set/list-v2", "r-book5"},     // the book's resource
      {"108", 6, 3, R"(["108"])", "0", "g/set/list-v2", "r-active"},    // a book the list lacks
  };
  for (const auto& [id, resId] : {std::pair<int, const char*>{5, "r-book5"}, {7, "r-book7"}}) {
    BookItem book;
    book.id = id;
    book.resource_id = resId;
    study_.AddOrReplaceBook(book);
  }
  for (const Case& c : cases) {
    EXPECT_EQ(Fetch(R"({"engine_area":"a","data":[]})", c.columns, "", c.bookId, c.unitId), 0) << c.columns;
    fake::ServiceCall call = LastCall(c.route);
    std::vector<std::string> names{"sn", "token", "first_column_id", "show_empty", "show_struct"};
    if (c.unitId > 0) names.insert(names.end(), {"unit_id", "book_id"});
    names.push_back("resource_id");
    names.insert(names.end(), {"system", "global_client_version"});
    EXPECT_EQ(call.ParamNames(), names) << c.columns;
    EXPECT_EQ(call.Param("first_column_id"), c.firstColumns) << c.columns;
    EXPECT_EQ(call.Param("show_empty"), c.showEmpty) << c.columns;
    EXPECT_EQ(call.Param("show_struct"), "1");
    EXPECT_EQ(call.Param("token"), "tok-s");
    EXPECT_EQ(call.Param("resource_id"), c.resourceId) << c.columns;
    if (c.unitId > 0) {
      EXPECT_EQ(call.Param("unit_id"), std::to_string(c.unitId));
      EXPECT_EQ(call.Param("book_id"), std::to_string(c.bookId));
    }
  }
  // A caller's resource id is sent as it is.
  Fetch(R"({"engine_area":"a","data":[]})", "108", "r-given", 5, 3);
  EXPECT_EQ(LastCall("g/set/list-v2").Param("resource_id"), "r-given");
  // Without a study context handed, a book's unit lists the active item's resource.
  service_->Script("g/set/list-v2", {ServiceReply::Ok(R"({"engine_area":"a","data":[]})")});
  EXPECT_EQ(CResourceUtil::GetSetListFromServer(requests_, "", "108", 5, 3, 1), 0);
  EXPECT_EQ(LastCall("g/set/list-v2").Param("resource_id"), "r-active");
}

TEST_F(SetListTest, SetsBecomeRowsWithTheirScoresTheLaterDuplicateWinning) {
  ASSERT_EQ(Fetch(R"({"engine_area":"bj","base_url":"https://cdn.example/","data":[
      {"id":"p1","type":"4","column":"Unit 1","name":"第一课","link":"https://cdn.example/aa.zip","unit_name":"U1",
       "follow_type":2,"introduction":"intro","module_name":"Practice","hide":0,"lock":1,"new_struct":1,
       "struct":{"a":[1, 2]},"structs":[{"b":"c"}],"create":"2024-03-01","new":1,"difficulty_rate":0.6,
       "parent_id":"p0","show":1},
      null,
      {"id":"p2","type":9,"name":"old"},
      "text",
      {"id":"p2","type":"9","name":"new"}],
    "score":[{"set_id":"p1","point":80,"total_point":100,"avg_point":"75.5","complete":50},
             {"set_id":"ghost","point":1},{"point":2}]})",
                  "108", "", 5, 3),
            0);
  EXPECT_EQ(Rows("ResourceDetail"), 2);
  ResourceDetailRow p1;
  ASSERT_EQ(CResourceDetailTable::getRowByPubNo("p1", &p1, "", false, ""), 1);
  EXPECT_EQ(p1.ResID, "r-active");
  EXPECT_EQ(p1.Type, "4");
  EXPECT_EQ(p1.Column, "Unit 1");
  EXPECT_EQ(p1.PaperName, "第一课");
  EXPECT_EQ(p1.EngineArea, "bj");
  EXPECT_EQ(p1.BaseURL, "https://cdn.example/");
  EXPECT_EQ(p1.FollowType, 2);
  EXPECT_EQ(p1.Lock, 1);
  EXPECT_EQ(p1.NewStruct, 1);
  EXPECT_EQ(p1.Struct, R"({"a":[1,2]})") << "written back as compact JSON";
  EXPECT_EQ(p1.Structs, R"([{"b":"c"}])");
  EXPECT_EQ(p1.CreateTime, "2024-03-01");
  EXPECT_EQ(p1.IsNew, 1);
  EXPECT_DOUBLE_EQ(p1.DifficultyRate, 0.6);
  EXPECT_EQ(p1.ParentID, "p0");
  EXPECT_EQ(p1.Show, 1);
  EXPECT_EQ(p1.UnitID, 3);
  EXPECT_EQ(p1.BookID, 5);
  EXPECT_EQ(p1.Order, 0);
  EXPECT_DOUBLE_EQ(p1.Point, 80);
  EXPECT_DOUBLE_EQ(p1.TotalPoint, 100);
  EXPECT_DOUBLE_EQ(p1.AvgPoint, 75.5);
  EXPECT_DOUBLE_EQ(p1.CompleteRate, 50);
  EXPECT_EQ(p1.IsPaperNew, 1) << "no package on disk";

  ResourceDetailRow p2;
  ASSERT_EQ(CResourceDetailTable::getRowByPubNo("p2", &p2, "", false, ""), 1);
  EXPECT_EQ(p2.PaperName, "new");
  EXPECT_DOUBLE_EQ(p2.DifficultyRate, -1.0) << "no rate given: not set, so none is shown (not 0.00)";
  EXPECT_EQ(p2.Order, 4) << "the later element's position; skipped elements count";
  EXPECT_EQ(p2.Struct, "");
  EXPECT_DOUBLE_EQ(p2.Point, 0);

  // A later list updates the rows it names and keeps the others.
  Fetch(R"({"engine_area":"bj","data":[{"id":"p2","name":"newer"},{"id":"p3"}]})");
  EXPECT_EQ(Rows("ResourceDetail"), 3);
  EXPECT_EQ(Text("select PaperName from ResourceDetail where PaperPubNo='p2'"), "newer");
  EXPECT_EQ(Downloaded("108"), 1);
}

// At start the tables are empty and the list comes again: a set the reply gives no score for
// takes the progress this machine stored (its scores in the history), one with a score the
// service's, and a set never practised here stays not begun.
TEST_F(SetListTest, ASetWithoutAServiceScoreKeepsTheProgressStoredHere) {
  Exec("insert into Paper (PaperID, Publish_no, score_max) values (41, 'p1', 10), (42, 'p2', 10), (43, 'p3', 10)");
  for (int paper : {41, 42, 43}) {
    for (int item = 1; item <= 2; ++item) {
      Exec("insert into Item (ItemID, PaperID, SecID, Category, item_mc) values (" + std::to_string(paper * 10 + item) +
           ", " + std::to_string(paper) + ", 1, 'read_sentence', 'subitem')");
    }
  }
  // p1 answered in full (3 + 4 of 10), p2 one answer of two (5 of 5).
  Exec("insert into HistoryScore (PaperID, SecID, ItemID, Score, MaxScore) values (41, 1, 411, 3, 5), "
       "(41, 1, 412, 4, 5), (42, 1, 421, 5, 5)");
  ASSERT_EQ(Fetch(R"({"engine_area":"bj","data":[{"id":"p1","type":"1"},{"id":"p2","type":"1"},{"id":"p3","type":"1"}],
    "score":[{"set_id":"p2","point":9,"total_point":10,"avg_point":90,"complete":100}]})"),
            0);
  struct Case {
    const char* set;
    double point, total, avg, complete;
  } cases[] = {{"p1", 7, 10, 70, 100}, {"p2", 9, 10, 90, 100}, {"p3", 0, 0, 0, 0}};
  for (const Case& c : cases) {
    ResourceDetailRow row;
    ASSERT_EQ(CResourceDetailTable::getRowByPubNo(c.set, &row, "", false, ""), 1) << c.set;
    EXPECT_DOUBLE_EQ(row.Point, c.point) << c.set;
    EXPECT_DOUBLE_EQ(row.TotalPoint, c.total) << c.set;
    EXPECT_NEAR(row.AvgPoint, c.avg, 0.01) << c.set;
    EXPECT_DOUBLE_EQ(row.CompleteRate, c.complete) << c.set;
  }
}

TEST_F(SetListTest, FailuresWriteNothingButAnUnreadableBodyStillMarksTheColumns) {
  service_->Script("g/set/list", {ServiceReply::Error(500, "busy")});
  EXPECT_EQ(CResourceUtil::GetSetListFromServer(requests_, "", "108,4", 0, 0, 0), 500);
  EXPECT_EQ(Downloaded("108"), 0);

  service_->Script("g/set/list", {ServiceReply::Raw(200, "not json")});
  EXPECT_EQ(CResourceUtil::GetSetListFromServer(requests_, "", "108,4", 0, 0, 0), -9999);
  EXPECT_EQ(Downloaded("108"), 0);

  EXPECT_EQ(Fetch("[1,2]", "108,4"), 0);
  EXPECT_EQ(Rows("ResourceDetail"), 0);
  EXPECT_EQ(Downloaded("108"), 1);
  EXPECT_EQ(Downloaded("4"), 1);
  EXPECT_EQ(Downloaded("9"), 0);

  // No engine area: an ERROR line and no set rows, but the essays of the reply are written.
  EXPECT_EQ(Fetch(R"({"data":[{"id":"p1"}],"composition_data":[{"id":"c1","name":"My day"}]})"), 0);
  EXPECT_EQ(Rows("ResourceDetail"), 0);
  EXPECT_EQ(Rows("essay"), 1);
  EXPECT_EQ(Count(Log(), "json parse error, CResourceUtil::GetSetListFromServer, key=engine_area"), 1);
  EXPECT_EQ(CResourceUtil::ParseSetList("\"text\"", "r", 0, 0, false), -1);
}

TEST_F(SetListTest, EssaysKeepExistingRowsTakeTheirScoresAndReplaceTheOthers) {
  EssayRow old;
  old.EssayID = "c1";
  old.Name = "kept as it was";
  EssayTbl::AddEssay(old);
  old.EssayID = "gone'); delete from essay; --";
  EssayTbl::AddEssay(old);
  // A homework's essay stored by the homework list before the essay list came: its id alone.
  EssayRow linked;
  linked.EssayID = "c3";
  EssayTbl::AddEssay(linked);
  EssayTbl::UpdateDraft("c3", "half written");
  Fetch(R"({"engine_area":"a","composition_data":[
      {"id":"c2","score_type":"t","column":"写作","name":"我的一天","cover":"c.png","instruction":"写一写","point":15,
       "lock":1,"hide":0,"create":"2024","new":1},
      {"name":"without id"},
      {"id":"c1","name":"new name"},
      {"id":"c3","column":"写作","name":"My Best Friend"}],
    "composition_score":[{"composition_id":"c2","point":12,"avg_point":11.5,"seq_id":"s9"},
                         {"composition_id":"zz","point":1}]})");
  EXPECT_EQ(Rows("essay"), 3);
  EssayRow c1, c2, c3;
  ASSERT_EQ(EssayTbl::GetEssay("c1", c1), 1);
  EXPECT_EQ(c1.Name, "kept as it was");
  // The homework's essay takes the list's name and column (listed in its column), its draft kept.
  ASSERT_EQ(EssayTbl::GetEssay("c3", c3), 1);
  EXPECT_EQ(c3.Name, "My Best Friend");
  EXPECT_EQ(c3.Column, "写作");
  EXPECT_EQ(c3.Draft, "half written");
  EXPECT_EQ(EssayTbl::GetEssayList("写作").size(), 2u);
  ASSERT_EQ(EssayTbl::GetEssay("c2", c2), 1);
  EXPECT_EQ(c2.Name, "我的一天");
  EXPECT_EQ(c2.Column, "写作");
  EXPECT_EQ(c2.Instruction, "写一写");
  EXPECT_DOUBLE_EQ(c2.MaxScore, 15) << "total_point absent: the essay's point stays the maximum";
  EXPECT_DOUBLE_EQ(c2.Point, 12);
  EXPECT_DOUBLE_EQ(c2.AvgPoint, 11.5);
  EXPECT_EQ(c2.SeqID, "s9");
  EXPECT_EQ(c2.Order, 1);
  EXPECT_EQ(Int("select IsNew from essay where EssayID='c2'"), 1);
  EXPECT_EQ(Rows("RW_Struct"), 0);
  // A stored essay keeps its row but takes the service's new mark of now (written, new no more).
  EssayTbl::UpdateDraft("c2", "draft of mine");
  Fetch(R"({"composition_data":[{"id":"c2","name":"listed again","new":0},{"id":"c1"},{"id":"c3"}]})");
  EXPECT_EQ(Int("select IsNew from essay where EssayID='c2'"), 0);
  ASSERT_EQ(EssayTbl::GetEssay("c2", c2), 1);
  EXPECT_EQ(c2.Name, "我的一天");
  EXPECT_EQ(c2.Draft, "draft of mine");

  // An empty id list deletes nothing.
  EXPECT_EQ(EssayTbl::DeleteEssaysNotIn({}), 0);
  EXPECT_EQ(Rows("essay"), 3);
}

TEST_F(SetListTest, WhichStructureWritersRun) {
  auto seed = [] {
    RWStructRow rw;
    rw.ExamID = "old-rw";
    CReadWriteTable::saveStructRow(rw);
    WordStructRow word;
    word.ID = 99;
    CWordStructTable::insertRow(word);
  };
  struct Case {
    const char* what;
    const char* reply;
    int rw, words;
  } cases[] = {
      {"rw_data without word_data", R"({"rw_data":[{"id":"x1","type":3,"name":"阅读","column":"c","difficulty_rate":0.4},
                                                  {"id":"x2","type":"5"}],
                                       "rw_score":[{"exam_id":"x1","point":8,"total_point":10,"avg_point":7,"complete":100,
                                                    "update":"2024-05-01","last_complete":{"complete":1,"avg_point":6,"point":5}},
                                                   {"exam_id":"x2","point":1,"last_complete":{"avg_point":6,"point":5}}]})",
       2, 1},
      {"composition_data only", R"({"composition_data":[{"id":"c1"}]})", 0, 1},
      {"empty composition_data", R"({"composition_data":[]})", 1, 1},
      {"word_data", R"({"word_data":[{"id":"7","name":"Unit 7","book_id":"3","order":2,"type":12,"set_type":"1"}],
                      "word_score":[{"unit_id":7,"complete":60,"update":"u"},{"unit_id":"8","complete":10}]})",
       0, 2},
  };
  for (const Case& c : cases) {
    Exec("delete from RW_Struct");
    CWordStructTable::deleteAll();
    seed();
    Fetch(c.reply);
    EXPECT_EQ(Rows("RW_Struct"), c.rw) << c.what;
    EXPECT_EQ(Rows("WordStruct"), c.words) << c.what;
  }
  // The last case's word rows: integer keys, the type's text, a score-only row of its own.
  WordStructRow w7 = CWordStructTable::getById(7);
  EXPECT_EQ(w7.Name, "Unit 7");
  EXPECT_EQ(w7.BookID, 3);
  EXPECT_EQ(w7.Complete, 60);
  EXPECT_EQ(w7.UnitID, 7);
  EXPECT_EQ(Text("select FirstColumnID from WordStruct where ID=7"), "12");
  EXPECT_EQ(Int("select complete from WordStruct where UnitID=8"), 10);

  // The first case's rows: scores, the last attempt, defaults without a score.
  seed();
  Fetch(cases[0].reply);
  RWStructRow x1, x2;
  ASSERT_EQ(CReadWriteTable::getStruct("x1", x1), 1);
  EXPECT_EQ(x1.Type, "3");
  EXPECT_EQ(x1.Name, "阅读");
  EXPECT_DOUBLE_EQ(x1.Point, 8);
  EXPECT_DOUBLE_EQ(x1.AvgPoint, 7);
  EXPECT_DOUBLE_EQ(x1.AvgPointLast, 6);
  EXPECT_DOUBLE_EQ(x1.PointLast, 5);
  EXPECT_DOUBLE_EQ(x1.DifficultyRate, 0.4);
  EXPECT_EQ(x1.Order, 1);
  ASSERT_EQ(CReadWriteTable::getStruct("x2", x2), 1);
  EXPECT_DOUBLE_EQ(x2.Point, 1);
  EXPECT_DOUBLE_EQ(x2.PointLast, -1.0) << "a last attempt without its completion is not taken";
  EXPECT_DOUBLE_EQ(x2.DifficultyRate, -1.0);
}

TEST_F(SetListTest, AnRwElementWithoutScoreKeepsItsDefaults) {
  Fetch(R"({"rw_data":[{"id":"x9"}]})");
  RWStructRow row;
  ASSERT_EQ(CReadWriteTable::getStruct("x9", row), 1);
  EXPECT_DOUBLE_EQ(row.Point, -1.0);
  EXPECT_DOUBLE_EQ(row.AvgPoint, -1.0);
  EXPECT_DOUBLE_EQ(row.PointLast, -1.0);
  EXPECT_DOUBLE_EQ(row.AvgPointLast, -1.0);
  EXPECT_DOUBLE_EQ(row.TotalPoint, 0);
}

TEST_F(SetListTest, ClearingTheSetTablesWithAndWithoutEssays) {
  for (bool withEssays : {false, true}) {
    Fetch(R"({"engine_area":"a","data":[{"id":"p1"}],"composition_data":[{"id":"c1"}],"rw_data":[{"id":"x1"}]})");
    Exec("insert into Essay_HW (HomeworkID, EssayID) values ('h1', 'c1')");
    CColumnMarks marks;  // the run's column marks
    marks.Set("Unit 1", 3);
    CResourceUtil::ClearSetTables(withEssays, &marks);
    EXPECT_EQ(Rows("ResourceDetail"), 0);
    EXPECT_EQ(Rows("RW_Struct"), 0);
    EXPECT_EQ(Rows("essay"), withEssays ? 0 : 1);
    EXPECT_EQ(Rows("Essay_HW"), withEssays ? 0 : 1);
    EXPECT_EQ(marks.Count(), 0u);
    Exec("delete from Essay_HW");
  }
}

}  // namespace
