/*
 * Writes the HTML pages and the JSON behind the demo's prediction, news and wrongbook parts.
 * Addresses keep a "{{base}}" placeholder, so nothing here is tied to a host. Pages and data are
 * made together: a news entry links to the page stored beside it, and the wrongbook puts its
 * mistakes under the school while its item page carries the item texts as a script literal. That
 * page looks items up by real id, taken from the set row for the wrongbook's own paper and from
 * ItemRealId for the other papers.
 */
#include "tools/demoschool/main_modules.h"

namespace demoschool {

using namespace build;

namespace {

// A page of the demo: its title and body in the school's look.
std::string Page(const std::string& title, const std::string& body, const std::string& script = "") {
  // Title, body and script go in as they stand, without escaping. The script comes after the
  // body's div, so the elements it looks up by id exist when it runs.
  return "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>" + title +
         "</title><style>html,body{margin:0;background:#fff;color:#333;font-family:\"Noto Sans CJK SC\",sans-serif}"
         ".p{padding:28px 40px}.h{font-size:20px;font-weight:bold;color:#00B35F}.s{margin-top:8px;font-size:14px;"
         "color:#999}.c{margin-top:22px;font-size:16px;line-height:1.8}.row{display:flex;margin-top:14px}"
         ".bar{height:14px;background:#3FD98E;border-radius:7px}.k{width:120px;font-size:14px}"
         ".n{margin-left:10px;font-size:14px;color:#666}.v{font-size:40px;font-weight:bold;color:#00B35F}</style></head><body>"
         "<div class=\"p\">" +
         body + "</div>" + (script.empty() ? "" : "<script>" + script + "</script>") + "</body></html>";
}

}  // namespace

std::string FiguresScript(const std::string& script, const std::string& onError) {
  // The token is copied from the page's address still percent-encoded, so it fits the new address
  // as it is; without one the request carries an empty token. Date.now() makes the address differ
  // between loads, which keeps a cached answer out. onError is pasted into a function body, so it
  // has to be JavaScript statements.
  return "var m=/[?&]token=([^&]*)/.exec(location.search);var s=document.createElement('script');"
         "s.src='{{base}}/point-service/account/" + script + "?token='+(m?m[1]:'')+'&t='+Date.now();"
         "s.onerror=function(){" + onError + "};document.body.appendChild(s);";
}

// The school needs at least one student, as the first one's name heads the page. In the script a
// score of 0 counts as a score; just null or undefined brings the "too few exercises" text. A bar
// is 3 px per percent with the rate held to 0..100, so 40 gives 120 px and 130 gives 300 px,
// though the label beside it still says 130%.
paperfix::ZipEntries PredictionPages(const School& school) {
  const std::string& student = school.students.front().name;
  // The forecast: the service's figures of the student of the page's token (the predicted score
  // once a mock test is answered whole, a bar for each practice column with finished sets).
  const std::string growScript =
      "function bar(name,rate){var r=document.createElement('div');r.className='row';"
      "var k=document.createElement('div');k.className='k';k.textContent=name;r.appendChild(k);"
      "var b=document.createElement('div');b.className='bar';b.style.width=Math.round(Math.max(0,Math.min(100,rate))*3)+'px';"
      "r.appendChild(b);var n=document.createElement('div');n.className='n';n.textContent=Math.round(rate)+'%';"
      "r.appendChild(n);return r;}"
      "function showGrow(g){var c=document.getElementById('c'),l=document.getElementById('bars');l.textContent='';"
      "if(g.score===null||g.score===undefined){c.textContent='练习次数太少，暂无预测分。完成一套模拟考试, 就能看到中考听说预测分。';}"
      "else{c.textContent='';var t=document.createElement('span');t.textContent='预测分 ';var v=document.createElement('span');"
      "v.id='score';v.className='v';v.textContent=String(Math.round(g.score));c.appendChild(t);c.appendChild(v);"
      "var f=document.createElement('div');f.className='s';f.textContent='根据已完成的 '+g.finished+' 套模拟考试';c.appendChild(f);}"
      "(g.columns||[]).forEach(function(col){l.appendChild(bar(col.name,col.rate));});}" +
      FiguresScript("grow.js", "document.getElementById('c').textContent='预测分暂时无法获取, 请稍后再试。';");
  // The ids c and bars are the ones growScript fills; c shows the waiting text until the figures
  // or the error text replace it.
  const std::string grow =
      Page("grow", "<div class=\"h\">成长预测</div><div class=\"s\">" + school.className + "班 · " + student +
                       "</div><div class=\"c\" id=\"c\">正在获取预测分…</div><div id=\"bars\"></div>",
           growScript);
  const std::string study =
      Page("study", "<div class=\"h\">成绩分析</div><div class=\"s\">最近一周</div><div class=\"c\">朗读类题目得分最高, "
                    "情景问答还需多练习。</div>");
  // The ranking: the class's last mock test, as the home page has it.
  return {{"pc-v5-grow.html", grow}, {"pc-score-study.html", study}, {"pc-score-rank.html", ClassRankPage(school)}};
}

void AddStudyNews(cJSON* routes, Output out) {
  cJSON* body = cJSON_AddObjectToObject(routes, "m/info/list");
  // Written by hand, so it has to follow the number of rows in news.
  Add(body, "total_count", 2);
  cJSON* info = cJSON_AddArrayToObject(body, "info");
  // Each row holds the title, the short line for the list and the full text for the article page.
  const char* const news[][3] = {
      {"期中英语口语考试安排", "下周三下午在语音室进行期中口语考试, 请提前练习朗读。",
       "期中口语考试下周三下午在语音室进行, 每位同学约十分钟: 朗读短文、情景问答和话题简述各一题。"
       "请提前在模拟考试里练习, 考前检查耳机和麦克风。"},
      {"英语角活动通知", "本周五下午四点, 英语角在图书馆二楼举行。",
       "本周五下午四点, 英语角在图书馆二楼举行, 主题是 \"My Favourite Food\"。欢迎大家带上自己的故事来分享。"}};
  // Counts from 1 and serves three ends: the entry's id, the page's file name and, negated, the
  // argument of Date, so that the list and the page carry the same date.
  int id = 0;
  for (const auto& n : news) {
    const std::string number = std::to_string(++id);
    // One path is both the key in out.files and the tail of wechat_url, which keeps the link and
    // the stored page in step.
    const std::string path = "/files/news/" + number + ".html";
    (*out.files)[path] =
        Page(n[0], "<div class=\"h\">" + Escaped(n[0]) + "</div><div class=\"s\">" + Date(-id).substr(0, 10) +
                       "</div><div class=\"c\">" + Escaped(n[2]) + "</div>");
    cJSON* e = cJSON_CreateObject();
    Add(e, "id", number);
    Add(e, "title", n[0]);
    Add(e, "description", n[1]);
    Add(e, "create", Date(-id));
    Add(e, "cover", "");
    Add(e, "wechat_url", "{{base}}" + path);
    cJSON_AddItemToArray(info, e);
  }
}

bool AddWrongbook(const Paper& paper, const cJSON* row, cJSON* school, Output out, std::string* error,
                  const std::vector<Paper>& others) {
  // cJSON lookups and type checks accept null, so a row without "structs", or with an empty one,
  // ends in the error below. Nothing has been written to school or out by then.
  const cJSON* structs = cJSON_GetObjectItemCaseSensitive(row, "structs");
  const cJSON* first = cJSON_IsArray(structs) ? structs->child : nullptr;
  const cJSON* contents = first != nullptr ? cJSON_GetObjectItemCaseSensitive(first, "contents") : nullptr;
  if (!cJSON_IsArray(contents) || paper.sections.empty()) {
    *error = "the wrongbook's paper " + paper.id + " has no package description";
    return false;
  }
  // Its items in content order, with their texts.
  std::vector<std::pair<std::string, std::string>> items;  // real id, text
  const cJSON* content = contents->child;
  for (const Section& section : paper.sections) {
    for (const Item& item : section.items) {
      // Items and contents are walked in step, the n-th item belonging to the n-th content. A
      // content without a text real_id still uses up its item: contents a, (none), c pair a with
      // the first item and c with the third. Items left over when the contents run out are
      // dropped.
      if (content == nullptr) break;
      const cJSON* realId = cJSON_GetObjectItemCaseSensitive(content, "real_id");
      if (cJSON_IsString(realId)) items.emplace_back(realId->valuestring, item.text);
      content = content->next;
    }
  }
  const std::string type = paper.sections.front().name;
  cJSON* book = cJSON_AddObjectToObject(school, "wrongbook");
  Add(book, "base_url", "{{base}}/");
  cJSON* mistakes = cJSON_AddArrayToObject(book, "mistakes");
  const char* const dates[] = {"2026-12-16 18:20:00", "2026-12-11 19:05:00"};
  for (size_t n = 0; n < items.size(); ++n) {
    // The mistaken item and its full marks (every item of the paper is worth 5).
    cJSON* entry = cJSON_CreateObject();
    Add(entry, "entity_id", items[n].first);
    Add(entry, "full_marks", 5);
    // The array owns the entry from here on; the fields added below still land in the same object.
    cJSON_AddItemToArray(mistakes, entry);
    cJSON* m = cJSON_AddObjectToObject(entry, "mistake");
    Add(m, "id", 9101 + static_cast<int>(n));
    Add(m, "status", 0);
    // The two dates alternate, so a third item would take the first date again.
    Add(m, "update_time", dates[n % 2]);
    Add(m, "entity_type", "5");
    Add(m, "question_type", type);
    Add(m, "read_type", 1);
    // The mistake is kept per scored unit: the item's one unit (order 1) was read below the line,
    // so the correction opens the set with that unit alone.
    cJSON* details = cJSON_AddArrayToObject(m, "score_detail");
    cJSON* unit = cJSON_CreateObject();
    Add(unit, "entity_id", items[n].first);
    Add(unit, "order", 1);
    Add(unit, "standard_score", 5);
    Add(unit, "score_rate", 40);
    cJSON_AddItemToArray(details, unit);
    // The set as the wrongbook names it: its id and name, its template and every content's
    // package, the mistaken item last (its entity in the item's page, kept per unit).
    cJSON* set = cJSON_AddObjectToObject(m, "struct");
    Add(set, "set_id", paper.id);
    Add(set, "set_name", paper.name);
    // Copied, because a cJSON node belongs to one parent and the row keeps its own template.
    cJSON_AddItemToObject(set, "template", cJSON_Duplicate(cJSON_GetObjectItemCaseSensitive(first, "template"), true));
    cJSON* own = cJSON_AddArrayToObject(set, "contents");
    // Two passes put the mistaken content last and keep the order of the rest: with contents a, b,
    // c and the mistake on b the set lists a, c, b. Contents without a text real_id are kept by
    // this pass and passed over by the next.
    for (const cJSON* c = contents->child; c != nullptr; c = c->next) {
      const cJSON* realId = cJSON_GetObjectItemCaseSensitive(c, "real_id");
      if (cJSON_IsString(realId) && items[n].first == realId->valuestring) continue;
      cJSON_AddItemToArray(own, cJSON_Duplicate(c, true));
    }
    for (const cJSON* c = contents->child; c != nullptr; c = c->next) {
      const cJSON* realId = cJSON_GetObjectItemCaseSensitive(c, "real_id");
      if (!cJSON_IsString(realId) || items[n].first != realId->valuestring) continue;
      cJSON* mistaken = cJSON_Duplicate(c, true);
      // The old value goes first, since cJSON would otherwise hold two "min_unit" keys and a
      // lookup would find the earlier one. The change is made on the copy, so the row keeps its
      // value.
      cJSON_DeleteItemFromObjectCaseSensitive(mistaken, "min_unit");
      Add(mistaken, "min_unit", 2);
      cJSON_AddItemToArray(own, mistaken);
    }
  }
  // The teacher site's item page: the item of "id" (a content's real id) with its section's task,
  // the wrongbook paper's items and those of the other papers (a mistake a test added showed
  // "题目已下线" under the wrongbook paper's task).
  Json texts(cJSON_CreateObject(), &cJSON_Delete);
  // The first text given for an id stays, so the wrongbook paper's own items are added before
  // those of the others.
  auto addItem = [&](const std::string& realId, const std::string& task, const std::string& text) {
    if (cJSON_HasObjectItem(texts.get(), realId.c_str())) return;
    cJSON* entry = cJSON_AddArrayToObject(texts.get(), realId.c_str());
    cJSON_AddItemToArray(entry, cJSON_CreateString(task.c_str()));
    cJSON_AddItemToArray(entry, cJSON_CreateString(text.c_str()));
  };
  for (const auto& [realId, text] : items) addItem(realId, paper.sections.front().prompt, text);
  for (const Paper& other : others) {
    for (size_t si = 0; si < other.sections.size(); ++si) {
      const Section& section = other.sections[si];
      for (size_t ii = 0; ii < section.items.size(); ++ii) {
        const Item& item = section.items[ii];
        // An item with a question shows the question, one without shows its text.
        addItem(ItemRealId(other, static_cast<int>(si), static_cast<int>(ii)), section.prompt,
                item.question.empty() ? item.text : item.question);
      }
    }
  }
  // An id that is absent or unknown leaves the task printed in the page, the first section's
  // prompt, and shows the fallback text. Both strings are set through textContent, so markup in
  // them appears as plain characters.
  const std::string script =
      "var items=" + Print(texts.get()) +
      ";var m=/[?&]id=([^&]*)/.exec(location.search);var t=m?items[decodeURIComponent(m[1])]:null;"
      "if(t)document.getElementById('k').textContent=t[0];"
      "document.getElementById('t').textContent=t?t[1]:'题目已下线';";
  (*out.files)["/dist/pc-entity.html"] =
      "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>entity</title><style>"
      "html,body{margin:0;background:#fff;color:#333;font-family:\"Noto Sans CJK SC\",sans-serif}"
      ".p{padding:8px 16px;font-size:15px}.k{color:#00B35F;margin-right:10px}</style></head><body><div class=\"p\">"
      "<span class=\"k\" id=\"k\">" +
      Escaped(paper.sections.front().prompt) + "</span><span id=\"t\"></span></div><script>" + script +
      "</script></body></html>";
  return true;
}

}  // namespace demoschool
