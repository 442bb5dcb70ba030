// Version-2 papers: the set description and package files, and the reader over an unpacked
// paper (repeated questions and steps, the question list, the view operations).
#include <gtest/gtest.h>

#include "client/core/app_paths.h"
#include "client/core/program_config.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/paper/paper_v2_acquire.h"
#include "client/paper/paper_v2_reader.h"
#include "client/paper/paper_v2_util.h"
#include "tests/client/paper/testutil/v2_paper.h"

namespace {

using PaperV2::FormatError;
using PaperV2::PaperStruct;

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const FormatError& e) {
    return e.text;
  }
  return "";
}

class PaperV2FormatTest : public DbFixture {
 protected:
  // The run's data folder the descriptions are read under.
  CString Data() const { return (dir_ + "/data").c_str(); }
};

TEST_F(PaperV2FormatTest, SetDescriptionsAndPackageNames) {
  PaperStruct s;
  CPaperV2Util::ReadSetJson(Data(),
                            R"({"set_id":"77","set_name":"N","template":{"id":"t","url":"/t/aa.zip"},"contents":[)"
                            R"({"code_id":"c1","real_id":"r1","url":"/c/BB.zip","ppr":"/p/cc.zip","min_unit":2},)"
                            R"({"code_id":"c2","real_id":"r2","url":"/c/dd.zip","ppr":"/p/ee.zip","min_unit":"3"}]})",
                            "http://h", "4", s);
  ASSERT_EQ(s.templates.size(), 1u);
  auto& t = *s.templates[0];
  EXPECT_EQ(s.setId, "77");
  EXPECT_EQ(t.url, "http://h/t/aa.zip");
  EXPECT_EQ(t.name, "template0001");
  EXPECT_EQ(t.md5, "aa");
  EXPECT_EQ(t.contents[1]->name, "content00010002");
  EXPECT_EQ(t.contents[1]->pprName, "ppr00010002");
  EXPECT_EQ(t.contents[0]->md5, "BB");
  EXPECT_EQ(t.contents[0]->minUnit, 2);
  EXPECT_EQ(t.contents[1]->minUnit, 0);  // a string is ignored
  EXPECT_EQ(t.contents[1]->zipPath, AppPaths::GetAppDirectory() + "\\load\\paper\\77\\content00010002.zip");
  EXPECT_EQ(t.contents[1]->folder, Data() + "\\77\\content00010002");
  EXPECT_EQ(s.commonFolder, Data() + "\\common\\");

  // The Structs column wins over Struct; a row with neither is a format error.
  ResourceDetailRow row;
  row.PaperPubNo = "66";
  row.Struct = R"({"set_id":"struct","template":{"id":"a","url":"/a.zip"},"contents":[]})";
  row.Structs = R"([{"template":{"id":"b","url":"/b.zip"},"contents":[]}])";
  PaperStruct fromRow;
  CPaperV2Acquire::ReadDescription(row, Data(), fromRow);
  EXPECT_EQ(fromRow.setId, "66");
  EXPECT_EQ(fromRow.templates[0]->id, "b");
  row.Struct = row.Structs = "";
  EXPECT_EQ(ErrorOf([&] {
              PaperStruct p;
              CPaperV2Acquire::ReadDescription(row, Data(), p);
            }),
            "paper struct is empty");

  PaperStruct none;
  CPaperV2Util::ReadSetJson(Data(), R"({"set_id":"8","contents":[]})", "", "4", none);
  EXPECT_TRUE(none.templates.empty());  // no template: no error

  struct Bad {
    const char* name;
    std::function<void()> read;
    const char* error;
  } bad[] = {
      {"not an object",
       [] {
         PaperStruct p;
         CPaperV2Util::ReadSetJson("", "[1]", "", "", p);
       },
       "data format error! "},
      {"template not an object",
       [] {
         PaperStruct p;
         CPaperV2Util::ReadSetJson("", R"({"set_id":"1","template":1,"contents":[]})", "", "", p);
       },
       "field [json_template] incorrect! "},
      {"array form without contents",
       [] {
         PaperStruct p;
         CPaperV2Util::ReadSetTemplates("", R"([{"template":{}}])", "", "1", "", "", p);
       },
       "field [json_contents] miss! "},
      {"set id climbing out",
       [] {
         PaperStruct p;
         CPaperV2Util::ReadSetTemplates("", "[]", "", "../x", "", "", p);
       },
       "set id is not a plain name: ../x"},
      {"set id of the object form",
       [] {
         PaperStruct p;
         CPaperV2Util::ReadSetJson("", R"({"set_id":"a/b","template":{},"contents":[]})", "", "", p);
       },
       "set id is not a plain name: a/b"},
      {"number where a string is expected",
       [] {
         PaperV2::CtrlJson::Value v;
         CPaperV2Util::ParseCtrlJson(R"([{"order":"1","playtime":30}])", v);
       },
       "field [playtime] miss! "},
      {"res.json without exam_list",
       [] {
         PaperV2::ResJson::Value v;
         CPaperV2Util::ParseResJson(R"({"exam_type_list":[{}]})", v);
       },
       "field [exam_list] miss! "},
      {"Content.json info not an object",
       [] {
         PaperV2::ContentJson::Value v;
         CPaperV2Util::ParseContentJson(R"({"info":"x"})", v);
       },
       "data format error! "},
  };
  for (const Bad& b : bad) EXPECT_EQ(ErrorOf(b.read), b.error) << b.name;

  // File readers: the path prefixes the error; two readers leave the record empty instead.
  CString missing = (dir_ + "/none/res.json").c_str();
  EXPECT_EQ(ErrorOf([&] { PaperV2::ResJson::Value v; CPaperV2Util::ReadResJson(missing, v); }),
            missing.str() + ": read file failed! ");
  PaperV2::DataJson::Value data;
  CPaperV2Util::ReadDataJson(missing, data);
  EXPECT_FALSE(data.present);
  testutil::WriteText(dir_ + "/ctrl.json", R"([{"order":1}])");
  EXPECT_EQ(ErrorOf([&] { PaperV2::CtrlJson::Value v; CPaperV2Util::ReadCtrlJson((dir_ + "/ctrl.json").c_str(), v); }),
            dir_ + "/ctrl.json: field [order] miss! ");
}

