/*
 * Builds listening papers for tests, in two formats, from string literals and the caller's media
 * bytes. For the first format, ListenPaperV1 fills the package and ListenPaperFiles the pages and
 * audio; both walk kListenItems, so the ids and file names in that table hold the two together.
 * For the second, ExamType and Step write JSON that names a content by a placeholder such as
 * {{c1}}, and the paper must hold a content with that codeId. Only WriteListenPaperFiles writes to
 * disk. The JSON helpers insert values as they are, so a text passed in must already be valid
 * inside a JSON string.
 */
#include "tools/paperfixture/listen_papers.h"

#include <algorithm>

#include "platform/win/file.h"
#include "tools/paperfixture/common_pages.h"

namespace paperfix {

namespace {

// The items: publish id, steps.
struct ListenItemSteps {
  const char* id;
  const char* steps;
};

// The raw strings need the j delimiter because the script step has a closing bracket directly
// followed by a quote, which would end a plain raw string. Row order becomes the item order in
// paper.ctrl. Each wav name used here must be among the files ListenPaperFiles puts under
// material, and a record step repeats its item's id as filename.
const ListenItemSteps kListenItems[] = {
    {"C_1",
     R"j({"set":[{"type":"view.html","filename":"view.html","playtime":0},)j"
     R"j({"type":"script","filename":"viewpng('#ffffff')","playtime":0},)j"
     R"j({"type":"changetext","filename":"setTitle","fileparams":"[one,two]","playtime":0},)j"
     R"j({"type":"file.audio","filename":"listen.wav","playhint":"请听录音","playtime":0},)j"
     R"j({"type":"wait","playhint":"请作答","playtime":5}]})j"},
    {"C_2", R"j({"set":[{"type":"view.html","filename":"view.html","playtime":0},{"type":"wait","playtime":5}]})j"},
    {"C_3", R"j({"set":[{"type":"view.html","filename":"view.html","playtime":0},{"type":"wait","playtime":5}]})j"},
    {"C_4", R"j({"set":[{"type":"view.html","filename":"view.html","playtime":0},{"type":"wait","playtime":5}]})j"},
    {"R_1",
     R"j({"set":[{"type":"view.html","filename":"view.html","playtime":0},)j"
     R"j({"type":"file.audio","filename":"read.wav","playhint":"请听录音","playtime":0},)j"
     R"j({"type":"pause","fileparams":"record","playhint":"点击开始录音","playtime":0},)j"
     R"j({"type":"action.record","filename":"R_1","playhint":"请朗读","playtime":3}]})j"},
    {"R_2",
     R"j({"set":[{"type":"view.html","filename":"view.html","playtime":0},)j"
     R"j({"type":"action.record","filename":"R_2","playhint":"请朗读","playtime":3}]})j"},
    {"T_1",
     R"j({"set":[{"type":"view.html","filename":"view.html","playtime":0},)j"
     R"j({"type":"pause","fileparams":"play","playhint":"点击开始","playtime":0},)j"
     R"j({"type":"file.audio","filename":"topic.wav","playhint":"请听问题","playtime":0},)j"
     R"j({"type":"wait","playhint":"准备","playtime":2},)j"
     R"j({"type":"action.record","filename":"T_1","playhint":"请回答","playtime":3}]})j"},
    {"T_2", R"j({"set":[{"type":"action.record","filename":"T_2","playhint":"请回答","playtime":3}]})j"},
    {"T_3", R"j({"set":[{"type":"action.record","filename":"T_3","playhint":"请回答","playtime":3}]})j"},
};

// A page with the functions the window calls on it: the score, its details, the marked words.
std::string ListenPage(const std::string& title) {
  // The script calls band without defining it in this text, so kScoreBandScript has to supply it;
  // +pct turns a score passed as text into a number. showScoreDetail drops the fourth part when
  // called with three arguments. words splits each argument at the character U+0001 and shows
  // field 0, with field 5 in brackets if there are six or more: cat,a,b,c,d,90 gives cat(90), a
  // lone cat stays cat. The double backslash leaves that escape for JavaScript to read. The empty
  // functions let a caller invoke them without a script error.
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
         "</title><style>body{font-family:'Noto Sans CJK SC',sans-serif;color:#333;margin:24px}"
         "#score{font-size:28px;margin-top:16px}#detail,#words{font-size:16px;margin-top:8px}" + kScoreBandStyle +
         "</style></head><body><h1>" + title +
         "</h1><div id=\"score\"></div><div id=\"detail\"></div><div id=\"words\"></div><script>" +
         kScoreBandScript +
         "function showScore(full,pct,flag){var e=document.getElementById('score');e.className=band(+pct);"
         "e.textContent='得分 '+pct+' / '+full;}"
         "function showScoreDetail(a,f,i,s){document.getElementById('detail').textContent='准确度 '+a+'  流利度 '+f+"
         "'  完整度 '+i+(s===undefined?'':'  标准度 '+s);}"
         "function words(list){return Array.prototype.map.call(list,function(w){var p=w.split('\\u0001');"
         "return p.length>5?p[0]+'('+p[5]+')':p[0];}).join(' ');}"
         "function showPhrase_2(){document.getElementById('words').textContent=words(arguments);}"
         "function showEssay_2(){document.getElementById('words').textContent=words(arguments);}"
         "function set3q5aScore(){}function setZoom(){}function setData(){}function changeImgsrc(){}"
         "</script></body></html>\n";
}

}  // namespace

// Nine items in three sections: four at 1 mark and five at 5, so 29 marks in full. The ids typed
// here must match the rows of kListenItems, or an item would have no steps and no view page.
Package ListenPaperV1(const std::string& publishNo) {
  Package p;
  p.publishNo = publishNo;
  // The inner braces fill Item by position: caption, maxScore, id. Reordering the fields of Item
  // would still compile, as all three are strings, but would mix them up.
  p.sections = {{"听力选择", "choose", {{"subitem", "1", "C_1"}, {"subitem", "1", "C_2"}, {"subitem", "1", "C_3"},
                                      {"subitem", "1", "C_4"}}},
                {"朗读句子", "read_sentence", {{"subitem", "5", "R_1"}, {"subitem", "5", "R_2"}}},
                {"话题简述", "topic", {{"subitem", "5", "T_1"}, {"subitem", "5", "T_2"}, {"subitem", "5", "T_3"}}}};
  std::vector<std::pair<std::string, std::string>> steps;
  for (const ListenItemSteps& item : kListenItems) steps.emplace_back(item.id, item.steps);
  // publishNo has to be set before this call, which copies it into paper.ctrl. The call also
  // appends one step file per item, such as C_1/C_1.ctrl, to packageFiles.
  SetItemSteps(p, steps);
  // A listening paper's choice items (a paper listed with type "5") read their steps from
  // "<id>.json": the page, the material, the pause for the answer.
  for (const char* id : {"C_1", "C_2", "C_3", "C_4"}) {
    // Lands beside the item's .ctrl file, as C_1/C_1.json. The playtime of 5 repeats the wait step
    // of the same item in kListenItems, so change both together.
    p.packageFiles.emplace_back(std::string(id) + "/" + id + ".json",
                                R"({"view":"view.html","audio":"listen.wav","playtime":5})");
  }
  // The choice items' answers, in the data folder.
  for (const char* id : {"C_1", "C_2", "C_3", "C_4"}) {
    // Unlike the package files, this path starts with the publish number, because it is relative
    // to the data folder: number 7 and item C_1 give 7/C_1/C_1.txt.
    p.dataFiles.emplace_back(publishNo + "/" + id + "/" + id + ".txt",
                             std::string(R"j({"answerlist":[{"xth":")j") + id + R"j(","answer":"A","fs":"1"}]})j");
  }
  return p;
}

std::vector<std::pair<std::string, std::string>> ListenPaperFiles(const std::string& speechWav) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const ListenItemSteps& item : kListenItems) {
    files.emplace_back(std::string(item.id) + "/view/view.html", ListenPage(item.id));
  }
  // The upper bound is the number of sections in ListenPaperV1, counted from 1; a section added
  // there needs another page here.
  for (int section = 1; section <= 3; ++section) {
    files.emplace_back("Answer/Answer/answer_" + std::to_string(section) + ".html",
                       ListenPage("answer " + std::to_string(section)));
  }
  // The same speech is stored under each name, so the steps can refer to different files while the
  // caller supplies one recording.
  for (const char* name : {"listen.wav", "read.wav", "topic.wav"}) files.emplace_back(std::string("material/") + name, speechWav);
  return files;
}

