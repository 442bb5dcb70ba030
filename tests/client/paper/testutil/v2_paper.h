/*
 * Builds a paper in memory and gives tests two ways to use it. For a download, the value goes
 * through paperfix::BuildV2, whose files are served and whose structs string belongs in the
 * resource row, as ServedImport does. For a test without a server, the same value is written
 * straight to disk, each package into the folder a PaperStruct names for it. The two are matched
 * by position, so the PaperStruct must describe the same paper, with templates and contents in the
 * same order.
 */
#pragma once
// A small version-2 paper for tests. Template 1 has steps (ctrl.json): a repeated reading exam
// of content c1 (real id r7, three info_extra groups) and a choice exam of content c2 (r8, three
// answers). Template 2 has no steps: content c3 (r9) with data.json.
#include <string>

#include "client/db/resource_tables.h"
#include "client/paper/paper_v2_util.h"
#include "tools/paperfixture/package_zip.h"

namespace v2test {

// The JSON names a content by its codeId in double braces, while the recording under material
// carries the realId. With {{c1}} read as r7 and #A# as a1, step 2's {{c1}}_#A#.mp3 becomes
// r7_a1.mp3, the one mp3 that c1 has.
inline paperfix::V2Paper Paper() {
  paperfix::V2Template t1;
  t1.id = "T1";
  // The scores add up: 10 for reading and 6 for the three choices make the set_score of 16. Step 1
  // takes title from the template's own info.json, and text, hl and img from that of c1, so a
  // code_id must be renamed on both sides.
  t1.files = {
      {"res.json",
       R"({"set_score":"16","exam_type_list":[)"
       R"({"exam_type_order":"1","exam_type_name":"Read","exam_type_collect":"collector.repeat","exam_type_score":"10","exam_type_count":"1",)"
       R"("exam_list":[{"exam_order":"1","exam_id":"{{c1}}","exam_score":"10","exam_count":"1",)"
       R"("exam_info":[{"id":"#NAME#","value":"Tom"}],)"
       R"("question_list":[{"question_order":"1","question_count":"1","question_score":"10","evaluation_type":"read_sentence","engine_area":"gd","engine_type":"study"}]}]},)"
       R"({"exam_type_order":"2","exam_type_name":"Choose","exam_type_score":"6","exam_type_count":"3",)"
       R"("exam_list":[{"exam_order":"1","exam_id":"{{c2}}","exam_score":"6","exam_count":"3",)"
       R"("question_list":[{"question_order":"1","question_count":"3","question_score":"6","evaluation_type":"choose","engine_area":"","engine_type":"pexa"}]}]}]})"},
      {"ctrl.json",
       R"([{"order":"1","subid":"{{c1}}_0","dirtype":"templet","filetype":"view.html","filename":"intro.html","playtime":"3","Extendedfield1":"0",)"
       R"("model_pc":{"htmlmodel":"m","jsparam":[{"classname":"title","source":"templet","code_id":"title"},)"
       R"({"classname":"content","source":"content","code_id":"text"},{"classname":"content_highlight","source":"content","code_id":"hl"},)"
       R"({"classname":"pic","source":"content","code_id":"img"}]}},)"
       R"({"order":"2","subid":"{{c1}}_1","dirtype":"content","filetype":"action.record","filename":"{{c1}}_#A#.mp3","playhint":"say #B#","playtime":"10","Extendedfield1":"1"},)"
       R"({"order":"3","subid":"{{c2}}_1","dirtype":"content","filetype":"view.html","filename":"q.html","playtime":"0","Extendedfield1":"2"}])"},
      {"info.json", R"([{"code_id":"title","code_class":"","code_type":"txt","code_value":"Hi #NAME#"}])"},
      {"material/intro.html", "<p>intro</p>"}};
  paperfix::V2Content c1;
  c1.codeId = "c1";
  c1.realId = "r7";
  c1.files = {
      {"info.json",
       R"([{"code_id":"text","code_class":"","code_type":"txt","code_value":"Hello #NAME# world"},)"
       R"({"code_id":"hl","code_class":"","code_type":"txt","code_value":"world"},)"
       R"({"code_id":"img","code_class":"","code_type":"image","code_value":"pic.png"}])"},
      {"Content.json", R"({"info":{"value":"read aloud"},"structure_type":"collector.read"})"},
      {"info_extra.json",
       R"([[{"id":"#A#","value":"a1"},{"id":"#B#","value":"b1"},{"id":"#T#","value":"11"}],)"
       R"([{"id":"#A#","value":"a2"},{"id":"#B#","value":"b2"},{"id":"#T#","value":"12"}],)"
       R"([{"id":"#A#","value":"a3"},{"id":"#B#","value":"b3"},{"id":"#T#","value":"13"}]])"},
      {"material/content.mp4", "mp4"},
      {"material/content.mpg", "mpg"},
      {"material/r7_a1.mp3", "audio"}};
  c1.pprFiles = {{"ppr/1.ppr", "ppr one"}, {"ppr/2.ppr", "ppr two"}};
  paperfix::V2Content c2;
  c2.codeId = "c2";
  c2.realId = "r8";
  c2.minUnitJson = "\"2\"";  // a string: ignored
  // The answers are a JSON array inside a JSON string, hence the escaped quotes. Each stid repeats
  // the realId literally, and xth runs from 1 to 3 to match the question_count in res.json.
  c2.files = {{"info.json",
               R"([{"code_id":"answer","code_class":"","code_type":"json_array","code_json_array":)"
               R"("[{\"stid\":\"r8\",\"xth\":\"1\",\"answer\":\"A\"},{\"stid\":\"r8\",\"xth\":\"2\",\"answer\":\"B\"},{\"stid\":\"r8\",\"xth\":\"3\",\"answer\":\"C\"}]"}])"},
              {"Content.json", R"({"info":{"q":"?"},"structure_type":"collector.choose"})"},
              {"info_extra.json", "[]"}};
  c2.pprFiles = {{"ppr/1.ppr", "p"}};
  // The contents are copied here, so c1 and c2 must be complete by now; a later change to them
  // would not reach t1.
  t1.contents = {c1, c2};

  paperfix::V2Template t2;
  t2.id = "T2";
  t2.files = {{"res.json",
               R"({"set_score":"4","exam_type_list":[{"exam_type_order":"1","exam_type_name":"Words","exam_type_score":"4","exam_type_count":"1",)"
               R"("exam_list":[{"exam_order":"1","exam_id":"{{c3}}","exam_score":"4","exam_count":"1",)"
               R"("question_list":[{"question_order":"1","question_count":"1","question_score":"4","evaluation_type":"read_word","engine_area":"gd","engine_type":"pexa"}]}]}]})"}};
  paperfix::V2Content c3;
  c3.codeId = "c3";
  c3.realId = "r9";
  c3.files = {{"info.json", R"([{"code_id":"translate","code_class":"","code_type":"txt","code_value":"译文"},{"code_id":"value","code_class":"","code_type":"txt","code_value":""}])"},
              {"Content.json", R"({"info":{"value":"word three"},"structure_type":"collector.read"})"},
              {"data.json",
               R"({"exam_type":"w","audio":"a.mp3","recordtime":"5","model_pc":{"htmlmodel":"h","jsparam":[{"classname":"tr","source":"content","code_id":"translate"}]}})"},
              {"material/a.mp3", "a"}};
  c3.pprFiles = {{"ppr/1.ppr", "p3"}};
  t2.contents = {c3};

  paperfix::V2Paper paper;
  paper.templates = {t1, t2};
  return paper;
}

// The resource row of the paper served under baseUrl.
inline ResourceDetailRow Row(const std::string& pubNo, const std::string& structs, const std::string& baseUrl) {
  // ServedImport::Import overwrites NewStruct, Structs and BaseURL, so a row meant for it can be
  // made with empty strings for the last two. ResID is fixed, so two papers in one test share it
  // unless the caller changes it.
  ResourceDetailRow row;
  row.ResID = "res1";
  row.PaperPubNo = pubNo.c_str();
  row.PaperName = "Paper V2";
  row.Type = "4";
  row.Column = "Unit 1";
  row.NewStruct = 1;
  row.Structs = structs.c_str();
  row.BaseURL = baseUrl.c_str();
  return row;
}

// Writes the packages of the paper unpacked into their folders (no download).
inline void Unpack(const paperfix::V2Paper& paper, const PaperV2::PaperStruct& s) {
  auto put = [](const std::string& folder, const paperfix::ZipEntries& files) {
    for (const auto& [name, bytes] : files) paperfix::WriteFile(folder + "/" + name, bytes);
  };
  // Works on a copy, and turns the separators to match the forward slashes in the entry names that
  // put appends.
  auto native = [](const CString& path) {
    CString p = path;
    p.Replace('\\', '/');
    return p.str();
  };
  // The paper sets the loop bounds and s is indexed without a check, so s needs at least as many
  // templates and contents. Entry paths are kept below each folder: ppr/1.ppr ends up as
  // pprFolder/ppr/1.ppr.
  for (std::size_t t = 0; t < paper.templates.size(); ++t) {
    put(native(s.templates[t]->folder), paper.templates[t].files);
    for (std::size_t c = 0; c < paper.templates[t].contents.size(); ++c) {
      put(native(s.templates[t]->contents[c]->folder), paper.templates[t].contents[c].files);
      put(native(s.templates[t]->contents[c]->pprFolder), paper.templates[t].contents[c].pprFiles);
    }
  }
}

}  // namespace v2test
