/*
 * Turns the built-in lessons into downloadable packages, and into the speech lines their audio is
 * made from. ClassModelSpeech and ClassReadingSpeech give each task two wav stems; AddLessons
 * later looks for the model readings under the same stems, so that audio must exist before it
 * runs. AddLessons walks a lesson's sections and their children in order, renders a page for each,
 * gathers the tasks' papers and audio, and puts a zip of the pages inside an outer zip. The pages'
 * links, mapping.json and the zip entries must agree on names, so they share the small helpers at
 * the top.
 */
#include "tools/demoschool/classroom.h"

#include "tools/paperfixture/package_zip.h"

namespace demoschool {

using namespace build;

namespace {

// Uses the page id alone, so ids must be unique within a lesson. Two lessons may both have an
// "s1", because each has its own package.
std::string PageFile(const LessonPage& page) { return "p_" + page.id + ".html"; }

// These stems carry no lesson id, so task ids must be unique across all lessons. Task c8101_1
// gives cm_c8101_1 and cr_c8101_1.
std::string ModelStem(const LessonTask& task) { return "cm_" + task.id; }
std::string ReadingStem(const LessonTask& task) { return "cr_" + task.id; }
std::string AudioName(const LessonTask& task) { return task.id + ".wav"; }
// A task's engine paper file: the lesson, the task's entity and its order ("<lesson>_<entity>_1").
std::string PprName(const Lesson& lesson, size_t n) {
  // n counts from 0 and the number is padded to two digits: lesson 8101 gives 8101_810101_1 for n
  // = 0 and 8101_810110_1 for n = 9. AddLessons cuts the entity out by length, so a change of the
  // separator or the "_1" ending must be made there too.
  return lesson.id + "_" + lesson.id + (n < 9 ? "0" : "") + std::to_string(n + 1) + "_1";
}

// A speaking task on its page: the sentence, its model reading, the recording started and ended
// through the lesson window's bridge ("classRecord", "classStopRecord" with the page's audio).
std::string TaskHtml(const LessonTask& task) {
  // The prefix keeps the audio element's id apart from the task id handed to the bridge. Ids are
  // not escaped, unlike the sentence, so they must hold no quotes or markup characters.
  const std::string audio = "a_" + task.id;
  // The audio path is relative to the page in pc-class/chapter_1/, so it leads to pc-class/audio/,
  // where AddLessons puts the wav. Without the bridge the window.* tests fail quietly and the
  // recording buttons do nothing.
  return "<div class=\"t\"><div class=\"s\">" + Escaped(task.text) + "</div><audio id=\"" + audio +
         "\" src=\"../audio/" + AudioName(task) + "\"></audio>"
         "<button onclick=\"document.getElementById('" + audio + "').play()\">听一听</button>"
         "<button onclick=\"if(window.classRecord)classRecord('" + task.id + "')\">开始录音</button>"
         "<button onclick=\"if(window.classStopRecord)classStopRecord('" + task.id + "','" + AudioName(task) +
         "')\">结束录音</button></div>";
}

// A page of the lesson. The lesson window runs a few scripts in it (the full-screen look, the
// buttons' state, the last lesson's end): the page defines them. The last page leads back to the
// list ("classReturn") and on to the next lesson ("classNext"), the window's bridge calls.
std::string PageHtml(const Lesson& lesson, const LessonPage& page, bool last) {
  std::string body;
  for (const std::string& line : page.lines) {
    const size_t colon = line.find(": ");
    // A speaker label is at most two bytes long: "A: Hello" has its colon at 1 and splits into A
    // and Hello. A longer lead, even a single Chinese character (three bytes in UTF-8), leaves the
    // line whole.
    if (colon != std::string::npos && colon <= 2) {
      body += "<div class=\"l\"><span class=\"who\">" + Escaped(line.substr(0, colon)) + "</span>" +
              Escaped(line.substr(colon + 2)) + "</div>";
    } else {
      body += "<div class=\"l\">" + Escaped(line) + "</div>";
    }
  }
  for (const LessonTask& task : page.tasks) body += TaskHtml(task);
  if (last) {
    body += "<div class=\"end\"><button onclick=\"if(window.classReturn)classReturn()\">返回列表</button>"
            "<button id=\"next\" onclick=\"if(window.classNext)classNext()\">下一课</button></div>";
  }
  // classFull and classQuit switch the body's class, which the ".full .p" rule turns into wider
  // padding. setWin and buttonDisplay are empty, so a call to them finds a function and changes
  // nothing. nextHide looks for the button first, because only the last page has one.
  return "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>" + Escaped(page.caption) +
         "</title><style>html,body{margin:0;height:100%;background:#F4FBFA;color:#333;"
         "font-family:\"DejaVu Sans\",\"Noto Sans CJK SC\",sans-serif}"
         ".p{padding:36px 56px}.k{font-size:15px;color:#27B6A6}.h{margin-top:6px;font-size:30px;font-weight:bold;"
         "color:#1F7F75}.c{margin-top:28px;padding:24px 30px;background:#fff;border-radius:12px;"
         "box-shadow:0 2px 8px rgba(0,0,0,.06)}.l{font-size:22px;line-height:2}.who{display:inline-block;width:48px;"
         "color:#F08A24;font-weight:bold}.t{margin-top:22px;padding-top:16px;border-top:1px dashed #BFE5E0}"
         ".t .s{font-size:24px;color:#1F7F75;margin-bottom:12px}.t button{margin-right:14px;padding:8px 22px;"
         "font-size:17px;border:0;border-radius:18px;background:#F08A24;color:#fff}.end{margin-top:28px}.end button{margin-right:18px;padding:10px 26px;"
         "font-size:18px;border:0;border-radius:20px;background:#27B6A6;color:#fff}.full .p{padding:60px 90px}"
         "</style></head><body><div class=\"p\"><div class=\"k\">" +
         Escaped(lesson.name) + "</div><div class=\"h\">" + Escaped(page.caption) + "</div><div class=\"c\">" + body +
         "</div></div><script>"
         "function classFull(){document.body.className='full'}function classQuit(){document.body.className=''}"
         "function setWin(){}function buttonDisplay(n){}"
         "function nextHide(){var b=document.getElementById('next');if(b)b.style.display='none'}"
         "</script></body></html>";
}

}  // namespace

// Fields are filled by position: a page takes id, caption, lines, children, tasks, and those left
// out at the end stay empty. A page with tasks but no children needs the empty braces before its
// tasks. Pages may nest one level only, since the walks here visit sections and their children and
// nothing deeper.
std::vector<Lesson> Lessons() {
  return {
      {"8101",
       "Unit 1  Hello!",
       "八年级上",
       {{"s1",
         "Warm-up 热身",
         {"Say hello to your friends.", "和同学们打个招呼吧。"},
         {{"s1p1", "Look and say 看一看, 说一说", {"Good morning!", "Good afternoon!", "Good evening!"}, {}}}},
        {"s2",
         "Dialogue 对话",
         {"A: Hello, I am Tom.", "B: Hi, Tom. I am Lily.", "A: Nice to meet you.", "B: Nice to meet you, too."},
         {{"s2p1", "Words 单词", {"hello  你好", "morning  早晨", "friend  朋友", "teacher  老师"}, {}, {}},
          {"s2p2", "Speak 跟我说", {"听一听, 再说一说。"}, {}, {{"c8101_1", "Nice to meet you, too."}}}}},
        {"s3", "Summary 小结", {"We can say hello in English.", "我们学会了用英语问候。"}, {}}}},
      {"8102",
       "Unit 2  My Family",
       "八年级上",
       {{"s1", "Warm-up 热身", {"Who is in your family?", "你的家里有谁?"}, {}},
        {"s2",
         "Dialogue 对话",
         {"A: Is this your father?", "B: Yes, he is my father.", "A: Who is she?", "B: She is my mother."},
         {{"s2p1", "Words 单词", {"father  父亲", "mother  母亲", "sister  姐妹", "brother  兄弟"}, {}, {}},
          {"s2p2", "Speak 跟我说", {"听一听, 再说一说。"}, {}, {{"c8102_1", "Yes, he is my father."}}}}},
        {"s3", "Summary 小结", {"We can talk about our family.", "我们学会了介绍家人。"}, {}}}},
  };
}

namespace {

// Every task of a lesson, in page order.
std::vector<const LessonTask*> TasksOf(const Lesson& lesson) {
  // The pointers lead into the lesson passed in and are valid only while it lives. The callers'
  // range loops keep the list from Lessons() alive until they end.
  std::vector<const LessonTask*> out;
  for (const LessonPage& section : lesson.sections) {
    for (const LessonTask& t : section.tasks) out.push_back(&t);
    for (const LessonPage& child : section.children) {
      for (const LessonTask& t : child.tasks) out.push_back(&t);
    }
  }
  return out;
}

}  // namespace

std::string ClassModelSpeech() {
  std::string out;
  for (const Lesson& lesson : Lessons()) {
    // Tabs part the fields and a line break ends the entry, so a task's sentence must hold
    // neither.
    for (const LessonTask* t : TasksOf(lesson)) out += ModelStem(*t) + "\ten\t150\t300\t" + t->text + "\n";
  }
  return out;
}

std::string ClassReadingSpeech() {
  std::string out;
  for (const Lesson& lesson : Lessons()) {
    for (const LessonTask* t : TasksOf(lesson)) out += ReadingStem(*t) + "\ten-us\t140\t500\t" + t->text + "\n";
  }
  return out;
}

// Stops at the first failure, so after false the output may already hold earlier lessons and part
// of the current one.
bool AddLessons(cJSON* setRows, cJSON* itemPapers, const std::string& audioFolder, const std::string& dictionary,
                Output out, std::string* error) {
  for (const Lesson& lesson : Lessons()) {
    std::string res = "<ppt id=\"" + lesson.id + "\">";
    Json mapping(cJSON_CreateArray(), &cJSON_Delete);
    paperfix::ZipEntries pages;
    // Reading order, a section before its children: 8101 gives s1, s1p1, s2, s2p1, s2p2, s3.
    std::vector<const LessonPage*> all;
    for (const LessonPage& section : lesson.sections) {
      res += "<section id=\"" + section.id + "\" caption=\"" + Escaped(section.caption) + "\">";
      all.push_back(&section);
      for (const LessonPage& child : section.children) {
        res += "<item id=\"" + child.id + "\" caption=\"" + Escaped(child.caption) + "\"/>";
        all.push_back(&child);
      }
      res += "</section>";
    }
    res += "</ppt>";
    paperfix::ZipEntries outer;
    // Runs on across the lesson's pages. Starting again on each page would give the first tasks of
    // two pages the same paper name.
    size_t taskNumber = 0;
    for (const LessonPage* page : all) {
      // Comparing addresses marks just the final entry as last, whether it is a section or a
      // child.
      pages.emplace_back("pc-class/chapter_1/" + PageFile(*page), PageHtml(lesson, *page, page == all.back()));
      cJSON* m = cJSON_CreateObject();
      Add(m, "id", page->id);
      Add(m, "html", PageFile(*page));
      // The page's speaking tasks: each one's engine paper, reference text and model reading.
      if (!page->tasks.empty()) {
        cJSON* tasks = cJSON_AddArrayToObject(m, "ppr");
        for (const LessonTask& task : page->tasks) {
          const std::string name = PprName(lesson, taskNumber++);
          cJSON* t = cJSON_CreateObject();
          Add(t, "html_id", task.id);
          Add(t, "name", name + ".ppr");
          Add(t, "category", "read_sentence");
          cJSON_AddItemToArray(tasks, t);
          const std::string paper = EnginePaper(task.text, dictionary, error);
          std::string audio;
          // No message is set here, because EnginePaper was already handed error.
          if (paper.empty()) return false;
          if (!ReadFile(audioFolder + "/" + ModelStem(task) + ".wav", &audio)) {
            *error = "no model reading " + audioFolder + "/" + ModelStem(task) + ".wav (speechfix writes it)";
            return false;
          }
          outer.emplace_back("ppr/" + name + ".ppr", paper);
          // The task's entity (the name's middle part) for the online file scoring.
          const std::string entity = name.substr(lesson.id.size() + 1, name.size() - lesson.id.size() - 3);
          (*out.files)["/files/itemppr/" + entity + ".ppr"] = paper;
          // The key is what the cut above leaves: 8101_810101_1 has 13 characters, and taking 13 -
          // 4 - 3 = 6 of them from position 5 gives 810101.
          cJSON* item = cJSON_AddObjectToObject(itemPapers, entity.c_str());
          Add(item, "text", task.text);
          Add(item, "paper", "files/itemppr/" + entity + ".ppr");
          outer.emplace_back("Score_Content/" + name + ".txt", task.text);
          pages.emplace_back("pc-class/audio/" + AudioName(task), audio);
          KeyReading(out, ReadingStem(task), task.id);
        }
      }
      cJSON_AddItemToArray(mapping.get(), m);
    }
    // The pages and their audio must be complete by now, since the inner zip goes into the outer
    // one as finished bytes.
    const std::string inner = paperfix::PackageBytes(pages, "vek-demo-class-pages-" + lesson.id);
    // Puts the three index entries ahead of the papers and texts gathered in the page loop.
    outer.insert(outer.begin(), {{"ppt.res", res}, {"mapping.json", Print(mapping.get())}, {"html/pc-class.zip", inner}});
    const std::string package = paperfix::PackageBytes(outer, "vek-demo-class-" + lesson.id);
    // The download checks the package against the digest its address is named by.
    const std::string path = "/files/class/" + paperfix::Md5Hex(package) + ".zip";
    (*out.files)[path] = package;

    cJSON* row = cJSON_CreateObject();
    Add(row, "id", lesson.id);
    Add(row, "type", "108");
    Add(row, "column", lesson.column);
    Add(row, "name", lesson.name);
    Add(row, "link", "{{base}}" + path);
    Add(row, "new_struct", 0);
    Add(row, "new", 1);
    Add(row, "show", 1);
    Add(row, "hide", 0);
    Add(row, "introduction", "听说课堂: 跟着课件学说英语");
    cJSON_AddItemToArray(setRows, row);
  }
  return true;
}

}  // namespace demoschool