// ---- second format ------------------------------------------------------------------------------

namespace {

std::string Txt(const std::string& code, const std::string& value) {
  return R"({"code_id":")" + code + R"(","code_class":"","code_type":"txt","code_value":")" + value + "\"}";
}

// A read content: its text, the listen view's data (data.json) with its MP3, one reference text.
V2Content ReadContent(const std::string& code, const std::string& realId, const std::string& text,
                      const std::string& mp3, const char* kind) {
  // The code_id names in data.json, value and translate, point at the two entries of info.json, so
  // they have to be renamed together. The audio is named there without its folder, while the
  // archive entry carries the material/ prefix.
  V2Content c;
  c.codeId = code;
  c.realId = realId;
  c.files = {{"info.json", "[" + Txt("value", text) + "," + Txt("translate", "译文") + "]"},
             {"Content.json", R"({"info":{"value":")" + text + R"("},"structure_type":"collector.read"})"},
             {"data.json", std::string(R"({"exam_type":")") + kind +
                               R"(","audio":"content.mp3","recordtime":"20","model_pc":{"htmlmodel":"read",)"
                               R"("jsparam":[{"classname":"content","source":"content","code_id":"value"},)"
                               R"({"classname":"tr","source":"content","code_id":"translate"}]}})"},
             {"material/content.mp3", mp3}};
  // The real id in this text makes the ppr package differ between contents, and so does its path,
  // which BuildV2 derives from the bytes.
  c.pprFiles = {{"ppr/1.ppr", "ppr of " + realId}};
  return c;
}

