#include "tools/demoschool/school.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "tools/demoschool/builder.h"
#include "tools/demoschool/follow_homework.h"
#include "tools/demoschool/classroom.h"
#include "tools/demoschool/dubbing.h"
#include "tools/demoschool/main_modules.h"
#include "tools/demoschool/symbol_paper.h"
#include "tools/fakeservice/demo_school.h"
#include "tools/demoschool/modules.h"
#include "tools/paperfixture/common_pages.h"
#include "tools/paperfixture/package_zip.h"

namespace demoschool {

namespace {

namespace fs = std::filesystem;
using namespace build;

// A code of a package's info.json.
cJSON* Code(const std::string& id, const std::string& value) {
  cJSON* code = cJSON_CreateObject();
  Add(code, "code_id", id);
  Add(code, "code_class", "");
  Add(code, "code_type", "txt");
  Add(code, "code_value", value);
  return code;
}

// The listen view of a content of a paper without steps (data.json): the page's texts from the
// content's own codes and the model reading "listen.wav" of its material, played before the
// recording.
std::string StepLessData(int recordSeconds) {
  Json data(cJSON_CreateObject(), &cJSON_Delete);
  Add(data.get(), "exam_type", "read");
  Add(data.get(), "audio", "listen.wav");
  Add(data.get(), "recordtime", std::to_string(recordSeconds));
  cJSON* model = cJSON_AddObjectToObject(data.get(), "model_pc");
  Add(model, "htmlmodel", "read");
  cJSON* params = cJSON_AddArrayToObject(model, "jsparam");
  for (const char* name : {"title", "prompt", "content"}) {
    cJSON* p = cJSON_CreateObject();
    Add(p, "classname", name);
    Add(p, "source", "content");
    Add(p, "code_id", std::string(name) == "content" ? "text" : name);
    cJSON_AddItemToArray(params, p);
  }
  return Print(data.get());
}

// The item page of the common web package ("pc-listen.html", every version-2 paper's page): the
// paper's title, the section's instruction and the text; the item windows fill it with setData
// and show the scores with showScore (in the colour of its rate, as the words: green from 80 %,
// orange from 60 %, red below; the exam window's score of a section of several items, its full
// mark the section's, is labelled the section's and shown beside all its questions), set3q5aScore (a section of several items: its total and
// each item's score and full marks, "<paper>_<item>" U+0001 score U+0001 full U+0001 colour) and
// showScoreDetail once the answers are scored, and the answer's words in the colours of their scores with showPhrase_2 (a sentence) or
// showEssay_2 (a passage): each argument a word, its spellings and sounds, its score in percent
// and its full 100, joined by U+0001, or a line ("<br>") or paragraph ("<tab>") mark. Words said
// of the text shown colour it; an answer to a question shown is coloured below the question.
const std::string kItemPage = std::string(R"(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>item</title>
<style>
html,body{margin:0;height:100%;background:#fff;font-family:"Noto Sans CJK SC",sans-serif;color:#333}
.page{padding:36px 48px}
.title{font-size:15px;color:#999}
.prompt{margin-top:18px;font-size:17px;color:#00B35F}
.text{margin-top:36px;font-size:30px;line-height:1.5;font-family:"DejaVu Sans","Noto Sans CJK SC",sans-serif}
.score{margin-top:40px;font-size:18px;color:#FFA70E;display:none}
.question{font-size:24px;line-height:1.6}
.words{margin-top:24px;font-size:26px;line-height:1.5;font-family:"DejaVu Sans","Noto Sans CJK SC",sans-serif}
)") + paperfix::kScoreBandStyle + R"(
</style>
<script>
function val(x){try{return typeof x==='string'?JSON.parse(x):x;}catch(e){return {};}}
function setData(page,answers,setId){var d=val(page)||{};
document.getElementById('title').textContent=d.title||'';
document.getElementById('prompt').textContent=d.prompt||'';
document.getElementById('text').textContent=d.content||'';
questions=d.questions?String(d.questions).split('\n'):[];sectionFull=parseFloat(d.section_full);}
var sectionMax=0,sectionTotal=0,questions=[],sectionFull=NaN;
)" + paperfix::kScoreBandScript + R"(
function showScore(max,total){sectionMax=max;sectionTotal=total;var s=document.getElementById('score');
var section=questions.length>1&&parseFloat(max)===sectionFull;
if(section){var t=document.getElementById('text');t.textContent='';questions.forEach(function(q,i){
var line=document.createElement('div');line.className='question';line.textContent=(i+1)+'. '+q;t.appendChild(line);});}
s.className='score '+band(max>0?total*100/max:0);s.style.display='block';
s.textContent=(section?'本大题得分 ':'本题得分 ')+total+' / '+max;}
function set3q5aScore(){if(arguments.length<2)return;var s=document.getElementById('score');s.style.display='block';
var t='',sum=0;
for(var i=0;i<arguments.length;i++){var p=String(arguments[i]).split('\u0001');if(p.length>2)sum+=parseFloat(p[1]);
t+='  第'+(i+1)+'题 '+(p.length>2?parseFloat(p[1])+' / '+parseFloat(p[2]):p[0]);}
s.textContent='本大题得分 '+Math.round(sum*100)/100+' / '+sectionMax+t;}
function showScoreDetail(a,f,i){var s=document.getElementById('score');s.style.display='block';
s.textContent+='  准确度 '+a+'  流利度 '+f+'  完整度 '+i;}
function bare(t){return String(t).toLowerCase().replace(/[^a-z0-9]+/g,'');}
function colourWords(list){var said='',parts=[];
Array.prototype.forEach.call(list,function(w){var p=String(w).split('\u0001');parts.push(p);if(p.length>5)said+=p[0];});
var text=document.getElementById('text'),words=document.getElementById('words');
var into=bare(said)===bare(text.textContent)?text:words;into.textContent='';
parts.forEach(function(p){if(p[0]==='<br>'&&p.length===1){into.appendChild(document.createElement('br'));return;}
if(p[0]==='<tab>'&&p.length===1){into.appendChild(document.createTextNode('\u3000\u3000'));return;}
var n=parseFloat(p[5]),s=document.createElement('span');s.textContent=p[0];
s.className=isNaN(n)?'':band(n);into.appendChild(s);
into.appendChild(document.createTextNode(' '));});}
function showPhrase_2(){colourWords(arguments);}
function showEssay_2(){colourWords(arguments);}
</script></head>
<body><div class="page"><div class="title" id="title"></div><div class="prompt" id="prompt"></div>
<div class="text" id="text"></div><div class="words" id="words"></div><div class="score" id="score"></div></div></body></html>
)";

// The common web package: the home page's banner, ranking and study pages.
std::string CommonPage(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>" + title +
         "</title><style>html,body{margin:0;height:100%;font-family:\"Noto Sans CJK SC\",sans-serif}" + body +
         "</style></head><body>";
}

}  // namespace

std::string ClassRankPage(const School& school) {
  // The classmates of the last mock test; the school's own students are ranked by the service once
  // they have taken a test of their own.
  std::vector<RankedStudent> ranked;
  for (const RankedStudent& r : school.lastMockTest) {
    const bool own = std::any_of(school.students.begin(), school.students.end(),
                                 [&](const Student& s) { return s.name == r.name; });
    if (!own) ranked.push_back(r);
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const RankedStudent& a, const RankedStudent& b) { return a.point > b.point; });
  std::string rows;
  for (size_t i = 0; i < ranked.size(); ++i) {
    char point[32];
    std::snprintf(point, sizeof point, "%g", ranked[i].point);
    rows += "<div class=\"w\"><span class=\"n\">" + std::to_string(i + 1) + "</span><span class=\"m\">" +
            ranked[i].name + "</span><span class=\"p\">" + point + "分</span></div>";
  }
  char total[32];
  std::snprintf(total, sizeof total, "%g", school.lastMockTestTotal);
  // The seeded rows stand until the service answers with the student's own last mock test.
  const std::string script =
      "function showRank(r){var l=document.getElementById('rows');l.textContent='';"
      "(r.students||[]).forEach(function(s){var w=document.createElement('div');w.className=s.own?'w o':'w';"
      "[[s.place,'n'],[s.name,'m'],[s.point+'分','p']].forEach(function(c){var e=document.createElement('span');"
      "e.className=c[1];e.textContent=String(c[0]);w.appendChild(e);});l.appendChild(w);});"
      "document.getElementById('total').textContent=String(r.total_point);"
      "document.getElementById('own').textContent=r.own?'我的排名 第'+r.own.place+'名 · '+r.own.point+'分':'';}" +
      FiguresScript("rank.js", "");
  return CommonPage("rank", "body{background:#fff;color:#333}.r{padding:12px 20px;font-size:14px}"
                            ".h{font-size:16px;font-weight:bold;margin-bottom:6px}.h small{font-size:12px;color:#999;"
                            "font-weight:normal;margin-left:8px}.w{display:flex;line-height:26px}.n{width:24px;color:#999}"
                            ".m{flex:1}.p{color:#00B860}.o{font-weight:bold;background:#F0FBF5}"
                            ".me{margin-top:6px;color:#00B860;font-size:13px}") +
         "<div class=\"r\"><div class=\"h\">班级排行<small>上次模拟考试, 满分<span id=\"total\">" + total +
         "</span>分</small></div><div id=\"rows\">" + rows + "</div><div class=\"me\" id=\"own\"></div></div><script>" +
         script + "</script></body></html>";
}

namespace {

paperfix::ZipEntries CommonPackage(const School& school) {
  const std::string banner =
      CommonPage("banner", "body{background:linear-gradient(90deg,#00C46A,#3FD98E);color:#fff}"
                           ".b{padding:28px 40px}.t{font-size:26px;font-weight:bold}.s{margin-top:10px;font-size:15px}") +
      "<div class=\"b\"><div class=\"t\">" + school.name + "</div><div class=\"s\">" + school.className +
      "班 · 英语听说练习</div></div></body></html>";
  const std::string rank = ClassRankPage(school);
  const std::string study = CommonPage("study", "body{background:#fff;color:#333}.r{padding:16px 20px;font-size:14px}") +
                            "<div class=\"r\">每天练习十分钟, 口语进步看得见。</div></body></html>";
  // The answers of a section ("pc-listen-answer.html"): setData gets the texts of its items.
  const std::string answers =
      CommonPage("answers", "body{background:#fff;color:#333}.a{padding:36px 48px;font-size:22px;line-height:1.8;"
                            "font-family:\"DejaVu Sans\",\"Noto Sans CJK SC\",sans-serif}.h{font-size:15px;color:#999}") +
      "<div class=\"a\"><div class=\"h\">参考答案</div><ol id=\"list\"></ol></div><script>"
      "function setData(page){var d=[];try{d=typeof page==='string'?JSON.parse(page):page;}catch(e){}"
      "var l=document.getElementById('list');l.innerHTML='';(d||[]).forEach(function(t){var i=document.createElement('li');"
      "i.textContent=typeof t==='string'?t:JSON.stringify(t);l.appendChild(i);});}"
      "function showScore(){}function set3q5aScore(){}function showScoreDetail(){}</script></body></html>";
  return {{"pc-banner.html", banner},
          {"pc-index-forecast-rank.html", rank},
          {"pc-index-study.html", study},
          {"pc-listen.html", kItemPage},
          {"pc-listen-answer.html", answers},
          {"pc-paper.html", paperfix::kEssayTaskPage},
          {"pc-class-result-index.html", paperfix::kClassResultPage},
          {"phonogramMap.html", paperfix::kPhonogramMapPage},
          {"word-symbol.html", paperfix::kWordSymbolPage}};
}

// The common package with the prediction tab's pages (main_modules.cpp).
paperfix::ZipEntries CommonPackageWithModules(const School& school) {
  paperfix::ZipEntries entries = CommonPackage(school);
  for (auto& page : PredictionPages(school)) entries.push_back(std::move(page));
  return entries;
}

std::string Stem(const char* kind, const Paper& paper, int section, int item) {
  return std::string(kind) + "_" + paper.id + "_" + std::to_string(section + 1) + "_" + std::to_string(item + 1);
}

// The set-list element of a paper, with its package description; its packages go into files.
struct BuiltPaper {
  Json row{nullptr, &cJSON_Delete};
  std::vector<std::string> readings;  // reading stems in play order
  std::vector<std::string> keys;      // each reading's recording file name start (its real id)
  std::vector<std::string> texts;     // each item's text (what it is scored against)
};

bool BuildPaper(const Paper& paper, const std::string& audioFolder, const std::string& dictionary,
                const PaperParser& parse, std::map<std::string, std::string>* files, BuiltPaper* out,
                std::string* error) {
  paperfix::V2Template tpl;
  tpl.id = "T" + paper.id;
  Json examTypes(cJSON_CreateArray(), &cJSON_Delete);
  Json steps(cJSON_CreateArray(), &cJSON_Delete);
  int order = 0;
  int content = 0;
  double total = 0;
  auto step = [&](const std::string& subid, const char* dir, const char* type, const std::string& file,
                  int seconds, const std::string& hint, bool page) {
    cJSON* s = cJSON_CreateObject();
    Add(s, "order", std::to_string(++order));
    Add(s, "subid", subid);
    Add(s, "dirtype", dir);
    Add(s, "filetype", type);
    Add(s, "filename", file);
    Add(s, "playtime", std::to_string(seconds));
    Add(s, "playhint", hint);
    Add(s, "Extendedfield1", type == std::string("action.record") ? "1" : "0");
    if (page) {
      cJSON* model = cJSON_AddObjectToObject(s, "model_pc");
      Add(model, "htmlmodel", "read");
      cJSON* params = cJSON_AddArrayToObject(model, "jsparam");
      // A section of several questions also gives the page its questions and its full mark, which
      // the section's score is shown beside.
      const char* const names[][3] = {{"title", "templet", "title"},       {"prompt", "content", "prompt"},
                                      {"content", "content", "text"},      {"questions", "content", "questions"},
                                      {"section_full", "content", "section_full"}};
      for (const auto& n : names) {
        cJSON* p = cJSON_CreateObject();
        Add(p, "classname", n[0]);
        Add(p, "source", n[1]);
        Add(p, "code_id", n[2]);
        cJSON_AddItemToArray(params, p);
      }
    }
    cJSON_AddItemToArray(steps.get(), s);
  };
  for (size_t si = 0; si < paper.sections.size(); ++si) {
    const Section& section = paper.sections[si];
    cJSON* type = cJSON_CreateObject();
    Add(type, "exam_type_order", std::to_string(si + 1));
    Add(type, "exam_type_name", section.name);
    Add(type, "exam_type_score", std::to_string(5 * section.items.size()));
    Add(type, "exam_type_count", std::to_string(section.items.size()));
    cJSON* exams = cJSON_AddArrayToObject(type, "exam_list");
    for (size_t ii = 0; ii < section.items.size(); ++ii) {
      const Item& item = section.items[ii];
      const std::string code = "c" + std::to_string(++content);
      const std::string placeholder = "{{" + code + "}}";
      cJSON* exam = cJSON_CreateObject();
      Add(exam, "exam_order", std::to_string(ii + 1));
      Add(exam, "exam_id", placeholder);
      Add(exam, "exam_score", "5");
      Add(exam, "exam_count", "1");
      cJSON* questions = cJSON_AddArrayToObject(exam, "question_list");
      cJSON* q = cJSON_CreateObject();
      Add(q, "question_order", "1");
      Add(q, "question_count", "1");
      Add(q, "question_score", "5");
      Add(q, "evaluation_type", Category(item));
      Add(q, "engine_area", "");
      Add(q, "engine_type", "study");  // the engine host of this machine
      cJSON_AddItemToArray(questions, q);
      cJSON_AddItemToArray(exams, exam);
      total += 5;

      paperfix::V2Content c;
      c.codeId = code;
      c.realId = ItemRealId(paper, static_cast<int>(si), static_cast<int>(ii));
      const bool repeat = HasMaterial(item);
      Json info(cJSON_CreateArray(), &cJSON_Delete);
      // The page shows the item's question; a sentence to read or to repeat is its own.
      cJSON_AddItemToArray(info.get(), Code("text", item.question.empty() ? item.text : item.question));
      cJSON_AddItemToArray(info.get(), Code("prompt", section.prompt));
      // (A section of sentences read has each item's score listed beside its first sentence.)
      const bool asked = std::all_of(section.items.begin(), section.items.end(),
                                     [](const Item& each) { return !each.question.empty(); });
      if (section.items.size() > 1 && asked) {
        std::string questions;
        for (const Item& each : section.items) questions += (questions.empty() ? "" : "\n") + each.question;
        cJSON_AddItemToArray(info.get(), Code("questions", questions));
        cJSON_AddItemToArray(info.get(), Code("section_full", std::to_string(5 * section.items.size())));
      }
      if (paper.stepless) cJSON_AddItemToArray(info.get(), Code("title", paper.name));
      Json body(cJSON_CreateObject(), &cJSON_Delete);
      cJSON* value = cJSON_AddObjectToObject(body.get(), "info");
      Add(value, "value", item.text);
      Add(body.get(), "structure_type", "collector.read");
      c.files = {{"info.json", Print(info.get())}, {"Content.json", Print(body.get())}};
      if (paper.stepless) {
        // The listen view: the page's texts from the content's codes, the model reading.
        c.files.emplace_back("data.json", StepLessData(paper.secondsPerAnswer));
        std::string audio;
        const std::string stem = MaterialStem(paper, static_cast<int>(si), static_cast<int>(ii));
        if (!ReadFile(audioFolder + "/" + stem + ".wav", &audio)) {
          *error = "no model reading " + audioFolder + "/" + stem + ".wav (speechfix writes it)";
          return false;
        }
        c.files.emplace_back("material/listen.wav", audio);
      } else {
        c.files.emplace_back("info_extra.json", "[]");
      }
      if (repeat && !paper.stepless) {
        std::string audio;
        const std::string stem = MaterialStem(paper, static_cast<int>(si), static_cast<int>(ii));
        if (!ReadFile(audioFolder + "/" + stem + ".wav", &audio)) {
          *error = "no material audio " + audioFolder + "/" + stem + ".wav (speechfix writes it)";
          return false;
        }
        c.files.emplace_back("material/listen.wav", audio);
      }
      const std::string ppr = ItemEnginePaper(item, dictionary, parse, error);
      if (ppr.empty()) return false;
      c.pprFiles = {{"ppr/1.ppr", ppr}};
      out->keys.push_back(c.realId);
      out->texts.push_back(item.text);
      // The item's engine paper for the online file scoring (school.json's "item_papers").
      (*files)["/files/itemppr/" + c.realId + ".ppr"] = ppr;
      tpl.contents.push_back(std::move(c));

      out->readings.push_back(ReadingStem(paper, static_cast<int>(si), static_cast<int>(ii)));
      if (paper.stepless) continue;
      step(placeholder + "_0", "templet", "view.html", "pc-listen.html", 2, section.prompt, true);
      if (repeat) step(placeholder + "_0", "content", "file.audio", "listen.wav", 0, "请听录音", false);
      const char* hint = item.kind == Item::kAnswer ? "请回答"
                         : item.kind == Item::kTopic ? "请根据话题作答"
                         : item.kind == Item::kRepeat ? "请跟读"
                                                      : "请朗读";
      step(placeholder + "_1", "content", "action.record", placeholder + "_1.wav",
           item.seconds > 0 ? item.seconds : paper.secondsPerAnswer, hint, false);
    }
    cJSON_AddItemToArray(examTypes.get(), type);
  }
  Json res(cJSON_CreateObject(), &cJSON_Delete);
  Add(res.get(), "set_score", std::to_string(static_cast<int>(total)));
  cJSON_AddItemToObject(res.get(), "exam_type_list", examTypes.release());
  Json titles(cJSON_CreateArray(), &cJSON_Delete);
  cJSON_AddItemToArray(titles.get(), Code("title", paper.name));
  tpl.files = {{"res.json", Print(res.get())}};
  if (!paper.stepless) {
    tpl.files.emplace_back("ctrl.json", Print(steps.get()));
    tpl.files.emplace_back("info.json", Print(titles.get()));
  }
  paperfix::V2Paper v2;
  v2.seed = "vek-demo-" + paper.id;
  v2.templates = {std::move(tpl)};
  const paperfix::V2Served served = paperfix::BuildV2(v2);
  for (const auto& [path, bytes] : served.files) (*files)["/files" + path] = bytes;

  out->row.reset(cJSON_CreateObject());
  Add(out->row.get(), "id", paper.id);
  Add(out->row.get(), "type", paper.type);
  Add(out->row.get(), "column", paper.column);
  if (!paper.unit.empty()) Add(out->row.get(), "unit_name", paper.unit);
  Add(out->row.get(), "name", paper.name);
  Add(out->row.get(), "new_struct", 1);
  Add(out->row.get(), "new", 1);
  Add(out->row.get(), "introduction", paper.kind);
  Json structs(cJSON_Parse(served.structs.c_str()), &cJSON_Delete);
  if (!structs) {
    *error = "the package description of paper " + paper.id + " is not JSON";
    return false;
  }
  // The packages are served below "/files" of the service's address.
  for (cJSON* t = structs->child; t != nullptr; t = t->next) {
    auto prefix = [](cJSON* object, const char* member) {
      cJSON* url = cJSON_GetObjectItemCaseSensitive(object, member);
      if (cJSON_IsString(url)) cJSON_SetValuestring(url, ("files" + std::string(url->valuestring)).c_str());
    };
    prefix(cJSON_GetObjectItemCaseSensitive(t, "template"), "url");
    cJSON* contents = cJSON_GetObjectItemCaseSensitive(t, "contents");
    for (cJSON* c = contents != nullptr ? contents->child : nullptr; c != nullptr; c = c->next) {
      prefix(c, "url");
      prefix(c, "ppr");
    }
  }
  cJSON_AddItemToObject(out->row.get(), "structs", structs.release());
  return true;
}

}  // namespace

School DemoSchool() {
  School s;
  s.name = "Vek 演示学校";
  s.className = "初二(3)";
  s.classNumber = "23031";
  s.teacherName = "王芳老师";
  s.teacherPhone = "13900000000";
  s.resourceId = "2001";
  s.students = {{"13800000001", "demo1234", "李小明", "demo-token-13800000001", "1001"},
                {"13800000002", "demo5678", "张小红", "demo-token-13800000002", "1002"}};
  s.lastMockTest = {{"王一凡", 31.5}, {s.students[0].name, 28.5}, {"陈思雨", 29}, {s.students[1].name, 26.5}, {"赵磊", 24}};

  Paper read;
  read.id = "5001";
  read.name = "朗读示范卷 Reading Aloud";
  read.kind = "朗读: 一道听后跟读, 四个句子朗读";
  read.secondsPerAnswer = 5;
  read.sections = {
      {"听后跟读", "听录音, 然后跟读。", {{Item::kRepeat, "Could you tell me the way to the library, please?"}}},
      {"朗读句子",
       "请朗读屏幕上的句子。",
       {{Item::kRead, "Good morning, everyone. Today is a sunny day."},
        {Item::kRead, "My favourite sport is basketball."},
        {Item::kRead, "We often read English books after school."},
        {Item::kRead, "The park near my home is very beautiful."}}}};
  Paper mock;
  mock.id = "5002";
  mock.name = "中考听说模拟考试（一）";
  mock.kind = "模拟考试: 模仿朗读, 朗读短文, 信息获取, 情景问答, 话题简述";
  mock.secondsPerAnswer = 8;
  Item passage{Item::kPassage,
               "Last Sunday my family went to the park. The sun was warm and the flowers were beautiful. "
               "We had a picnic under a big tree and played games together."};
  passage.seconds = 20;
  // The answers to questions, in the student's own words: the question shown (信息获取 after
  // its material), the right answer (the demo microphone's reading, in other words than the
  // references), the engine paper's two reference answers and key words, the wrong answer of the
  // microphone's "wrong" mode.
  auto answer = [](const std::string& question, const std::string& said, const std::string& reference,
                   const std::string& other, const std::string& keywords, const std::string& wrong,
                   const std::string& material, const std::string& half = "") {
    Item a{Item::kAnswer, said, question};
    a.references = {reference, other};
    a.keywords = keywords;
    a.wrong = wrong;
    a.material = material;
    a.half = half;
    return a;
  };
  // The topic talk: the topic and its key points shown, the student's talk scored on its
  // reference answers and key words; the demo microphone talks about the topic, or (its "wrong"
  // mode) about something else.
  Item weekend{Item::kTopic,
               "Last weekend I went to the countryside with my grandparents. We picked apples on the farm and "
               "had lunch by the river. I was very happy.",
               "My Weekend. Talk about: where you went last weekend, who you went with, and what you did there."};
  weekend.topic = "My Weekend";
  weekend.keywords = "weekend|countryside|grandparents|apples|river";
  weekend.references = {
      "Last weekend I went to the countryside with my grandparents. We picked apples on the farm and had lunch by "
      "the river.",
      "I visited my grandparents in the countryside last weekend. We picked apples together and had a picnic by the "
      "river."};
  weekend.wrong = "My favourite subject is maths. I do my homework every evening and go to bed at nine.";
  weekend.seconds = 15;
  mock.sections = {
      {"模仿朗读", "听录音, 模仿朗读。",
       {{Item::kRepeat, "Reading is a good way to learn about the world."}}},
      {"朗读短文", "请朗读屏幕上的短文。", {passage}},
      {"信息获取", "听对话, 然后回答问题。",
       {answer("Where and when will they meet?", "They are meeting by the school gate at seven thirty.",
               "They will meet at the school gate, at half past seven.", "At the school gate, at half past seven.",
               "gate|seven",
               "They will go to the cinema by bus on Sunday.",
               "Tom and Mary are going to the science museum tomorrow. They will meet at the school gate at half "
               "past seven.",
               "They are meeting by the school gate."),
        answer("Where is Tom going, and who with?", "He and his dad are visiting the museum.",
               "Tom is going to the museum, with his father.", "He is going to the museum, with his dad.",
               "museum|father",
               "She wants to buy a new dress for her sister.",
               "Tom is going to the museum with his father this Saturday. They want to see the old coins there.",
               "He is visiting the museum.")}},
      {"情景问答", "根据情景, 用英语回答。",
       {answer("How do you usually go to school?", "I usually walk to school.",
               "I walk to school every day.", "I go to school on foot.", "walk|foot", "My favourite colour is blue and green.", ""),
        answer("What is your favourite subject?", "Music is the lesson I enjoy most.", "I like music very much.",
               "My favourite subject is music.", "music|subject", "I usually have rice and fish for dinner.", "")}},
      {"话题简述", "根据提示, 就话题说一段话。", {weekend}}};
  Paper talk;
  talk.id = "5003";
  talk.name = "日常交际 Daily Talk";
  talk.kind = "交际用语: 三个情景句子";
  // One situation a section: the exam window replays a section's recording only when the section
  // is one scored item.
  talk.sections = {{"交际用语: 初次见面", "请朗读这句交际用语。", {{Item::kRead, "Nice to meet you."}}},
                   {"交际用语: 表示感谢", "请朗读这句交际用语。", {{Item::kRead, "Thank you very much for your help."}}},
                   {"交际用语: 问路", "请朗读这句交际用语。",
                    {{Item::kRead, "Excuse me, where is the nearest bus stop?"}}}};
  // The listening module's paper of the textbook's first unit.
  Paper listen;
  listen.id = "5201";
  listen.name = "Unit 1 听说练习";
  listen.kind = "听力: 两个句子朗读";
  listen.type = "5";
  listen.column = "八年级上";
  listen.unit = "Unit 1 Food and Drinks";
  listen.stepless = true;
  listen.sections = {{"句子朗读", "请朗读屏幕上的句子。",
                      {{Item::kRead, "I like apples and oranges."}, {Item::kRead, "Would you like a cup of tea?"}}}};
  // The special training's listening paper (its module 听力专项, topic 听后跟读): sentences heard,
  // then repeated.
  Paper special;
  special.id = "5501";
  special.name = "听力专项 听后跟读（一）";
  special.kind = "听力专项: 三个听后跟读";
  special.type = "501";
  special.column = "听后跟读";
  special.secondsPerAnswer = 6;
  special.spokenLast = true;
  special.sections = {{"听后跟读", "听录音, 然后跟读。",
                       {{Item::kRepeat, "I go to school by bike every day."},
                        {Item::kRepeat, "My sister likes to sing and dance."},
                        {Item::kRepeat, "We often play football after school."}}}};
  s.catalogue = {read, mock, talk, listen, special};

  Paper unit;
  unit.id = "5101";
  unit.name = "Unit 3 朗读作业";
  unit.kind = "作业: 三个句子朗读";
  unit.secondsPerAnswer = 5;
  unit.sections = {{"朗读句子", "请朗读屏幕上的句子。",
                    {{Item::kRead, "Spring is the best season of the year."},
                     {Item::kRead, "The flowers in the garden are red and yellow."},
                     {Item::kRead, "Let us plant some trees this Sunday."}}}};
  s.homeworkPapers = {unit};
  // A reading homework on its paper, and an essay homework on the school's first essay.
  s.homework = {{"7001", "Unit 3 朗读作业", unit.id, 7, ""}, {"7002", "作文作业 My Best Friend", "", 9, "8101"}};
  s.announcementTitle = "欢迎来到 Vek 演示学校";
  s.announcementText = "这是一所演示学校: 账号、试卷和作业都在本机的演示服务上, 成绩也只上传到那里。";

  s.modules = {{"9", "课文跟读"}, {"8", "作文"}, {"127", "单词"}, {"5", "听力"}, {"6", "音标"}, {"108", "听说课堂"}};
  const int mockPapers = static_cast<int>(
      std::count_if(s.catalogue.begin(), s.catalogue.end(), [](const Paper& p) { return p.type == "1"; }));
  const int specialPapers = static_cast<int>(
      std::count_if(s.catalogue.begin(), s.catalogue.end(), [](const Paper& p) { return p.type == "501"; }));
  s.studyColumns = {{1, 1, "模拟考试", mockPapers, {}}, {2, 5, "听力专项", specialPapers, {{"501", "听后跟读"}}}};
  FollowText classroom;
  classroom.id = "6101";
  classroom.name = "Our Classroom";
  classroom.unit = "Unit 1 My School";
  classroom.column = "八年级上";
  classroom.introduction = "读一读我们的教室。";
  classroom.sentences = {{"Our classroom is big and bright.", "我们的教室又大又明亮。", ""},
                         {"There are forty desks in it.", "里面有四十张课桌。", ""},
                         {"We read English every morning.", "我们每天早上读英语。", ""}};
  FollowText pen;
  pen.id = "6102";
  pen.name = "Is This Your Pen?";
  pen.unit = "Unit 1 My School";
  pen.column = "八年级上";
  pen.introduction = "两个同学的对话。";
  pen.dialogue = true;
  pen.sentences = {{"Excuse me, is this your pen?", "打扰一下, 这是你的钢笔吗?", "Tom"},
                   {"Yes, it is. Thank you.", "是的, 谢谢你。", "Lucy"},
                   {"You are welcome.", "不客气。", "Tom"}};
  s.followTexts = {classroom, pen};
  s.essays = {{"8101", "记叙文", "My Best Friend", "Write about your best friend in about 80 words.", 100, 80,
               {"friend", "best", "together"}, {}},
              {"8102", "记叙文", "A Day Out", "Choose one topic and write about 80 words.", 100, 80, {"day"},
               {{"81021", "Write about a trip to the park with your family.", {"park", "family", "trip"}},
                {"81022", "Write about a visit to a museum with your class.", {"museum", "class", "visit"}}}}};
  s.wordUnits = {{1, "八年级上", "Unit 1 Food and Drinks"}, {2, "八年级上", "Unit 2 At School"}};
  // The textbook's units are the word units, each with its words as a module.
  s.textbook = {301, "八年级上册", {}};
  for (const WordUnit& u : s.wordUnits) s.textbook.units.push_back({u.id, u.name, {{127, "单词", std::to_string(u.id)}}});
  // The first unit's listening paper.
  s.textbook.units.front().modules.push_back({5, "听力", listen.id});
  return s;
}

std::string ItemRealId(const Paper& paper, int section, int item) {
  return paper.id + std::to_string(section + 1) + (item < 9 ? "0" : "") + std::to_string(item + 1);
}

std::string MaterialStem(const Paper& paper, int section, int item) { return Stem("m", paper, section, item); }
std::string ReadingStem(const Paper& paper, int section, int item) { return Stem("r", paper, section, item); }

namespace {

// A paper's speech: its material audio (the British voice at an even pace, a little silence
// around it) and the demo microphone's readings and misreadings of its items (the American voice,
// a little slower, after half a second of silence: the student starting to speak).
void PaperSpeech(const Paper& p, std::string* material, std::string* readings, std::string* misreadings) {
  for (size_t si = 0; si < p.sections.size(); ++si) {
    for (size_t ii = 0; ii < p.sections[si].items.size(); ++ii) {
      const Item& item = p.sections[si].items[ii];
      if (HasMaterial(item) && !p.stepless) {
        *material += MaterialStem(p, static_cast<int>(si), static_cast<int>(ii)) + "\ten\t150\t300\t" +
                     MaterialText(item) + "\n";
      }
      const std::string stem = ReadingStem(p, static_cast<int>(si), static_cast<int>(ii));
      *readings += stem + "\ten-us\t140\t500\t" + item.text + "\n";
      *misreadings += MisreadingStem(stem) + "\ten-us\t140\t500\t" + WrongReading(item) + "\n";
    }
  }
}

// A misreading of every reading line of a speech list ("stem\tvoice\t...\ttext"): the same
// voice saying the text with every other word changed.
std::string MisreadingsOf(const std::string& readings) {
  std::string out;
  for (size_t start = 0; start < readings.size();) {
    size_t end = readings.find('\n', start);
    if (end == std::string::npos) end = readings.size();
    const std::string line = readings.substr(start, end - start);
    start = end + 1;
    const size_t firstTab = line.find('\t');
    const size_t lastTab = line.rfind('\t');
    if (firstTab == std::string::npos || lastTab == firstTab) continue;
    out += MisreadingStem(line.substr(0, firstTab)) + line.substr(firstTab, lastTab + 1 - firstTab) +
           Misread(line.substr(lastTab + 1)) + "\n";
  }
  return out;
}

}  // namespace

std::string SpeechList(const School& school) {
  std::string out = "# the demo school's speech: material audio, then the readings of the demo microphone\n";
  std::vector<const Paper*> papers, later;
  for (const Paper& p : school.catalogue) (p.spokenLast ? later : papers).push_back(&p);
  for (const Paper& p : school.homeworkPapers) (p.spokenLast ? later : papers).push_back(&p);
  // Material audio: the British voice at an even pace, a little silence around it.
  for (const Paper* p : papers) {
    for (size_t si = 0; si < p->sections.size(); ++si) {
      for (size_t ii = 0; ii < p->sections[si].items.size(); ++ii) {
        const Item& item = p->sections[si].items[ii];
        if (!HasMaterial(item) || p->stepless) continue;
        out += MaterialStem(*p, static_cast<int>(si), static_cast<int>(ii)) + "\ten\t150\t300\t" + MaterialText(item) +
               "\n";
      }
    }
  }
  out += ModuleModelSpeech(school);
  // Readings: the American voice, a little slower, after half a second of silence (the student
  // starting to speak).
  std::string paperReadings, paperMisreadings;
  for (const Paper* p : papers) {
    for (size_t si = 0; si < p->sections.size(); ++si) {
      for (size_t ii = 0; ii < p->sections[si].items.size(); ++ii) {
        const Item& item = p->sections[si].items[ii];
        const std::string stem = ReadingStem(*p, static_cast<int>(si), static_cast<int>(ii));
        paperReadings += stem + "\ten-us\t140\t500\t" + item.text + "\n";
        paperMisreadings += MisreadingStem(stem) + "\ten-us\t140\t500\t" + WrongReading(item) + "\n";
      }
    }
  }
  out += paperReadings;
  out += ModuleReadingSpeech(school);
  // The symbol paper's speech comes last but for the model readings added after it: the speech
  // before it stays as it was spoken.
  out += SymbolModelSpeech();
  out += SymbolReadingSpeech();
  // The model readings of the papers without steps (their read items too).
  for (const Paper* p : papers) {
    if (!p->stepless) continue;
    for (size_t si = 0; si < p->sections.size(); ++si) {
      for (size_t ii = 0; ii < p->sections[si].items.size(); ++ii) {
        out += MaterialStem(*p, static_cast<int>(si), static_cast<int>(ii)) + "\ten\t150\t300\t" +
               p->sections[si].items[ii].text + "\n";
      }
    }
  }
  // The dubbing works' model voice and the student's readings of them (dubbing.cpp).
  out += DubModelSpeech();
  out += DubReadingSpeech();
  // The headset test's reading, then a misreading of every reading of the demo microphone (its
  // "wrong" list): the same voice saying the text with every other word changed, or giving a
  // paper's answer a wrong one.
  out += std::string(kHeadsetStem) + "\ten-us\t140\t500\t" + kHeadsetText + "\n";
  out += paperMisreadings;
  const std::string all = ModuleReadingSpeech(school) + SymbolReadingSpeech() + DubReadingSpeech();
  out += MisreadingsOf(all);
  // What was added later, after all that: the papers spoken last, then the classroom's speaking
  // tasks (classroom.cpp), each with its misreadings.
  for (const Paper* p : later) {
    std::string material, readings, misreadings;
    PaperSpeech(*p, &material, &readings, &misreadings);
    out += material + readings + misreadings;
  }
  const std::string classReadings = ClassReadingSpeech();
  out += ClassModelSpeech() + classReadings;
  out += MisreadingsOf(classReadings);
  // Then, so that the speech before stays as it was spoken: each answer's half answer and its
  // question read back, in the microphone's voice.
  for (const Paper* p : papers)
    for (size_t si = 0; si < p->sections.size(); ++si)
      for (size_t ii = 0; ii < p->sections[si].items.size(); ++ii) {
        const Item& item = p->sections[si].items[ii];
        if (item.kind != Item::kAnswer) continue;
        const std::string stem = ReadingStem(*p, static_cast<int>(si), static_cast<int>(ii));
        if (!item.half.empty()) out += HalfStem(stem) + "\ten-us\t140\t500\t" + item.half + "\n";
        out += QuestionStem(stem) + "\ten-us\t140\t500\t" + item.question + "\n";
      }
  return out;
}

std::string MisreadingStem(const std::string& stem) { return stem + "_x"; }
std::string HalfStem(const std::string& stem) { return stem + "_h"; }
std::string QuestionStem(const std::string& stem) { return stem + "_q"; }

const char* Category(const Item& item) {
  switch (item.kind) {
    case Item::kPassage: return "read_chapter";
    case Item::kAnswer:
    case Item::kTopic: return "topic";
    default: return "read_sentence";
  }
}

std::string ItemEnginePaper(const Item& item, const std::string& dictionary, const PaperParser& parse,
                            std::string* error) {
  if (item.kind == Item::kTopic) return EngineTopicPaper(item.topic, item.keywords, item.references, parse, error);
  if (item.kind == Item::kAnswer) {
    return EngineTopicPaper(item.question, item.keywords, item.references, parse, error, item.question);
  }
  return EnginePaper(item.text, dictionary, error);
}

std::string WrongReading(const Item& item) {
  return (item.kind == Item::kAnswer || item.kind == Item::kTopic) && !item.wrong.empty() ? item.wrong
                                                                                        : Misread(item.text);
}

bool HasMaterial(const Item& item) {
  return item.kind == Item::kRepeat || (item.kind == Item::kAnswer && !item.material.empty());
}

std::string MaterialText(const Item& item) { return item.kind == Item::kRepeat ? item.text : item.material; }

std::string Misread(const std::string& text) {
  static const char* const kOthers[] = {"yellow", "seven", "window", "happy", "river", "often", "garden", "music"};
  std::vector<std::string> words;
  for (size_t at = 0; at < text.size();) {
    const size_t space = text.find(' ', at);
    const size_t end = space == std::string::npos ? text.size() : space;
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) {
    std::string w = words[i];
    // A word said alone is said as another; in a sentence every second word is.
    if (words.size() == 1 || i % 2 == 1) {
      size_t letters = w.size();
      while (letters > 0 && std::ispunct(static_cast<unsigned char>(w[letters - 1]))) --letters;
      const std::string other = kOthers[(i + w.size()) % (sizeof kOthers / sizeof kOthers[0])];
      w = (other == w.substr(0, letters) ? std::string("purple") : other) + w.substr(letters);
    }
    out += (i == 0 ? "" : " ") + w;
  }
  return out;
}

cJSON* NewHomeworkNotice(const School& school, const std::string& created) {
  const Homework& homework = school.homework.front();
  cJSON* n = cJSON_CreateObject();
  Add(n, "id", "9001");
  Add(n, "title", "新作业");
  Add(n, "text", school.teacherName + "布置了作业「" + homework.name + "」, 请按时完成。");
  Add(n, "create", created);
  // An unfinished homework's notice: opening it opens that homework.
  Add(n, "action", "homework_unfinished");
  cJSON* detail = cJSON_CreateObject();
  Add(detail, "homework_id", homework.id);
  char* text = cJSON_PrintUnformatted(detail);
  Add(n, "detail", std::string(text != nullptr ? text : "{}"));
  cJSON_free(text);
  cJSON_Delete(detail);
  return n;
}

const char* const kSpellingLists[2] = {"/usr/share/dict/american-english", "/usr/share/dict/british-english"};

std::string SpellingWords(const std::vector<std::string>& lists, std::string* error) {
  std::set<std::string> known;
  for (const std::string& list : lists) {
    std::ifstream in(list);
    if (!in) {
      *error = "cannot read the spelling word list " + list + " (scripts/bootstrap.sh installs it)";
      return "";
    }
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::string word;
      for (char c : line) word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (!word.empty()) known.insert(word);
    }
  }
  std::string words;
  for (const std::string& w : known) words += w + "\n";
  if (words.empty()) *error = "the spelling word lists hold no word";
  return words;
}

bool WriteSchool(const School& school, const std::string& folder, const std::string& audioFolder,
                 const std::string& dictionary, const PaperParser& parse, std::string* error) {
  std::map<std::string, std::string> files;  // url path -> bytes
  Json root(cJSON_CreateObject(), &cJSON_Delete);
  cJSON* routes = cJSON_AddObjectToObject(root.get(), "routes");

  // The catalogue and the homework papers.
  Json sets(cJSON_CreateArray(), &cJSON_Delete);
  std::map<std::string, std::vector<std::string>> readings;  // paper id -> reading stems
  std::map<std::string, std::string> micKeys;                 // recording's key -> reading stem
  // Each item's text and engine paper by its entity id: the demo service's online file scoring,
  // which a stream scoring falls back to, scores the item on it.
  cJSON* itemPapers = cJSON_AddObjectToObject(root.get(), "item_papers");
  auto buildPaper = [&](const Paper& paper, cJSON* into) {
    BuiltPaper built;
    if (!BuildPaper(paper, audioFolder, dictionary, parse, &files, &built, error)) return false;
    readings[paper.id] = built.readings;
    for (size_t i = 0; i < built.readings.size(); ++i) {
      micKeys[built.keys[i]] = built.readings[i];
      cJSON* item = cJSON_AddObjectToObject(itemPapers, built.keys[i].c_str());
      Add(item, "text", built.texts[i]);
      Add(item, "paper", "files/itemppr/" + built.keys[i] + ".ppr");
    }
    cJSON_AddItemToArray(into, built.row.release());
    return true;
  };
  for (const Paper& p : school.catalogue) {
    if (!buildPaper(p, sets.get())) return false;
  }
  // The wrongbook's mistakes on the listening paper of the textbook's first unit (main_modules.cpp);
  // its item page knows the items of every paper whose answers add mistakes.
  std::vector<Paper> answered = school.catalogue;
  answered.insert(answered.end(), school.homeworkPapers.begin(), school.homeworkPapers.end());
  for (const Paper& p : school.catalogue) {
    if (p.id != school.textbook.units.front().modules.back().firstSet) continue;
    for (const cJSON* row = sets->child; row != nullptr; row = row->next) {
      const cJSON* id = cJSON_GetObjectItemCaseSensitive(row, "id");
      if (cJSON_IsString(id) && p.id == id->valuestring &&
          !AddWrongbook(p, row, root.get(), build::Output{&files, nullptr}, error, answered)) {
        return false;
      }
    }
  }
  // A homework's paper is described in the homework list itself.
  Json homeworkSets(cJSON_CreateArray(), &cJSON_Delete);
  for (const Paper& p : school.homeworkPapers) {
    if (!buildPaper(p, homeworkSets.get())) return false;
  }
  cJSON* setList = cJSON_AddObjectToObject(root.get(), "sets");
  Add(setList, "engine_area", "");
  Add(setList, "base_url", "{{base}}/");
  if (!WriteModules(school, audioFolder, dictionary, root.get(), routes, setList, sets.get(), build::Output{&files, &readings, &micKeys},
                    error)) {
    return false;
  }
  // The words the essay marking knows how to spell.
  {
    const std::string words = SpellingWords({kSpellingLists[0], kSpellingLists[1]}, error);
    if (words.empty()) return false;
    if (!WriteFile(fs::path(folder) / "essay" / "words.txt", words)) {
      *error = "cannot write the essay marking's words";
      return false;
    }
    Add(root.get(), "essay_dictionary", "essay/words.txt");
  }
  // The class's last mock test before the run: the ranking the service answers, each of the
  // school's own students named by the phone of the account.
  {
    cJSON* rank = cJSON_AddObjectToObject(root.get(), "class_rank");
    cJSON_AddNumberToObject(rank, "total_point", school.lastMockTestTotal);
    cJSON* rows = cJSON_AddArrayToObject(rank, "students");
    for (const RankedStudent& r : school.lastMockTest) {
      cJSON* row = cJSON_CreateObject();
      Add(row, "name", r.name);
      cJSON_AddNumberToObject(row, "point", r.point);
      for (const Student& s : school.students) {
        if (s.name == r.name) Add(row, "phone", s.phone);
      }
      cJSON_AddItemToArray(rows, row);
    }
  }
  // The dubbing works (dubbing.cpp) and the classroom lessons (classroom.cpp).
  if (!AddDubbing(folder, audioFolder, dictionary, root.get(), routes, build::Output{&files, &readings, &micKeys}, error)) {
    return false;
  }
  if (!AddLessons(sets.get(), itemPapers, audioFolder, dictionary, build::Output{&files, nullptr, &micKeys}, error)) {
    return false;
  }
  // Every catalogue paper's items and full marks: the set list and the study centre's sections
  // report the student's progress in it.
  cJSON* progress = cJSON_AddObjectToObject(setList, "progress");
  for (const Paper& p : school.catalogue) {
    int items = 0;
    for (const Section& section : p.sections) items += static_cast<int>(section.items.size());
    cJSON* basis = cJSON_AddObjectToObject(progress, p.id.c_str());
    Add(basis, "items", items);
    Add(basis, "total_point", 5 * items);
  }
  // The symbol tab's paper (symbol_paper.cpp).
  if (!AddSymbolPaper(folder, audioFolder, dictionary, sets.get(), progress,
                      build::Output{&files, &readings, &micKeys}, error)) {
    return false;
  }
  cJSON_AddItemToObject(setList, "data", sets.release());

  // The common web package, named by its digest as the service names it; and its pages, which the
  // service zips again with its address in them and hands out in its place ("file/download").
  const paperfix::ZipEntries pages = CommonPackageWithModules(school);
  const std::string common = paperfix::ZipBytes(pages, "");
  const std::string commonPath = "/files/common/" + paperfix::Md5Hex(common) + ".zip";
  files[commonPath] = common;
  {
    cJSON* body = cJSON_AddObjectToObject(routes, "file/download");
    Add(body, "url", "{{base}}" + commonPath);
  }
  for (const auto& [name, page] : pages) files[std::string(fake::kCommonPages) + name] = page;

  // The settings the service hands out: the module list (the mock test on the home page and in
  // the title bar), the customer service line.
  {
    Json items(cJSON_CreateObject(), &cJSON_Delete);
    cJSON* list = cJSON_AddArrayToObject(items.get(), "items");
    const char* const modules[][3] = {{"1", "模拟考试", "模考"}, {"3", "专项训练", "专项"}};
    int index = 0;
    for (const auto& m : modules) {
      cJSON* e = cJSON_CreateObject();
      Add(e, "index", ++index);
      Add(e, "name", m[1]);
      Add(e, "type", m[0]);
      Add(e, "show_in_homepage", "1");
      Add(e, "shortname", m[2]);
      Add(e, "show_in_bar", "1");
      cJSON_AddItemToArray(list, e);
    }
    cJSON* body = cJSON_AddObjectToObject(routes, "system/config");
    Add(body, "customer_service_phone", "400-000-0000");
    // The online route is not forced (a student may choose the local engine and keep it); a
    // fresh installation, which has no stored choice, scores online: the school's stream scoring,
    // on loopback (the demo service), scores while the student speaks.
    Add(body, "pc_use_online_engine_def", "0");
    Add(body, "pc_use_vek_score_stream", "1");
    Add(body, "pc_study_item_info", Print(items.get()));
    // The item pages' large zoom, the font menu's "放大字号" (without it both entries zoom 1.0).
    Add(body, "webview_font_size_factor", "1.25");
  }
  {
    cJSON* body = cJSON_AddObjectToObject(routes, "system/hostname");
    cJSON* ips = cJSON_AddArrayToObject(body, "ip");
    cJSON_AddItemToArray(ips, Str("127.0.0.1"));  // the demo's content network is this machine
  }
  cJSON_AddObjectToObject(routes, "system/tips-config");
  {
    cJSON* body = cJSON_AddObjectToObject(routes, "announcement/list");
    Add(body, "title", school.announcementTitle);
    Add(body, "detail", school.announcementText);
  }
  // The study news and their articles (main_modules.cpp).
  AddStudyNews(routes, build::Output{&files, nullptr});
  {
    cJSON* body = cJSON_AddObjectToObject(routes, "m/resource/home");
    cJSON_AddArrayToObject(body, "advertisement");
    cJSON* recommended = cJSON_AddArrayToObject(body, "recommend_column");
    for (const ModuleColumn& m : school.modules) {
      cJSON* c = cJSON_CreateObject();
      Add(c, "id", m.type);
      cJSON_AddItemToArray(recommended, c);
    }
    // The prediction tab has its pages (main_modules.cpp).
    Add(body, "predict_available", 1);
  }
  cJSON_AddArrayToObject(cJSON_AddObjectToObject(routes, "m/advertisement/list"), "advertisement");
  cJSON_AddArrayToObject(cJSON_AddObjectToObject(routes, "m/recommend-v2/config"), "config");
  cJSON_AddObjectToObject(routes, "m/policy/upload-info");
  cJSON_AddObjectToObject(routes, "m/data/mark-report");
  cJSON_AddObjectToObject(routes, "user/logout");
  // The item a student signed in to is the one they work with (their only class's).
  cJSON_AddObjectToObject(routes, "user/set-recent-resource");
  {
    // The updater asks the installation's service for a newer version: this one is the newest.
    cJSON* body = cJSON_AddObjectToObject(routes, "client/mobile-update");
    Add(body, "client_version", 60500);
    cJSON_AddArrayToObject(body, "update");
  }
  {
    // The profile page asks whether the account is bound to the exam-monitoring platform: not.
    cJSON* body = cJSON_AddObjectToObject(routes, "g/user/jkpt-info");
    Add(body, "bind", 0);
    Add(body, "jkpt_id", "");
  }
  cJSON_AddArrayToObject(cJSON_AddObjectToObject(routes, "g/set/ppr-res"), "batch");
  cJSON_AddObjectToObject(routes, "m/resource/list");
  {
    cJSON* grades = cJSON_AddArrayToObject(cJSON_AddObjectToObject(routes, "g/resource/grade-list"), "grades");
    cJSON* g = cJSON_CreateObject();
    Add(g, "id", 8);
    Add(g, "name", "初二");
    Add(g, "resource_id", school.resourceId);
    Add(g, "is_graduate", 0);
    cJSON_AddItemToArray(grades, g);
  }
  {
    cJSON* classes = cJSON_AddArrayToObject(cJSON_AddObjectToObject(routes, "g/class/list"), "classes");
    cJSON* c = cJSON_CreateObject();
    Add(c, "id", std::atoi(school.classNumber.c_str()));
    Add(c, "name", school.className);
    Add(c, "join_time", Date(-30));
    Add(c, "grade_id", 8);
    Add(c, "grade_name", "初二");
    cJSON_AddItemToArray(classes, c);
  }
  {
    cJSON* body = cJSON_AddObjectToObject(routes, "g/resource/expand-module");
    for (const char* flag : {"banner", "study_plan", "live", "phonetic_study", "level_read", "instruction"}) {
      Add(body, flag, 0);
    }
    // The skill-advance page shows the dubbing works (dubbing.cpp).
    Add(body, "fun_dub", 1);
  }

  // The students, their sign-in and their resource item.
  cJSON* students = cJSON_AddArrayToObject(root.get(), "students");
  for (const Student& st : school.students) {
    cJSON* s = cJSON_CreateObject();
    Add(s, "phone", st.phone);
    Add(s, "password", st.password);
    Add(s, "token", st.token);
    Add(s, "name", st.name);
    cJSON* login = cJSON_AddObjectToObject(s, "login");
    Add(login, "token", st.token);
    Add(login, "name", st.name);
    Add(login, "cover", "");
    Add(login, "email", "");
    Add(login, "grade_id", 8);
    Add(login, "city_id", 320100);
    Add(login, "province_id", 32);
    Add(login, "school_year_id", 2);
    Add(login, "grade_name", "初二");
    Add(login, "city_name", "南京市");
    Add(login, "province_name", "江苏省");
    Add(login, "school_year_name", "初中");
    Add(login, "recent_account_id", st.itemId);
    Add(login, "user_type", 0);
    cJSON* own = cJSON_AddObjectToObject(s, "routes");
    cJSON* info = cJSON_AddObjectToObject(own, "user/info");
    Add(info, "name", st.name);
    Add(info, "cover", "");
    Add(info, "grade_id", 8);
    Add(info, "city_id", 320100);
    Add(info, "province_id", 32);
    Add(info, "school_year_id", 2);
    Add(info, "user_type", 0);
    Add(info, "can_change_name", 1);
    Add(info, "can_change_phone", 1);
    cJSON* cards = cJSON_AddObjectToObject(own, "m/ecard/list");
    cJSON* card = cJSON_AddObjectToObject(cards, "0");
    Add(card, "id", st.itemId);
    Add(card, "resource_id", school.resourceId);
    Add(card, "engine_area", "");
    // The item's configuration package (the demo service makes it: its config.ini names the
    // school's own scoring hosts).
    Add(card, "config_url", "{{config_url}}");
    // The item's own resource is the parent of its scoring rules (the score adjustment's key).
    Add(card, "parent_resource_id", school.resourceId);
    Add(card, "name", "初二英语听说");
    Add(card, "number", st.phone);
    Add(card, "student_no", "S" + st.phone.substr(st.phone.size() - 2));
    Add(card, "student_name", st.name);
    Add(card, "class_name", school.className);
    Add(card, "teacher_given_name", "芳");
    Add(card, "teacher_first_name", "王");
    Add(card, "teacher_phone", school.teacherPhone);
    Add(card, "school_province", "江苏省");
    Add(card, "school_city", "南京市");
    Add(card, "school_name", school.name);
    Add(card, "class_number", school.classNumber);
    Add(card, "class_grade", "初二");
    Add(card, "class_grade_id", 8);
    Add(card, "product_id", "1");
    Add(card, "grade_id", 8);
    // The profile's period (1 junior middle school), grade and area.
    Add(card, "school_level", 1);
    Add(card, "grade", "初二");
    Add(card, "area", "江苏省/南京市");
    cJSON_AddItemToArray(students, s);
  }

  // The class's homework: a to-do homework on its paper, due in a few days.
  cJSON* homework = cJSON_AddArrayToObject(root.get(), "homework");
  for (const Homework& h : school.homework) {
    cJSON* entry = cJSON_CreateObject();
    Add(entry, "status", 1);
    // An essay homework is listed with the compositions.
    Add(entry, "array", h.essayId.empty() ? "data" : "composition");
    cJSON* item = cJSON_AddObjectToObject(entry, "item");
    Add(item, "id", h.id);
    Add(item, "name", h.name);
    // Not handed in yet (status 0: the card says "待完成" until the student's answers complete
    // it; 1 would be a homework done, its score and full completion shown).
    Add(item, "status", 0);
    // Times in seconds, filled in when served: set yesterday, due in a few days.
    Add(item, "begin", "{{now-86400}}");
    Add(item, "end", "{{now+" + std::to_string(h.daysToDeadline * 86400) + "}}");
    Add(item, "practise_count", 1);
    // The student may work on it (bit 2: the homework of the student's own class).
    Add(item, "operation", 2);
    if (!h.essayId.empty()) {
      Add(item, "composition_id", h.essayId);
      Add(item, "first_column_id", "8");
      Add(item, "first_column_name", "作文");
      Add(item, "resource_id", school.resourceId);
      for (const Essay& e : school.essays) {
        if (e.id == h.essayId) Add(item, "total_point", e.maxScore);
      }
      Add(item, "point", 0);
      cJSON_AddItemToArray(homework, entry);
      continue;
    }
    Add(item, "set_id", h.paperId);
    Add(item, "first_column_id", "1");
    Add(item, "first_column_name", "模拟考试");
    // Its full marks: five an answer; the demo service ends it once every item is answered.
    for (const Paper& p : school.homeworkPapers) {
      if (p.id != h.paperId) continue;
      int answers = 0;
      for (const Section& section : p.sections) answers += static_cast<int>(section.items.size());
      Add(item, "total_point", 5 * answers);
      Add(item, "point", 0);
      Add(entry, "answers", answers);
      Add(entry, "answer_point", 5);
    }
    for (const cJSON* row = homeworkSets->child; row != nullptr; row = row->next) {
      const cJSON* id = cJSON_GetObjectItemCaseSensitive(row, "id");
      if (!cJSON_IsString(id) || h.paperId != id->valuestring) continue;
      Add(item, "set_name", cJSON_GetObjectItemCaseSensitive(row, "name")->valuestring);
      Add(item, "new_struct", 1);
      cJSON_AddItemToObject(item, "structs",
                            cJSON_Duplicate(cJSON_GetObjectItemCaseSensitive(row, "structs"), true));
    }
    cJSON_AddItemToArray(homework, entry);
  }
  // The follow-reading homework and its routes (follow_homework.cpp).
  AddFollowHomework(school, homework);
  cJSON_AddItemToArray(cJSON_AddArrayToObject(root.get(), "notifications"), NewHomeworkNotice(school, Date(-1)));

  // Files: packages, the common package.
  cJSON* served = cJSON_AddObjectToObject(root.get(), "files");
  for (const auto& [path, bytes] : files) {
    const std::string relative = path.substr(1);  // "files/..."
    if (!WriteFile(fs::path(folder) / relative, bytes)) {
      *error = "cannot write " + folder + "/" + relative;
      return false;
    }
    Add(served, path.c_str(), relative);
  }
  cJSON_AddStringToObject(cJSON_AddObjectToObject(root.get(), "store"), "dir", "demo/");

  // The demo microphone's keyed lists: every reading under the name its recording is written to,
  // whatever the order the student takes the items in (mic/demo.list: right readings,
  // mic/demo-wrong.list: misreadings; scripts/run.sh picks one by VEK_DEMO_MIC_MODE).
  for (const bool wrong : {false, true}) {
    std::string list = std::string("# the demo microphone's ") + (wrong ? "misreadings" : "readings") +
                       ", by the recording's file name (VEK_DEMO_MIC): KEY = FILE\n";
    const fs::path headset = fs::absolute(fs::path(audioFolder) / (std::string(kHeadsetStem) + ".wav"));
    // The headset and sound tests: MicTap records them into "Test.wav"; a recorder writing its
    // own file hears "-".
    list += "Test = " + headset.string() + "\n";
    list += "- = " + headset.string() + "\n";
    for (const auto& [key, stem] : micKeys) {
      const fs::path wav = fs::absolute(fs::path(audioFolder) / ((wrong ? MisreadingStem(stem) : stem) + ".wav"));
      if (!fs::exists(wav)) {
        *error = "no reading " + wav.string() + " (speechfix writes it)";
        return false;
      }
      list += key + " = " + wav.string() + "\n";
    }
    if (!WriteFile(fs::path(folder) / "mic" / (wrong ? "demo-wrong.list" : "demo.list"), list)) {
      *error = "cannot write the demo microphone's list";
      return false;
    }
  }
  // The demo microphone's readings: one list per paper, in the order its recordings come.
  for (const auto& [paperId, stems] : readings) {
    std::string list = "# the readings of paper " + paperId + ", one a recording (VEK_DEMO_MIC)\n";
    for (const std::string& stem : stems) {
      const fs::path wav = fs::absolute(fs::path(audioFolder) / (stem + ".wav"));
      if (!fs::exists(wav)) {
        *error = "no reading " + wav.string() + " (speechfix writes it)";
        return false;
      }
      list += wav.string() + "\n";
    }
    if (!WriteFile(fs::path(folder) / "mic" / (paperId + ".list"), list)) {
      *error = "cannot write the reading list of paper " + paperId;
      return false;
    }
  }

  std::string accounts = "# the demo school's accounts: phone password name\n";
  for (const Student& st : school.students) accounts += st.phone + " " + st.password + " " + st.name + "\n";
  char* text = cJSON_Print(root.get());
  const std::string json = text != nullptr ? text : "";
  cJSON_free(text);
  if (!WriteFile(fs::path(folder) / "accounts.txt", accounts) || !WriteFile(fs::path(folder) / "school.json", json + "\n")) {
    *error = "cannot write " + folder + "/school.json";
    return false;
  }
  return true;
}

}  // namespace demoschool