class PaperV2ReaderTest : public PaperV2FormatTest {
 protected:
  std::shared_ptr<PaperStruct> Install(const paperfix::V2Paper& paper) {
    paperfix::V2Served served = paperfix::BuildV2(paper);
    auto s = std::make_shared<PaperStruct>();
    CPaperV2Util::ReadSetTemplates(Data(), served.structs.c_str(), "http://h", "900", "P", "4", *s);
    v2test::Unpack(paper, *s);
    return s;
  }
  // Reads the paper and builds the rows, as the import does.
  void Read(const std::vector<CString>& questions = {}) {
    paper_ = Install(v2test::Paper());
    reader_.SetQuestionList(questions);
    ASSERT_TRUE(reader_.ReadPackage(paper_));
    reader_.BuildItemCtrlRows(1, steps_);
    reader_.BuildItemRows(1, 1, 1, items_);
  }
  std::shared_ptr<PaperStruct> paper_;
  CPaperV2Reader reader_;
  std::vector<ItemCtrlRow> steps_;
  std::vector<ItemRow> items_;
};

TEST_F(PaperV2ReaderTest, RepeatedQuestionsAndSteps) {
  Read();
  auto& exam = *paper_->templates[0]->res->examTypes[0]->exams[0];
  ASSERT_EQ(exam.questions.size(), 3u);
  EXPECT_EQ(exam.count, "3");
  std::string scores, orders;
  for (auto& q : exam.questions) {
    scores += q->score.str() + " ";
    orders += q->order.str() + " ";
  }
  EXPECT_EQ(scores, "3.330000 3.330000 3.340000 ");
  EXPECT_EQ(orders, "1 2 3 ");
  std::string rows;
  for (auto& r : steps_) {
    rows += std::to_string(r.Serial) + ":" + r.PublishID.str() + ":" + r.Filename.str() + ":" + r.Playhint.str() + ":" +
            std::to_string(r.Playtime) + " ";
  }
  EXPECT_EQ(rows,
            "1:r7_0:intro.html::3 2:r7_1:r7_a1.mp3:say b1:11 3:r8_1:q.html::0 4:r7_2:r7_a2.mp3:say b2:12 "
            "5:r7_3:r7_a3.mp3:say b3:13 ");
}