// A spoken content of a paper with steps: its title, its answer text, one material file, one
// reference text.
V2Content SpokenContent(const std::string& code, const std::string& realId, const std::string& title,
                        const std::string& structure, const std::string& material, const std::string& bytes) {
  // The material argument is a bare file name such as content.mp4; it must equal the filename of
  // the step that plays it. The answer text in Content.json is fixed and does not depend on the
  // title.
  V2Content c;
  c.codeId = code;
  c.realId = realId;
  c.files = {{"info.json", "[" + Txt("title", title) + "]"},
             {"Content.json", R"({"info":{"value":"I am going to visit my grandmother."},"structure_type":")" +
                                  structure + "\"}"},
             {"info_extra.json", "[]"},
             {"material/" + material, bytes}};
  c.pprFiles = {{"ppr/1.ppr", "ppr of " + realId}};
  return c;
}

std::string ExamType(int order, const std::string& name, const std::string& category, const std::vector<std::string>& codes,
                     int score) {
  // Items are numbered from 1 again in each section, and score applies to one item. With codes s1
  // and s2 and score 5, the items get orders 1 and 2 with 5 each, and the section gets score 10
  // and count 2.
  std::string exams;
  int n = 0;
  for (const std::string& code : codes) {
    if (!exams.empty()) exams += ",";
    exams += R"({"exam_order":")" + std::to_string(++n) + R"(","exam_id":"{{)" + code + R"(}}","exam_score":")" +
             std::to_string(score) + R"(","exam_count":"1","question_list":[{"question_order":"1","question_count":"1",)" +
             R"("question_score":")" + std::to_string(score) + R"(","evaluation_type":")" + category +
             R"(","engine_area":"gd","engine_type":"study"}]})";
  }
  return R"({"exam_type_order":")" + std::to_string(order) + R"(","exam_type_name":")" + name +
         R"(","exam_type_score":")" + std::to_string(score * static_cast<int>(codes.size())) +
         R"(","exam_type_count":")" + std::to_string(codes.size()) + R"(","exam_list":[)" + exams + "]}";
}

std::string Step(int order, const std::string& code, const std::string& type, const std::string& file, int playtime,
                 const std::string& hint = "", const std::string& synchro = "", const std::string& model = "") {
  // Numbers are written as quoted strings. The subid is the content's placeholder plus _1, so code
  // t1 becomes {{t1}}_1. An empty hint or synchro is still written, as an empty string.
  std::string s = R"({"order":")" + std::to_string(order) + R"(","subid":"{{)" + code + R"(}}_1","dirtype":"content",)" +
                  R"("filetype":")" + type + R"(","filename":")" + file + R"(","playtime":")" + std::to_string(playtime) +
                  R"(","playhint":")" + hint + R"(","synchro":")" + synchro + "\"";
  // The model is a JSON object and goes in without quotes; an empty one leaves the key out, since
  // a bare colon would break the JSON.
  if (!model.empty()) s += R"(,"model_pc":)" + model;
  return s + "}";
}

}  // namespace

