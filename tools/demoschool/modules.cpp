/*
 * Turns the school's practice modules into what the demo service serves: column and textbook
 * routes, follow-reading archives, essays with their rubrics, and word units with sounds and
 * engine papers. WriteModules drives it and stops at the first failure. Answers that depend on a
 * request parameter sit under the shared "keyed" object, as a parameter name and a body for each
 * of its values. Stems tie the parts together: the speech functions list them with voice and text,
 * and the writers later read the model WAV files by the same stems, so the audio must exist before
 * WriteModules runs. The students' stems are just recorded in out, as the readings to use.
 */
#include "tools/demoschool/modules.h"

#include <algorithm>
#include <cstdio>

#include "tools/fakeservice/ccpaper_routes.h"
#include "tools/fakeservice/demo_ccpaper.h"
#include "tools/fakeservice/word_routes.h"
#include "tools/paperfixture/follow_fixture.h"
#include "tools/paperfixture/common_pages.h"
#include "tools/paperfixture/package_zip.h"
#include "tools/paperfixture/paper_fixture.h"

namespace demoschool {

namespace {

using namespace build;

// Times go into the paper as text with three decimals: 1.5 becomes "1.500".
std::string Seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// The id of a follow text's sentence group in its package, and of its n-th sentence (an item).
std::string GroupId(const FollowText& text) { return "F" + text.id; }
// n counts from 0 and the id from 1: the first sentence of text "12" is "F12_1". The same id names
// the sentence in paper.res, in its engine paper's file name and in the key of its recording.
std::string SentenceId(const FollowText& text, int n) { return GroupId(text) + "_" + std::to_string(n + 1); }
// Used for the paper's "audio" field and for the file under material/, which have to agree.
std::string ModelFile(const FollowText& text) { return text.id + ".mp3"; }

// The words come from the service's own table by unit id, so the audio, papers and readings made
// here cover the words that table lists.
std::vector<std::string> UnitWords(const WordUnit& unit) { return fake::WordRoutes::UnitWords(unit.id); }

// Builds a two-level tree: one fixed first entry holding the practice modules, then an entry for
// each study column that has topics. The "order" values start at 1 again within each entry.
void AddColumnTree(const School& school, cJSON* routes) {
  cJSON* tree = cJSON_AddArrayToObject(cJSON_AddObjectToObject(routes, "m/set/column"), "column");
  cJSON* first = cJSON_CreateObject();
  Add(first, "id", "1");
  Add(first, "name", "同步练习");
  cJSON* seconds = cJSON_AddArrayToObject(first, "first_column");
  int order = 0;
  for (const ModuleColumn& m : school.modules) {
    cJSON* c = cJSON_CreateObject();
    Add(c, "id", m.type);
    Add(c, "name", m.name);
    Add(c, "order", ++order);
    Add(c, "set_count", 0);
    Add(c, "text", "");
    cJSON_AddItemToArray(seconds, c);
  }
  cJSON_AddItemToArray(tree, first);
  // The special-training modules with their topics, each counting the catalogue's papers in it.
  for (const StudyColumn& module : school.studyColumns) {
    // A study column without topics gets no entry in this tree; AddStudyColumns can still list it
    // by its tag.
    if (module.topics.empty()) continue;
    cJSON* level1 = cJSON_CreateObject();
    Add(level1, "id", std::to_string(module.id));
    Add(level1, "name", module.name);
    cJSON* topics = cJSON_AddArrayToObject(level1, "first_column");
    int n = 0;
    for (const ModuleColumn& topic : module.topics) {
      cJSON* c = cJSON_CreateObject();
      Add(c, "id", topic.type);
      Add(c, "name", topic.name);
      Add(c, "order", ++n);
      // Papers are matched to the topic by type, so a topic no paper uses gets 0.
      Add(c, "set_count", static_cast<int>(std::count_if(school.catalogue.begin(), school.catalogue.end(),
                                                          [&](const Paper& p) { return p.type == topic.type; })));
      Add(c, "text", "");
      cJSON_AddItemToArray(topics, c);
    }
    cJSON_AddItemToArray(tree, level1);
  }
}

// The study centre's sections of the grade: its columns by tag ("g/set/column-v2", answered by
// the request's "tag_id").
void AddStudyColumns(const School& school, cJSON* keyed) {
  cJSON* route = cJSON_AddObjectToObject(keyed, "g/set/column-v2");
  Add(route, "param", "tag_id");
  cJSON* bodies = cJSON_AddObjectToObject(route, "bodies");
  // Both tags get a body even when no column carries them, so the answer is then an empty list. A
  // column with another tag is left out.
  for (const int tag : {1, 2}) {
    cJSON* list = cJSON_AddArrayToObject(cJSON_AddObjectToObject(bodies, std::to_string(tag).c_str()), "data");
    int order = 0;
    for (const StudyColumn& c : school.studyColumns) {
      if (c.tag != tag) continue;
      cJSON* column = cJSON_CreateObject();
      Add(column, "column_id", c.id);
      Add(column, "column_name", c.name);
      // Counts just the columns of this tag: tags 1, 2, 1 give the orders 1 and 2 under tag 1, and
      // 1 under tag 2.
      Add(column, "column_order", ++order);
      Add(column, "column_set_count", c.sets);
      Add(column, "column_set_complete_count", 0);
      Add(column, "column_set_complete", 0);
      Add(column, "column_score_average", 0);
      cJSON_AddItemToArray(list, column);
    }
  }
}

// The study centre's textbook: the book, its units and each unit's modules (answered by the
// request's "unit_id").
void AddTextbook(const School& school, const std::string& resourceId, cJSON* routes, cJSON* keyed) {
  const Textbook& book = school.textbook;
  cJSON* books = cJSON_AddArrayToObject(cJSON_AddObjectToObject(routes, "g/resource/book-list"), "books");
  cJSON* b = cJSON_CreateObject();
  Add(b, "id", book.id);
  Add(b, "name", book.name);
  Add(b, "grade_name", "初二");
  Add(b, "term_name", "上学期");
  Add(b, "order", 1);
  Add(b, "resource_id", resourceId);
  Add(b, "display_name", "");
  cJSON_AddItemToArray(books, b);
  // Builds a fresh object at each call, because a unit is placed in two trees, the unit list and
  // its own unit-info body, and a cJSON node can have one parent.
  auto unitOf = [](const TextbookUnit& u, int order) {
    cJSON* e = cJSON_CreateObject();
    Add(e, "unit_id", u.id);
    Add(e, "unit_name", u.name);
    Add(e, "unit_number", std::to_string(order));
    Add(e, "unit_order", order);
    Add(e, "unit_set_complete", 0);
    // Each module is written with one set below, so the number of modules is also the number of
    // sets. A change to "module_set_count" has to be carried over here.
    Add(e, "unit_set_count", static_cast<int>(u.modules.size()));
    Add(e, "unit_set_complete_count", 0);
    Add(e, "unit_score_average", 0);
    Add(e, "unit_is_lock", 0);
    return e;
  };
  cJSON* units = cJSON_AddArrayToObject(cJSON_AddObjectToObject(routes, "g/set/unit-list"), "data");
  cJSON* info = cJSON_AddObjectToObject(keyed, "g/set/unit-info");
  Add(info, "param", "unit_id");
  cJSON* infoBodies = cJSON_AddObjectToObject(info, "bodies");
  cJSON* modules = cJSON_AddObjectToObject(keyed, "g/set/module-list");
  Add(modules, "param", "unit_id");
  cJSON* moduleBodies = cJSON_AddObjectToObject(modules, "bodies");
  int order = 0;
  for (const TextbookUnit& u : book.units) {
    ++order;
    cJSON_AddItemToArray(units, unitOf(u, order));
    // Bodies are keyed by the unit id as text, the form a JSON key needs; unit-info and
    // module-list share this key.
    const std::string key = std::to_string(u.id);
    cJSON_AddItemToObject(cJSON_AddObjectToObject(infoBodies, key.c_str()), "data", unitOf(u, order));
    cJSON* list = cJSON_AddArrayToObject(cJSON_AddObjectToObject(moduleBodies, key.c_str()), "data");
    int moduleOrder = 0;
    for (const TextbookModule& m : u.modules) {
      cJSON* e = cJSON_CreateObject();
      Add(e, "module_id", m.type);
      Add(e, "module_name", m.name);
      Add(e, "module_tag", "");
      Add(e, "module_order", ++moduleOrder);
      Add(e, "module_set_count", 1);
      Add(e, "module_set_complete", 0);
      Add(e, "module_set_complete_count", 0);
      Add(e, "module_score_average", 0);
      Add(e, "module_is_lock", 0);
      cJSON* sets = cJSON_CreateObject();
      // Just the module's first set is listed, in line with its "module_set_count" of 1.
      cJSON_AddItemToArray(cJSON_AddArrayToObject(sets, "set_ids"), cJSON_CreateString(m.firstSet.c_str()));
      cJSON_AddItemToArray(cJSON_AddArrayToObject(e, "module_set_infos"), sets);
      cJSON_AddItemToArray(list, e);
    }
  }
}

// A follow text's two archives (its paper with the model recording, its sentences' engine
// papers) and its set row.
bool WriteFollowText(const FollowText& text, const std::string& audioFolder, const std::string& dictionary,
                     cJSON* setRows, Output out, std::string* error) {
  // readings, section.items, pprs and studentReadings grow by one entry for each sentence, so the
  // same index means the same sentence in all four. A failure in the loop returns before the
  // archives and the set row are written, but the KeyReading calls for earlier sentences have been
  // made by then.
  std::vector<std::vector<std::int16_t>> readings;
  paperfix::Section section{"课文跟读", "read_sentence", {}};
  paperfix::ZipEntries pprs;
  std::vector<std::string> studentReadings;
  for (size_t n = 0; n < text.sentences.size(); ++n) {
    const std::string stem = FollowModelStem(text, static_cast<int>(n));
    std::vector<std::int16_t> samples;
    if (!ReadWavSamples(audioFolder + "/" + stem + ".wav", &samples)) {
      *error = "no model reading " + audioFolder + "/" + stem + ".wav (speechfix writes it)";
      return false;
    }
    readings.push_back(std::move(samples));
    // The item's id must equal the one in the engine paper's name and in the recording key, hence
    // SentenceId in all three places.
    section.items.push_back({"subitem", "5", SentenceId(text, static_cast<int>(n))});
    const std::string ppr = EnginePaper(text.sentences[n].text, dictionary, error);
    // An empty paper means failure; error was handed to EnginePaper, so no text is set here.
    if (ppr.empty()) return false;
    // For the first sentence of text "12" the entry is "ppr/12_F12_1.ppr".
    pprs.emplace_back("ppr/" + text.id + "_" + SentenceId(text, static_cast<int>(n)) + ".ppr", ppr);
    studentReadings.push_back(FollowReadingStem(text, static_cast<int>(n)));
    // A follow sentence records into "<its publish id>_<time>.wav" (the sentence item's id).
    KeyReading(out, studentReadings.back(), SentenceId(text, static_cast<int>(n)));
  }
  // Joins the readings into one recording and gives the begin and end of each within it. The times
  // are read below by sentence index, which relies on one reading having been pushed for every
  // sentence.
  const paperfix::FollowTrack track = paperfix::JoinFollowTrack(readings);
  const std::string mp3 = paperfix::EncodeMp3(track.samples);
  // Checked before anything is stored, so a failed encoding leaves no archive that lacks its
  // sound.
  if (mp3.empty()) {
    *error = "cannot encode the model recording of follow text " + text.id;
    return false;
  }

  // paper.Jason: the sentence group with each sentence's times in the model recording.
  Json content(cJSON_CreateObject(), &cJSON_Delete);
  Add(content.get(), "tzid", text.id);
  cJSON* group = cJSON_CreateObject();
  // The kind of text chosen here also decides the blank between sentences below and "follow_type"
  // in the set row, so all three have to follow text.dialogue.
  Add(group, "cjq_no", text.dialogue ? "collector.repeat_dialogue" : "collector.repeat_essay");
  cJSON* st = cJSON_CreateObject();
  Add(st, "stid", GroupId(text));
  Add(st, "audio", ModelFile(text));
  Add(st, "title", text.name);
  cJSON* sublist = cJSON_AddArrayToObject(st, "sublist");
  for (size_t n = 0; n < text.sentences.size(); ++n) {
    cJSON* s = cJSON_CreateObject();
    Add(s, "seq", std::to_string(n + 1));
    // A prose text's sentences run on in one paragraph: each but the last carries the blank
    // that parts it from the next, as the text is shown whole.
    const bool runsOn = !text.dialogue && n + 1 < text.sentences.size();
    Add(s, "text", text.sentences[n].text + (runsOn ? " " : ""));
    Add(s, "translate", text.sentences[n].translation);
    Add(s, "begintime", Seconds(track.times[n].first));
    Add(s, "endtime", Seconds(track.times[n].second));
    Add(s, "role", text.sentences[n].role);
    cJSON_AddItemToArray(sublist, s);
  }
  // From here content owns the whole tree and frees it at the end. The nodes are raw pointers
  // until then, so a return added between their creation and this point would leak them.
  cJSON_AddItemToArray(cJSON_AddArrayToObject(group, "stlist"), st);
  cJSON_AddItemToArray(cJSON_AddArrayToObject(content.get(), "txlist"), group);

  // paper.res takes the text's id as its publish number and paper.Jason carries it as "tzid", so
  // both files name the same paper.
  paperfix::Package package;
  package.publishNo = text.id;
  package.sections = {section};
  const paperfix::ZipEntries paper = {{"paper.res", paperfix::ResText(package)},
                                      {"paper.Jason", Print(content.get())},
                                      {"material/" + ModelFile(text), mp3}};
  // FollowTextStruct spells these two paths again without the leading slash, so a change of folder
  // or suffix has to be made in both places.
  const std::string paperPath = "/files/follow/" + text.id + "_paper.zip";
  const std::string pprPath = "/files/follow/" + text.id + "_ppr.zip";
  (*out.files)[paperPath] = paperfix::PackageBytes(paper, "vek-demo-" + text.id);
  (*out.files)[pprPath] = paperfix::PackageBytes(pprs, "vek-demo-ppr-" + text.id);
  (*out.readings)["follow-" + text.id] = studentReadings;

  // The row is built last, once both archives are stored, so a failed text never gets a row.
  // setRows owns it after the append.
  cJSON* row = cJSON_CreateObject();
  Add(row, "id", text.id);
  Add(row, "type", "9");
  Add(row, "column", text.column);
  Add(row, "name", text.name);
  Add(row, "unit_name", text.unit);
  Add(row, "follow_type", text.dialogue ? 2 : 1);
  Add(row, "introduction", text.introduction);
  Add(row, "new", 1);
  Add(row, "show", 1);
  Add(row, "hide", 0);
  // FollowTextStruct returns a new object at each call, so the row can own this one.
  cJSON_AddItemToObject(row, "struct", FollowTextStruct(text));
  cJSON_AddItemToArray(setRows, row);
  return true;
}

// The marked essay's result page of the service's web site ("zw/pc-result.html?seq_id=..."),
// which the essay window shows once an essay is marked: the mark of that attempt, which the page
// asks the service for ("zw/result?seq_id=...": its point, total, text and misspelt words), the
// point coloured by its share of the total as the client colours scores, and the essay with its
// misspelt words marked.
const std::string kEssayResultPage = std::string(R"(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>result</title>
<style>html,body{margin:0;height:100%;background:#fff;font-family:"Noto Sans CJK SC",sans-serif;color:#333}
.r{padding:40px 48px}.t{font-size:22px;color:#00B35F}.p{margin-top:20px;font-size:40px}
.p small{font-size:20px;color:#999}.s{margin-top:16px;font-size:15px;color:#999}
.n{margin-top:18px;font-size:14px;color:#999}
.e{margin-top:8px;font-size:16px;line-height:1.8;white-space:pre-wrap;word-wrap:break-word}
.x{color:#FA4F4F;text-decoration-line:underline;text-decoration-style:wavy;text-decoration-color:#FA4F4F;
-webkit-text-decoration-line:underline;-webkit-text-decoration-style:wavy;-webkit-text-decoration-color:#FA4F4F}
)") + paperfix::kScoreBandStyle + R"(</style></head>
<body><div class="r"><div class="t">作文已批改</div><div class="p" id="point"></div><div class="s" id="seq"></div>
<div class="n" id="note"></div><div class="e" id="essay"></div></div>
<script>)" + paperfix::kScoreBandScript + R"(
var q=new URLSearchParams(location.search),seq=q.get('seq_id')||'';
document.getElementById('seq').textContent='批改编号 '+seq;
function showEssay(text,misspelt){var bad={};misspelt.forEach(function(w){bad[String(w)]=1;});
document.getElementById('note').textContent=misspelt.length?'拼写有误的单词 '+misspelt.length+' 个 (红色波浪线)':'没有拼写错误';
var e=document.getElementById('essay');
var s=String(text||'').replace(/<\/?p>/gi,'\n').replace(/<br\s*\/?>/gi,'\n').replace(/^\n+/,'');
s.split(/([A-Za-z]+(?:'[A-Za-z]+)*)/).forEach(function(part,i){if(i%2&&bad[part.toLowerCase()]){
var u=document.createElement('span');u.className='x';u.textContent=part;e.appendChild(u);}
else if(part){e.appendChild(document.createTextNode(part));}});}
var x=new XMLHttpRequest();x.open('GET','result?seq_id='+encodeURIComponent(seq));
x.onload=function(){var m={};try{m=JSON.parse(x.responseText);}catch(e){}var p=document.getElementById('point');
if(m.code===0){p.innerHTML='';var v=document.createElement('span');v.textContent='得分 '+m.point;
v.className=band(m.total>0?m.point*100/m.total:0);p.appendChild(v);var t=document.createElement('small');
t.textContent=' / '+m.total;p.appendChild(t);showEssay(m.text,Array.isArray(m.misspelt)?m.misspelt:[]);}
else{p.textContent='成绩暂不可查看';}};
x.onerror=function(){document.getElementById('point').textContent='成绩暂不可查看';};x.send();</script>
</body></html>
)";

// Spreads each essay over three places: a row in the set list, a body answered by
// "composition_id", and rubrics under the root. The first two are keyed or labelled by the essay's
// id, so they have to agree on it.
void AddEssays(const School& school, cJSON* root, cJSON* sets, cJSON* keyed, Output out) {
  (*out.files)["/zw/pc-result.html"] = kEssayResultPage;
  cJSON* rows = cJSON_AddArrayToObject(sets, "composition_data");
  cJSON* info = cJSON_AddObjectToObject(keyed, "m/composition/info");
  Add(info, "param", "composition_id");
  cJSON* bodies = cJSON_AddObjectToObject(info, "bodies");
  cJSON* rubrics = cJSON_AddObjectToObject(root, "essay_rubrics");
  // Essays and topics share one object of rubrics, so their ids must differ from each other; with
  // a repeated id cJSON would keep both entries and a lookup would find the first. The total and
  // the word count come from the essay e, and just the key words vary.
  auto rubric = [&](const std::string& id, const Essay& e, const std::vector<std::string>& keyWords) {
    cJSON* r = cJSON_AddObjectToObject(rubrics, id.c_str());
    Add(r, "total_point", e.maxScore);
    Add(r, "words", e.words);
    cJSON* keys = cJSON_AddArrayToObject(r, "key_words");
    for (const std::string& k : keyWords) cJSON_AddItemToArray(keys, cJSON_CreateString(k.c_str()));
  };
  for (const Essay& e : school.essays) {
    cJSON* row = cJSON_CreateObject();
    Add(row, "id", e.id);
    Add(row, "column", e.column);
    Add(row, "name", e.name);
    Add(row, "instruction", e.instruction);
    Add(row, "point", e.maxScore);
    Add(row, "cover", "");
    Add(row, "score_type", "1");
    Add(row, "new", 1);
    cJSON_AddItemToArray(rows, row);

    cJSON* body = cJSON_AddObjectToObject(bodies, e.id.c_str());
    Add(body, "name", e.name);
    Add(body, "description", e.instruction);
    Add(body, "instruction", e.instruction);
    Add(body, "total_point", e.maxScore);
    // Present even for an essay without topics, as an empty list.
    cJSON* children = cJSON_AddArrayToObject(body, "children");
    for (const EssayTopic& t : e.topics) {
      cJSON* child = cJSON_CreateObject();
      Add(child, "id", t.id);
      Add(child, "description", t.task);
      cJSON_AddItemToArray(children, child);
    }
    rubric(e.id, e, e.keyWords);
    // Each topic can be marked under its own id: an essay with two topics ends up with three
    // rubrics, all with the essay's total and word count.
    for (const EssayTopic& t : e.topics) rubric(t.id, e, t.keyWords);
  }
}

bool AddWordUnits(const School& school, const std::string& audioFolder, const std::string& dictionary, cJSON* root,
                  cJSON* sets, Output out, std::string* error) {
  cJSON* rows = cJSON_AddArrayToObject(sets, "word_data");
  // Each word's engine paper, for the service's online file scoring of a word said.
  cJSON* papers = cJSON_AddObjectToObject(root, "word_papers");
  // Runs on across the units, unlike index below, which starts again in each.
  int order = 0;
  for (const WordUnit& u : school.wordUnits) {
    cJSON* row = cJSON_CreateObject();
    Add(row, "id", u.id);
    Add(row, "book_id", 1);
    Add(row, "column", u.column);
    Add(row, "name", u.name);
    Add(row, "type", 127);
    Add(row, "order", ++order);
    Add(row, "set_module_id", 127);
    Add(row, "set_type", 127);
    Add(row, "new", 1);
    cJSON_AddItemToArray(rows, row);
    std::vector<std::string> readings;
    // Counts the unit's words from 1 for the material id: the third word of unit 2 is 5000 + 200 +
    // 3 = 5203. With 100 ids to a unit, a 101st word would take the first id of the unit numbered
    // one higher. It must advance for repeated words too, so it is raised outside the check below.
    int index = 0;
    for (const std::string& word : UnitWords(u)) {
      // A word records into "word_<material id>_<ms>_<n>.wav" (the service's material ids).
      KeyReading(out, WordReadingStem(word), "word_" + std::to_string(5000 + u.id * 100 + ++index));
      // A word that occurs in several units has its engine paper made once. Its sound is encoded
      // again at each occurrence and written to the same path, and its reading is listed in each
      // unit.
      if (cJSON_GetObjectItemCaseSensitive(papers, word.c_str()) == nullptr) {
        const std::string paper = EngineWordPaper(word, dictionary, error);
        if (paper.empty()) return false;
        const std::string path = "/files/wordppr/" + word + ".ppr";
        (*out.files)[path] = paper;
        // The leading slash is dropped: out.files holds "/files/wordppr/cat.ppr" while
        // "word_papers" names "files/wordppr/cat.ppr".
        Add(papers, word.c_str(), path.substr(1));
      }
      const std::string stem = WordSoundStem(word);
      std::vector<std::int16_t> samples;
      if (!ReadWavSamples(audioFolder + "/" + stem + ".wav", &samples)) {
        *error = "no word sound " + audioFolder + "/" + stem + ".wav (speechfix writes it)";
        return false;
      }
      const std::string mp3 = paperfix::EncodeMp3(samples);
      // An empty result is the sign of a failed encoding, and it ends the whole run instead of
      // storing a silent word.
      if (mp3.empty()) {
        *error = "cannot encode the sound of the word " + word;
        return false;
      }
      (*out.files)["/files" + fake::WordRoutes::AudioPath(word)] = mp3;
      // Added in word order, so the unit's list of readings lines up with its words.
      readings.push_back(WordReadingStem(word));
    }
    (*out.readings)["word-" + std::to_string(u.id)] = readings;
  }
  return true;
}

}  // namespace

// sentence counts from 0, the stem from 1: the first sentence of text "12" is "fm_12_1".
// WriteFollowText opens the WAV file of this name, so the stem used for the speech lines and the
// one read back must come from here.
std::string FollowModelStem(const FollowText& text, int sentence) {
  return "fm_" + text.id + "_" + std::to_string(sentence + 1);
}
// Differs from the model stem by its prefix alone, so a text's model and student recordings can
// lie in one folder.
std::string FollowReadingStem(const FollowText& text, int sentence) {
  return "fr_" + text.id + "_" + std::to_string(sentence + 1);
}
// Depends on the word alone, not on its unit, so units that share a word share the sound and the
// reading.
std::string WordSoundStem(const std::string& word) { return "ws_" + word; }
std::string WordReadingStem(const std::string& word) { return "wr_" + word; }

namespace {

// The speech lines of the modules' texts and words: each stem with its voice and the text spoken.
std::string SpeechLines(const School& school, std::string (*sentenceStem)(const FollowText&, int),
                        const char* sentenceVoice, std::string (*wordStem)(const std::string&), const char* wordVoice) {
  // A line is the stem, the voice and the text, parted by tabs. The voice string holds tabs of its
  // own, so "en\t150\t100" makes a line of five fields. Texts go in unescaped and must hold no tab
  // or line break.
  std::string out;
  for (const FollowText& t : school.followTexts) {
    for (size_t n = 0; n < t.sentences.size(); ++n) {
      out += sentenceStem(t, static_cast<int>(n)) + "\t" + sentenceVoice + "\t" + t.sentences[n].text + "\n";
    }
  }
  for (const WordUnit& u : school.wordUnits) {
    // A word found in two units gives two identical lines, which is harmless to the naming as both
    // stand for the same file.
    for (const std::string& w : UnitWords(u)) out += wordStem(w) + "\t" + wordVoice + "\t" + w + "\n";
  }
  return out;
}

}  // namespace

// The model voice: British English at an even pace; the students: the American voice, a little
// slower, after half a second of silence, the words with a faint noise floor (about -60 dBFS) as
// a microphone records it: the spoken word's scoring keeps a word read over the floor, and drops
// one read over digital silence once the client's Speex upload is decoded.
cJSON* FollowTextStruct(const FollowText& text) {
  // The archives are named relative to the set list's base address ("{{base}}/").
  cJSON* structure = cJSON_CreateObject();
  // The id repeats the set row's "id", so the structure still names its set when it is used apart
  // from the row, as in a homework entry.
  Add(structure, "set_id", text.id);
  cJSON* entry = cJSON_CreateObject();
  Add(entry, "url", "files/follow/" + text.id + "_paper.zip");
  Add(entry, "ppr", "files/follow/" + text.id + "_ppr.zip");
  cJSON_AddItemToArray(cJSON_AddArrayToObject(structure, "contents"), entry);
  return structure;
}

// WriteModules reads the WAV files of these stems and fails on the first one it cannot read, so
// this speech has to be produced before it is called.
std::string ModuleModelSpeech(const School& school) {
  return SpeechLines(school, FollowModelStem, "en\t150\t100", WordSoundStem, "en\t130\t200");
}

// The words' voice has one field more than the sentences', so the text is the last field of a line
// but not at a fixed position. WriteModules does not open these recordings; it just passes on
// their stems.
std::string ModuleReadingSpeech(const School& school) {
  return SpeechLines(school, FollowReadingStem, "en-us\t140\t500", WordReadingStem, "en-us\t120\t500\t30");
}

// On failure the parts already added to routes, sets, setRows and out stay there, so a caller has
// to give up the whole result when this returns false.
bool WriteModules(const School& school, const std::string& audioFolder, const std::string& dictionary, cJSON* root,
                  cJSON* routes, cJSON* sets, cJSON* setRows, Output out, std::string* error) {
  AddColumnTree(school, routes);
  for (const FollowText& t : school.followTexts) {
    if (!WriteFollowText(t, audioFolder, dictionary, setRows, out, error)) return false;
  }
  // Made once and shared by the three calls below; creating it again inside one of them would
  // leave two "keyed" objects under the root.
  cJSON* keyed = cJSON_AddObjectToObject(root, "keyed");
  AddStudyColumns(school, keyed);
  AddTextbook(school, school.resourceId, routes, keyed);
  AddEssays(school, root, sets, keyed, out);
  // The grade-and-unit practice's questions (the service's catalogue, demo_ccpaper.h) are the
  // sentences of a follow text: a question records into "<set>_<question>_<order>_<tick>.wav"
  // and hears that sentence's reading.
  for (const fake::CcSetFixture& set : fake::DemoCcPaperCatalogue().sets) {
    for (const fake::CcQuestionFixture& q : set.questions) {
      for (const FollowText& t : school.followTexts) {
        for (size_t n = 0; n < t.sentences.size(); ++n) {
          // The question's text must equal the sentence exactly, character for character. A
          // question without a match gets no reading, and one whose text occurs in several places
          // is keyed once for each.
          if (t.sentences[n].text != q.content) continue;
          KeyReading(out, FollowReadingStem(t, static_cast<int>(n)),
                     set.id + "_" + std::to_string(q.id) + "_" + std::to_string(q.order));
        }
      }
    }
  }
  // Comes last and sets error itself, so its result is the result of the whole run.
  return AddWordUnits(school, audioFolder, dictionary, root, sets, out, error);
}

}  // namespace demoschool
