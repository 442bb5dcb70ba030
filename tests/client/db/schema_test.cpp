// The shipped database against what the client's statements and readers rely on: table names,
// column names in their exact case and order, positional insert widths and the keys.
#include <set>
#include <sstream>
#include <vector>

#include "tests/client/db/testutil/db_fixture.h"

namespace {

// One table and its expected columns. Blanks separate the names, so a column name containing a
// blank could not be written in this form.
struct TableColumns {
  const char* table;
  const char* columns;  // in declared order, separated by blanks
};

// Every table the client uses, with every column in the case the readers take it by name.
const TableColumns kTables[] = {
    {"User", "Account Name Cover CoverID Token AutoLogin CurResItemID Password SavePwd Mail School_year_id Grade_id "
             "Province_id City_id PrivacyVersion UserType"},
    {"Config", "Section Entry Value UpdateTime"},
    {"AdvertSetting", "ID Type IsShow ShowDate"},
    {"UserOper", "Action ActionDesc RecordTime"},
    {"WordDict", "Word AudioUrl_EN AudioUrl_US Trans Spell_EN Spell_US"},
    {"Paper", "PaperID Paper_mc Paper_jc Publish_no Publish_mc Lev1_no Lev1_mc Lev2_no Lev2_mc Filename Score_max "
              "Section_count Item_count Paper_order Category Interface_sim"},
    {"Section", "SecID Sec_mc Paperid Category Sec_order Score_max Item_count SecTypeID"},
    {"SecType", "SecTypeID SecTypeName PaperID LastAccessItemID"},
    {"Item", "ItemID Item_mc PublishID Publish_no Publish_xh PaperID SecID Category Item_order Score_max Min_Unit"},
    {"Word", "ItemID Publishid PaperID SecID Score_max Content Content_bz Translate Analyze Symbol_std Symbol_split "
             "Symbol_norv AudioFilename BeginTime EndTime Role"},
    {"ItemCtrl", "PublishID PaperID Serial Playtype Filename Fileparams Playtime Playparams Playhint Synchro Title "
                 "Titledesc extendedfield1 extendedfield2"},
    {"PaperCtrl", "PaperID Serial Playtype Filename Fileparams Playtime Playparams Playhint Synchro Title Titledesc"},
    {"HistoryScore", "PaperID SecID ItemID Score EngineScore MaxScore Integrity Fluency Accuracy WordList WordSyll "
                     "WordTone Answer RecordTime RecordFile XMLFile RecordFileUrl XMLFileUrl IsRecordDownload "
                     "IsXmlDownload SyllAccentScore StandardScore RawEngineScore SeqID"},
    {"HistoryScore_HW", "PaperID SecID ItemID Score EngineScore MaxScore Integrity Fluency Accuracy WordList WordSyll "
                        "WordTone Answer RecordTime RecordFile XMLFile RecordFileUrl XMLFileUrl IsRecordDownload "
                        "IsXmlDownload SyllAccentScore StandardScore RawEngineScore SeqID"},
    {"ScoreForChoose", "PaperID SecID ItemID EntityID Order Score MaxScore Choose Answer IsUpdated RecordTime"},
    {"ScoreForChoose_HW", "PaperID SecID ItemID EntityID Order Score MaxScore Choose Answer IsUpdated RecordTime"},
    {"FileMD5", "PaperPubNo MD5 RecordTime"},
    {"SpecMarkType", "PaperPubNo ItemPubID EntityID Order MarkType RecordTime"},
    {"LastAccess", "PaperID SecID LastAccessItemID HomeworkID"},
    {"lastselectmode", "PaperPubNo lastmode HomeworkID"},
    {"lastSelectCol", "type selcol"},
    {"PPRRes", "Reserved entityid ord resid marktype"},
    {"PPRResMtl", "MaterialID resid mark_type"},
    {"RecDataForUpload", "RecID UserID Resource_id Serial_id Detail_file_id Upload_File_Id Entity_Id Entity_OrderId "
                         "PaperItemType PaperID Score ScoreJson XmlPath FilePath IsUploadData IsUploadXml IsUploadRec "
                         "C_Time IsMissed HomeworkID MistakeID UseTime Correct WavUrl XMLUrl SeqID Retry"},
    {"TLMLog", "LogID MsgType EventID EventLabel EventMsg EventDuration LogTime IsHandled"},
    {"MarkLog", "LogID RecordStatus UploadStatus UploadFileID MarkCount PointCount ResultStatus UseTime System "
                "MarkType Memo IsHandled AICloudChannel AICloudErrCode"},
    {"ResourceDetail", "ResID PaperPubNo Type Column PaperName EngineArea Link Point TotalPoint AvgPoint CompleteRate "
                       "IsPaperNew Order UnitName FollowType Introduction ModuleName Hide Lock NewStruct Struct "
                       "BaseURL Structs CreateTime IsNew DifficultyRate ParentID Show UnitID BookID"},
    {"ResourceList", "ID ResID EngineArea ConfigUrl Name Year Grade Cover Account StudentNo StudentName StudentCover "
                     "FamilyPhone ClassName TeacherGivenName TeacherFirstName TeacherCover SchoolProvince SchoolCity "
                     "SchoolArea SchoolName Status Desc Instruction Mobile CanChangeStudentName CurrentType "
                     "CanAddClass SchoolLevel ClassID ParentID ParentName ParentResID ProductID ClassGrade EngineType"},
    {"setcolumn", "L1_id L1_name L2_id L2_name Order Downloaded SetCount Complete AvgPoint Text ResID"},
    {"RW_Comb", "ID HomeworkID ExamID Name Content Point TotalPoint ModuleName"},
    {"RW_Ques", "ID CombID Name Content Type ModuleName"},
    {"RW_Info", "QuesID CombID Analysis Choose Content Translate Tag Answer keyword Type Order PreOrder HasNext Point"},
    {"RW_Result", "HomeworkID ExamID CombID QuesID Input Answer CTime Order IsHandled IsMissed Point MaxPoint"},
    {"RW_Result_Sub", "HomeworkID ExamID CombID QuesID Input Answer CTime Order IsHandled IsMissed Point"},
    {"RW_Result_Ex", "HomeworkID ExamID CombID QuesID Answer Input CTime Order IsHandled Point"},
    {"RW_Struct", "ExamID Type column Lock Name Point PointLast TotalPoint AvgPoint AvgPointLast Complete Order Hide "
                  "Update SubmitTime CreateTime IsNew DifficultyRate"},
    {"PptPage", "PptID Id PId Caption Html Ppr Order"},
    {"WordPracHist", "QuesID WordID Ord Finish QuesType Option Answer UnitID QuesTypeStatus IsFullMode"},
    {"WordStruct", "BookID Column Create Hide ID Lock Name New Order SetModuleID SetType Type Complete FirstColumnID "
                   "UnitID Update"},
    {"homeworklist",
     "UserNo HomeworkID Set_ID Begin End IsFinished IsExpired Point AvgPoint TotalPoint Complete Status Expire EssayID "
     "SeqID Exam Remark Marked NeedMark ShowAnswerTime UnitName Column Type Name Use_time Limit_time SetType Lock "
     "FirstColumnID FirstColumnName SetModuleID SetModuleName EngineArea Link FollowType Introduction offline ResID "
     "ShowRank Operation Competition LastUseTime SubmitTime RegionName RejectScore Overtime AllowOvertime PlanType Week "
     "HWOrd ParentHWID PlanBegin Mock DifficultyRate PassLine Pass OnSentence PractiseCount CompleteCount"},
    {"essay", "EssayID ScoreType Column Name BackendName Cover Instruction Desc Draft MaxScore Point AvgPoint SeqID "
              "CreateTime Order Hide IsNew HasChild ActiveChildID ChildIDList"},
    {"EssayChild", "EssayID Desc"},
    {"Essay_HW", "HomeworkID EssayID Draft MaxScore Point AvgPoint SeqID CreateTime ModuleName ModuleID name "
                 "ActiveChildID"},
    {"Essay_Write", "ExamID ModuleName ModuleID EssayID Draft MaxScore Point AvgPoint SeqID CreateTime name "
                    "ActiveChildID"},
    {"DubVideo", "HomeworkID DubID FileID FileTitle Status UpdateTime"},
};

// Splits at white space. The long column lists are made of adjacent string literals, which the
// compiler joins without a separator, so each piece but the last must end in a blank: without the
// one after Grade_id, the User list would contain the single name Grade_idProvince_id.
std::vector<std::string> Words(const char* text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Asks SQLite itself for the columns: table_info gives one row per column, in declared order. An
// unknown table gives no rows and no error, so a missing table shows up as an empty list that
// differs from the expected one.
std::vector<std::string> DeclaredColumns(const std::string& table) {
  std::vector<std::string> names;
  CppSQLite3Query q = CBaseOpr::execQuery(("PRAGMA table_info(" + table + ")").c_str());
  for (; !q.eof(); q.nextRow()) names.push_back(q.getStringField("name"));
  return names;
}

using SchemaTest = DbFixture;

// Compares whole lists, so a missing, additional, renamed or moved column fails, and so does a
// change of case. The order matters because positional inserts fill the columns from left to
// right; the case matters because readers fetch fields by name.
TEST_F(SchemaTest, EveryTableHasExactlyTheColumnsTheClientReads) {
  for (const TableColumns& t : kTables) {
    // The table name is added to the message because the loop goes on after a mismatch, and one
    // run can report several tables.
    EXPECT_EQ(DeclaredColumns(t.table), Words(t.columns)) << t.table;
  }
}

// Complements the column check, which looks just at the tables it lists. A table added to the
// database has to be entered in kTables too, or this comparison fails.
TEST_F(SchemaTest, HoldsNoOtherTable) {
  std::set<std::string> expected;
  for (const TableColumns& t : kTables) expected.insert(t.table);
  std::set<std::string> actual;
  // The pattern leaves out SQLite's own tables, such as sqlite_sequence, which exists as soon as a
  // table has an AUTOINCREMENT key.
  CppSQLite3Query q =
      CBaseOpr::execQuery("select name from sqlite_master where type='table' and name not like 'sqlite_%'");
  for (; !q.eof(); q.nextRow()) actual.insert(q.getStringField("name"));
  // The sets ignore the order of creation but compare names exactly, including case, although
  // SQLite itself accepts table names in any case.
  EXPECT_EQ(actual, expected);
}

// The positional inserts give one value per column: the statements' widths fit the tables.
TEST_F(SchemaTest, PositionalInsertWidths) {
  // The numbers are written out and not derived from kTables, because they stand for the number of
  // values in the statements. When a column is added to one of these tables, its positional insert
  // and the width here have to change with it.
  const struct {
    const char* table;
    int values;
  } widths[] = {{"User", 16},        {"setcolumn", 11},    {"WordPracHist", 10},  {"WordStruct", 16},
                {"RW_Struct", 18},   {"ResourceList", 36}, {"FileMD5", 3},        {"SpecMarkType", 6},
                {"LastAccess", 4},   {"lastselectmode", 3}, {"lastSelectCol", 2}, {"PPRRes", 5},
                {"PPRResMtl", 3},    {"homeworklist", 59}, {"essay", 20},         {"EssayChild", 2},
                {"DubVideo", 6}};
  for (const auto& w : widths) {
    std::string values;
    // For FileMD5 with a width of 3 this builds '1', '1', '1'. The quoted digit suits text and
    // number columns alike, since SQLite converts it to a number where the column's type asks for
    // one.
    for (int i = 0; i < w.values; ++i) values += i == 0 ? "'1'" : ", '1'";
    // SQLite refuses an insert without a column list when the number of values differs from the
    // number of columns, so a result of 1 row proves that the width fits.
    EXPECT_EQ(Exec(std::string("insert into ") + w.table + " values(" + values + ")"), 1) << w.table;
  }
}

// Rows of these three tables are addressed by a key that the database hands out. A key used twice
// could make a late update or delete for a removed row hit a newer one, so the keys must keep
// rising even after deletes.
TEST_F(SchemaTest, KeysAssignedByTheDatabaseRise) {
  const struct {
    // The column is just something to insert a value into, so that the key can be left out of the
    // statement.
    std::string table, key, column;
  } queues[] = {{"RecDataForUpload", "RecID", "UserID"}, {"TLMLog", "LogID", "IsHandled"},
                {"MarkLog", "LogID", "IsHandled"}};
  for (const auto& [table, key, column] : queues) {
    // Gives the keys 1 and 2, provided that the table has had no rows before.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Exec("insert into " + table + "(" + column + ") values(0)"), 1) << table;
    // A deleted highest key is not handed out again.
    Exec("delete from " + table + " where " + key + "=2");
    // A plain integer key would continue from the highest key present, 1, and hand out 2 again.
    // With AUTOINCREMENT the highest key ever used is remembered, so this row gets 3.
    Exec("insert into " + table + "(" + column + ") values(0)");
    EXPECT_EQ(Int("select max(" + key + ") from " + table), 3) << table;
    // Guards against a key column that merely accepts a missing value, which would leave rows that
    // cannot be addressed by key.
    EXPECT_EQ(Int("select count(*) from " + table + " where " + key + " is null"), 0) << table;
  }
  // Names one column and leaves out Retry, so the 0 read below is the column's default. The value
  // 'u' tells this row from those inserted in the loop with UserID 0.
  Exec("insert into RecDataForUpload(UserID) values('u')");
  EXPECT_EQ(Text("select Retry from RecDataForUpload where UserID='u'"), "0");
}

// Order is the key assigned by the database here, so the page order is the order of insertion. The
// name is an SQL keyword and needs the brackets.
TEST_F(SchemaTest, PptPageOrderRestartsAfterItsSequenceIsReset) {
  Exec("insert into PptPage(PptID, Id) values('p', 'a')");
  Exec("insert into PptPage(PptID, Id) values('p', 'b')");
  EXPECT_EQ(Int("select [Order] from PptPage where Id='b'"), 2);
  // Deleting the rows does not reset the counter: with this statement alone the next page would
  // get 3.
  Exec("delete from PptPage;");
  // Drops the remembered highest key, so numbering starts at 1 again. The name is compared as text
  // and has to match the table's spelling exactly.
  Exec("DELETE FROM sqlite_sequence WHERE name = 'PptPage';");
  Exec("insert into PptPage(PptID, Id) values('p', 'c')");
  EXPECT_EQ(Int("select [Order] from PptPage where Id='c'"), 1);
}

// A replace removes the row that has the same unique key and inserts the new one. Without such a
// key it would merely add rows, so these checks pin down the keys that the client's replace
// statements depend on.
TEST_F(SchemaTest, ReplaceIntoKeys) {
  Exec("replace into WordDict(Word, Trans) values('apple', 'a')");
  Exec("replace into WordDict(Word, Trans) values('apple', 'b')");
  // Word is the key: the second translation takes the place of the first, and one row remains.
  EXPECT_EQ(Int("select count(*) from WordDict"), 1);
  Exec("replace into PPRRes values('', 'e1', 1, 'r1', 'm')");
  Exec("replace into PPRRes values('', 'e1', 1, 'r2', 'm')");
  // The entity is the same but ord is 2, so this row is added beside the other. The row before it
  // repeated entity and ord with a new resid and replaced r1, which leaves two rows in all.
  Exec("replace into PPRRes values('', 'e1', 2, 'r3', 'm')");
  EXPECT_EQ(Int("select count(*) from PPRRes"), 2);
  EXPECT_EQ(Text("select resid from pprres where entityid='e1' and ord=1"), "r2");
  Exec("replace into PPRResMtl values('m1', 'r1', 'k')");
  // MaterialID alone decides here: the same m1 with another resid replaces the row, and the lookup
  // finds r2.
  Exec("replace into PPRResMtl values('m1', 'r2', 'k')");
  EXPECT_EQ(Text("select resid from pprresmtl where MaterialID='m1'"), "r2");
}

}  // namespace