V2Paper ListenPaperV2(const ListenMedia& media) {
  const std::string itemView = R"({"htmlmodel":"item","jsparam":[{"classname":"title","source":"content","code_id":"title"}]})";
  V2Template t;
  t.id = "LT";
  // set_score is typed by hand and has to stay the sum of the sections below: 2 + 5 + 5 = 12.
  t.files.emplace_back("res.json", R"({"set_score":"12","exam_type_list":[)" + ExamType(1, "听力选择", "choose", {"c1"}, 2) +
                                       "," + ExamType(2, "话题简述", "topic", {"t1"}, 5) + "," +
                                       ExamType(3, "听后回答", "simple_expression", {"e1"}, 5) + "]}");
  std::string steps;
  int order = 0;
  // Puts the comma before each step but the first, so the array closes without a trailing one. The
  // order counter runs on across contents, from 1 to 8.
  auto add = [&](const std::string& step) { steps += (steps.empty() ? "" : ",") + step; };
  add(Step(++order, "c1", "view.html", "view.html", 0, "", "", itemView));
  add(Step(++order, "c1", "wait", "", 5, "请作答"));
  add(Step(++order, "t1", "view.html", "view.html", 0, "", "", itemView));
  // The 1 is the synchro value, set on this step alone; the record step right after it is the one
  // that the video runs under.
  add(Step(++order, "t1", "file.video", "content.mp4", 0, "请看视频", "1"));
  add(Step(++order, "t1", "action.record", "LT1", 3, "请回答"));
  add(Step(++order, "e1", "view.html", "view.html", 0, "", "", itemView));
  add(Step(++order, "e1", "file.audio", "content.mp3", 0, "请听问题"));
  add(Step(++order, "e1", "action.record", "LE1", 3, "请回答"));
  t.files.emplace_back("ctrl.json", "[" + steps + "]");
  t.files.emplace_back("info.json", "[" + Txt("title", "Listening") + "]");

  V2Content choice;
  choice.codeId = "c1";
  choice.realId = "LC1";
  // code_json_array holds its array as a JSON string, hence the backslashes that the raw literal
  // keeps. The last literal also closes the array opened before Txt.
  choice.files = {{"info.json", "[" + Txt("title", "Where is Tom going?") +
                                    R"(,{"code_id":"answer","code_class":"","code_type":"json_array","code_json_array":)"
                                    R"("[{\"stid\":\"LC1\",\"xth\":\"1\",\"answer\":\"A\"}]"}])"},
                  {"Content.json", R"({"info":{"q":"Where is Tom going?"},"structure_type":"collector.choose"})"},
                  {"info_extra.json", "[]"}};
  choice.pprFiles = {{"ppr/1.ppr", "ppr of LC1"}};
  const V2Content topic = SpokenContent("t1", "LT1", "Talk about your weekend", "collector.topic", "content.mp4", media.mp4);
  const V2Content answer =
      SpokenContent("e1", "LE1", "Answer the question", "collector.read", "content.mp3", media.mp3);
  t.contents = {choice, topic, answer};
  V2Paper paper;
  paper.templates = {t};
  return paper;
}

V2Paper ListenPaperV2Plain(const ListenMedia& media, int items) {
  V2Template t;
  t.id = "LP";
  std::vector<std::string> sentences;
  // The word w1 counts as item 1, so items = 4 gives s1, s2 and s3, and items = 1 or less gives no
  // sentence and no second section.
  for (int n = 2; n <= items; ++n) sentences.push_back("s" + std::to_string(n - 1));
  std::string types = ExamType(1, "单词朗读", "read_word", {"w1"}, 5);
  if (!sentences.empty()) types += "," + ExamType(2, "句子朗读", "read_sentence", sentences, 5);
  // w1 is there even when items is zero or negative, so the total never falls below 5; items = 4
  // gives 20, which is 5 for the word and 15 for the sentences.
  t.files.emplace_back("res.json", R"({"set_score":")" + std::to_string(5 * std::max(items, 1)) +
                                       R"(","exam_type_list":[)" + types + "]}");
  t.contents.push_back(ReadContent("w1", "LW1", "weekend", media.mp3, "word"));
  for (std::size_t n = 0; n < sentences.size(); ++n) {
    // Code and real id count alike: s1 goes with LS1, s2 with LS2.
    t.contents.push_back(ReadContent(sentences[n], "LS" + std::to_string(n + 1), "Where are you going this weekend?",
                                     media.mp3, "read"));
  }
  V2Paper paper;
  paper.templates = {t};
  return paper;
}

bool WriteListenPaperFiles(const std::string& folder, const std::string& speechWav) {
  bool ok = true;
  for (const auto& [name, bytes] : ListenPaperFiles(speechWav)) {
    const std::string path = folder + "/" + name;
    win::CreateDirectories(path.substr(0, path.rfind('/')));
    // The write stands before && ok so that it still runs after an earlier failure; the other way
    // round, the first error would skip the remaining files.
    ok = win::WriteFileBytes(path, bytes) && ok;
  }
  return ok;
}

}  // namespace paperfix