TEST_F(PaperV2ReaderTest, ViewsPathsAndFiles) {
  Read({"r7_1", "r7_3", "r8_1", "r8_2", "r8_3", "r9_1"});
  const CString c1 = paper_->templates[0]->contents[0]->folder;
  CString page, data, materials, numbers;
  ASSERT_TRUE(reader_.GetItemView("1", page, data, materials, numbers));
  EXPECT_EQ(page, Data() + "\\common\\pc-listen.html");
  CString slashed = c1;
  slashed.Replace('\\', '/');
  EXPECT_EQ(data.str(), R"({"pic":[{"url":")" + slashed.str() + R"(/material/pic.png"}],"title":"Hi Tom",)"
                        R"("content":"Hello Tom <span class=\"color_repeat\">world</span>"})");
  EXPECT_EQ(materials.str(), "[\"" + slashed.str() + "/material/\"]");
  EXPECT_EQ(numbers, "1,3");
  EXPECT_FALSE(reader_.GetItemView("2", page, data, materials, numbers));  // not a page step
  EXPECT_FALSE(reader_.GetItemView("99", page, data, materials, numbers));

  CString path, area, route;
  ASSERT_TRUE(reader_.GetPprPath(4, path));
  EXPECT_EQ(path, paper_->templates[0]->contents[0]->pprFolder + "\\ppr\\2.ppr");
  ASSERT_TRUE(reader_.GetEngineType(2, area, route));
  EXPECT_EQ(area, "gd");
  EXPECT_EQ(route, "RidiruVI");  // "study"
  ASSERT_TRUE(reader_.GetStepFile(2, path));
  EXPECT_EQ(path, c1 + "\\material\\r7_a1.mp3");
  ASSERT_TRUE(reader_.GetStepFile(1, path));
  EXPECT_EQ(path, paper_->templates[0]->folder + "\\material\\intro.html");
  ASSERT_TRUE(reader_.GetMediaFile("r7_1.mp3", path));
  EXPECT_EQ(path, c1 + "\\material\\content.mpg");  // mpg before mp4
  EXPECT_TRUE(reader_.FindMaterialFile("r7content.mp4", path));
  EXPECT_FALSE(reader_.FindMaterialFile("r7../../../res.json", path));
  EXPECT_FALSE(reader_.GetMediaFile("nobody", path));

  ASSERT_TRUE(reader_.GetAnswerView("3", page, data, materials, numbers));
  EXPECT_EQ(page, Data() + "\\common\\pc-listen-answer.html");
  EXPECT_EQ(data.str(), std::string("[") + R"({"info":{"q":"?"},"structure_type":"collector.choose"})" + "]");
  EXPECT_EQ(numbers, "1,3/1,2,3/1");

  // Items of the second template (no ctrl.json): data.json was read.
  ASSERT_EQ(items_.back().PublishID, "r9_1");
  int last = items_.back().Item_order;
  ASSERT_TRUE(reader_.GetListenView(last, page, data, materials));
  EXPECT_EQ(data.str(), R"({"tr":"译文"})");
  EXPECT_TRUE(reader_.HasTranslation(last));
  ASSERT_TRUE(reader_.GetMaterialPath(last, path));
  EXPECT_EQ(path, paper_->templates[1]->contents[0]->folder + "\\material\\a.mp3");
  EXPECT_FALSE(reader_.GetListenView(1, page, data, materials));  // content of a ctrl template: no data.json
  EXPECT_TRUE(reader_.HasCtrlSteps());
}

TEST_F(PaperV2ReaderTest, QuestionListKeepsOnlyItsUnitsStepsAndAnswers) {
  Read({"r8_2"});
  auto& res = *paper_->templates[0]->res;
  auto& choose = *res.examTypes[1]->exams[0];
  ASSERT_EQ(choose.questions.size(), 1u);
  EXPECT_EQ(choose.questions[0]->count, "1");
  EXPECT_EQ(choose.questions[0]->score, "2.000000");  // a third of 6
  EXPECT_EQ(choose.count, "1");
  EXPECT_TRUE(res.examTypes[0]->exams[0]->questions.empty());
  EXPECT_EQ(res.examTypes[0]->count, "0");
  EXPECT_EQ(res.setScore, "2.000000");
  std::string kept;
  for (auto& r : steps_) kept += r.PublishID.str() + " ";
  EXPECT_EQ(kept, "r7_0 r8_1 ");  // "0" steps stay; r8's step 2 is in the list
  auto& answers = paper_->templates[0]->contents[1]->info->codes[0]->arrayItems;
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].xth, "2");
}

TEST_F(PaperV2ReaderTest, TemplateWithoutStepsAndUnsafeNames) {
  paperfix::V2Paper p = v2test::Paper();
  p.templates.erase(p.templates.begin());
  auto s = Install(p);
  CPaperV2Reader reader;
  ASSERT_TRUE(reader.ReadPackage(s));
  EXPECT_FALSE(reader.HasCtrlSteps());
  EXPECT_TRUE(s->templates[0]->contents[0]->data->present);

  // A data.json "audio" that climbs out of the material folder is refused.
  paperfix::V2Paper evil = v2test::Paper();
  evil.templates[1].contents[0].files[2].second = R"({"audio":"../../../../secret"})";
  auto es = Install(evil);
  CPaperV2Reader r2;
  ASSERT_TRUE(r2.ReadPackage(es));
  std::vector<ItemRow> items;
  r2.BuildItemRows(1, 1, 1, items);
  CString path = "unchanged";
  EXPECT_FALSE(r2.GetMaterialPath(items.back().Item_order, path));
  EXPECT_EQ(path, "unchanged");

  // A step name that climbs out is refused; a broken file fails the read with its path.
  paperfix::V2Paper steps = v2test::Paper();
  steps.templates[0].files[1].second =
      R"([{"order":"1","subid":"{{c1}}_../../x","dirtype":"content","filetype":"action.record","filename":"../../x"}])";
  auto ss = Install(steps);
  CPaperV2Reader r3;
  ASSERT_TRUE(r3.ReadPackage(ss));
  std::vector<ItemCtrlRow> rows;
  r3.BuildItemCtrlRows(1, rows);
  EXPECT_FALSE(r3.GetStepFile(1, path));
  EXPECT_FALSE(r3.GetPprPath(1, path));

  CString res = ss->templates[0]->folder + "/res.json";
  res.Replace('\\', '/');
  testutil::WriteText(res.str(), "{broken");
  CPaperV2Reader r4;
  EXPECT_FALSE(r4.ReadPackage(ss));
  EXPECT_NE(Log().find("[paperv2 read failed] "), std::string::npos);
}

}  // namespace
