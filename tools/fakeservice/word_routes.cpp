/*
 * Serves a small built-in vocabulary and each student's progress on it through signed routes. The
 * constructor builds the word list from three parallel tables; the handlers then look words up by
 * id, material id or unit, and overlay the state of the student named by "token". Scores and
 * mastery are kept by word id, the notebook by material id. One mutex guards this state: the
 * handlers and public accessors take it, while the helpers they call (Find, WithProgress, Options,
 * QuestionObject) rely on it being held already. Save and Restore move one student's state out as
 * JSON and back in.
 */
#include "tools/fakeservice/word_routes.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <set>

namespace fake {

namespace {

// The tables below share this order, and a unit is a run of kWordsPerUnit neighbours, so a word
// moved here must be moved in all three. A table with too few entries still compiles and leaves
// null pointers at its end, which must not reach a std::string.
const char* const kWords[WordRoutes::kUnits * WordRoutes::kWordsPerUnit] = {
    "apple", "banana", "orange", "water", "bread", "milk", "egg", "rice", "fish", "cake", "tea", "juice",
    "school", "teacher", "student", "book", "pencil", "desk", "class", "lesson", "friend", "paper", "ruler", "bag",
    "happy", "sunny", "river", "mountain", "garden", "flower", "window", "family", "mother", "father", "sister",
    "brother"};

// Each word's meaning and an example sentence with its meaning, in the words' order.
const char* const kMeanings[WordRoutes::kUnits * WordRoutes::kWordsPerUnit][3] = {
    {"n. 苹果", "I eat an apple every day.", "我每天吃一个苹果。"},
    {"n. 香蕉", "Monkeys like bananas.", "猴子喜欢香蕉。"},
    {"n. 橙子", "This orange is sweet.", "这个橙子很甜。"},
    {"n. 水", "Please give me some water.", "请给我一些水。"},
    {"n. 面包", "We have bread for breakfast.", "我们早餐吃面包。"},
    {"n. 牛奶", "She drinks a glass of milk.", "她喝了一杯牛奶。"},
    {"n. 鸡蛋", "He cooks an egg.", "他煮了一个鸡蛋。"},
    {"n. 米饭", "Rice is my favourite food.", "米饭是我最喜欢的食物。"},
    {"n. 鱼", "The fish swims in the river.", "鱼在河里游。"},
    {"n. 蛋糕", "Mum makes a birthday cake.", "妈妈做了一个生日蛋糕。"},
    {"n. 茶", "Would you like some tea?", "你想喝点茶吗?"},
    {"n. 果汁", "I want a cup of juice.", "我想要一杯果汁。"},
    {"n. 学校", "Our school is very big.", "我们的学校很大。"},
    {"n. 老师", "Our teacher is kind.", "我们的老师很和蔼。"},
    {"n. 学生", "He is a good student.", "他是一个好学生。"},
    {"n. 书", "This book is interesting.", "这本书很有趣。"},
    {"n. 铅笔", "Can I use your pencil?", "我可以用你的铅笔吗?"},
    {"n. 书桌", "The desk is near the window.", "书桌在窗户旁边。"},
    {"n. 班级", "There are forty students in our class.", "我们班有四十个学生。"},
    {"n. 课", "The English lesson starts at eight.", "英语课八点开始。"},
    {"n. 朋友", "Tom is my best friend.", "汤姆是我最好的朋友。"},
    {"n. 纸", "Write your name on the paper.", "把你的名字写在纸上。"},
    {"n. 尺子", "I need a ruler.", "我需要一把尺子。"},
    {"n. 书包", "My bag is blue.", "我的书包是蓝色的。"},
    {"adj. 快乐的", "We are happy today.", "我们今天很快乐。"},
    {"adj. 晴朗的", "It is sunny outside.", "外面阳光明媚。"},
    {"n. 河", "The river is long.", "这条河很长。"},
    {"n. 山", "We climb the mountain.", "我们去爬山。"},
    {"n. 花园", "There are flowers in the garden.", "花园里有花。"},
    {"n. 花", "The flower is red.", "这朵花是红色的。"},
    {"n. 窗户", "Please open the window.", "请打开窗户。"},
    {"n. 家庭", "I love my family.", "我爱我的家人。"},
    {"n. 母亲", "My mother is a doctor.", "我的妈妈是一名医生。"},
    {"n. 父亲", "My father reads the newspaper.", "我的爸爸在看报纸。"},
    {"n. 姐妹", "My sister is ten.", "我的妹妹十岁。"},
    {"n. 兄弟", "My brother plays football.", "我的哥哥踢足球。"}};

// Each word's British and American transcriptions, in the words' order.
const char* const kTranscriptions[WordRoutes::kUnits * WordRoutes::kWordsPerUnit][2] = {
    {"ˈæpl", "ˈæpl"}, {"bəˈnɑːnə", "bəˈnænə"}, {"ˈɒrɪndʒ", "ˈɔːrɪndʒ"}, {"ˈwɔːtə", "ˈwɔːtər"},
    {"bred", "bred"}, {"mɪlk", "mɪlk"}, {"eɡ", "eɡ"}, {"raɪs", "raɪs"},
    {"fɪʃ", "fɪʃ"}, {"keɪk", "keɪk"}, {"tiː", "tiː"}, {"dʒuːs", "dʒuːs"},
    {"skuːl", "skuːl"}, {"ˈtiːtʃə", "ˈtiːtʃər"}, {"ˈstjuːdnt", "ˈstuːdnt"}, {"bʊk", "bʊk"},
    {"ˈpensl", "ˈpensl"}, {"desk", "desk"}, {"klɑːs", "klæs"}, {"ˈlesn", "ˈlesn"},
    {"frend", "frend"}, {"ˈpeɪpə", "ˈpeɪpər"}, {"ˈruːlə", "ˈruːlər"}, {"bæɡ", "bæɡ"},
    {"ˈhæpi", "ˈhæpi"}, {"ˈsʌni", "ˈsʌni"}, {"ˈrɪvə", "ˈrɪvər"}, {"ˈmaʊntən", "ˈmaʊntn"},
    {"ˈɡɑːdn", "ˈɡɑːrdn"}, {"ˈflaʊə", "ˈflaʊər"}, {"ˈwɪndəʊ", "ˈwɪndoʊ"}, {"ˈfæməli", "ˈfæməli"},
    {"ˈmʌðə", "ˈmʌðər"}, {"ˈfɑːðə", "ˈfɑːðər"}, {"ˈsɪstə", "ˈsɪstər"}, {"ˈbrʌðə", "ˈbrʌðər"}};

// A word's "phonics": the one transcription where both agree, else the British then the American.
std::string Phonics(const char* const (&t)[2]) {
  // "milk" gives "/mɪlk/", because both sides agree; "banana" gives "英 /bəˈnɑːnə/  美 /bəˈnænə/".
  const std::string en = std::string("/") + t[0] + "/";
  const std::string us = std::string("/") + t[1] + "/";
  return en == us ? en : "英 " + en + "  美 " + us;
}

// Takes ownership of the tree and deletes it after printing, so the caller must not use or delete
// json afterwards. A failed print gives "".
std::string Print(cJSON* json) {
  char* text = cJSON_PrintUnformatted(json);
  std::string out = text != nullptr ? text : "";
  cJSON_free(text);
  cJSON_Delete(json);
  return out;
}

// The ids of a "[1,2]" parameter (numbers or numeric texts).
std::vector<int> IdList(const std::string& text) {
  // Text that is not a JSON array gives an empty list. Order and duplicates are kept: [102, "101",
  // 102] gives 102, 101, 102. A text that does not start with a number counts as 0, and entries of
  // other types are skipped.
  std::vector<int> ids;
  cJSON* list = cJSON_Parse(text.c_str());
  const cJSON* array = cJSON_IsArray(list) ? list : nullptr;
  const cJSON* e = nullptr;
  cJSON_ArrayForEach(e, array) {
    if (cJSON_IsNumber(e)) ids.push_back(static_cast<int>(e->valuedouble));
    if (cJSON_IsString(e)) ids.push_back(std::atoi(e->valuestring));
  }
  cJSON_Delete(list);
  return ids;
}

// Empty or non-numeric text gives 0, which the handlers treat as an unmatched unit, no limit or no
// id.
int IntParam(const ServiceCall& call, const char* name) { return std::atoi(call.Param(name).c_str()); }

}  // namespace

WordRoutes::WordRoutes(SignedService& service, std::string audioBaseUrl, WordClock clock)
    : service_(service), audioBase_(std::move(audioBaseUrl)), clock_(std::move(clock)) {
  // Without a clock from the caller, the system time in seconds is used. A test can pass its own
  // clock to fix the times the notebook shows.
  if (!clock_) clock_ = [] { return static_cast<long long>(std::time(nullptr)); };
  for (int unit = 1; unit <= kUnits; ++unit) {
    for (int i = 1; i <= kWordsPerUnit; ++i) {
      FakeWord w;
      // Word 3 of unit 2 gets id 2 * 100 + 3 = 203 and material id 5203. Ids stay distinct while a
      // unit has at most 100 words. Units and positions count from 1, hence the "- 1" in the table
      // indexes.
      w.id = unit * 100 + i;
      w.unit = unit;
      w.materialId = 5000 + w.id;
      w.content = kWords[(unit - 1) * kWordsPerUnit + (i - 1)];
      w.translate = kMeanings[(unit - 1) * kWordsPerUnit + (i - 1)][0];
      w.phonics = Phonics(kTranscriptions[(unit - 1) * kWordsPerUnit + (i - 1)]);
      words_.push_back(w);
    }
  }
  // The handlers capture this object, so it must stay at its address until the destructor has
  // removed the routes.
  service_.AddRoute("g/word/struct", [this](const ServiceCall& c) { return Struct(c); });
  service_.AddRoute("g/set/word-list", [this](const ServiceCall& c) { return WordList(c); });
  service_.AddRoute("g/word/master", [this](const ServiceCall& c) { return Master(c); });
  service_.AddRoute("g/word/add-new", [this](const ServiceCall& c) { return AddNew(c); });
  service_.AddRoute("g/word/new-notebook", [this](const ServiceCall& c) { return Notebook(c); });
  service_.AddRoute("g/word/is-in-notebook", [this](const ServiceCall& c) { return InNotebook(c); });
  service_.AddRoute("g/word/score-report", [this](const ServiceCall& c) { return ScoreReport(c); });
}

WordRoutes::~WordRoutes() {
  // This list must name the same routes as the constructor; one left out would keep a handler
  // pointing at a destroyed object.
  for (const char* route : {"g/word/struct", "g/set/word-list", "g/word/master", "g/word/add-new",
                            "g/word/new-notebook", "g/word/is-in-notebook", "g/word/score-report"}) {
    service_.RemoveRoute(route);
  }
}

std::string WordRoutes::AudioPath(const std::string& word) { return "/word/" + word + ".mp3"; }

std::string WordRoutes::MeaningOf(const std::string& word) {
  // The words are compared exactly, case included. A word outside the table gives "".
  for (size_t k = 0; k < std::size(kWords); ++k) {
    if (word == kWords[k]) return kMeanings[k][0];
  }
  return "";
}

std::pair<std::string, std::string> WordRoutes::ExampleOf(const std::string& word) {
  for (size_t k = 0; k < std::size(kWords); ++k) {
    // The English sentence comes first and its meaning second; WordObject relies on that order. An
    // unknown word gives two empty strings.
    if (word == kWords[k]) return {kMeanings[k][1], kMeanings[k][2]};
  }
  return {};
}

std::vector<std::string> WordRoutes::UnitWords(int unit) {
  // Checked before the pointer arithmetic, which would leave the table for any other unit.
  if (unit < 1 || unit > kUnits) return {};
  const char* const* first = kWords + (unit - 1) * kWordsPerUnit;
  return std::vector<std::string>(first, first + kWordsPerUnit);
}

std::string WordRoutes::WordOfMaterial(int materialId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const FakeWord& w : words_) {
    if (w.materialId == materialId) return w.content;
  }
  return "";
}

std::vector<FakeWord> WordRoutes::Words() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return words_;
}

// Call with mutex_ held and use the pointer only while it stays held, since it points into
// students_. Unlike students_[token], it does not create an entry for a student who has only read.
const WordRoutes::Student* WordRoutes::Find(const std::string& token) const {
  const auto it = students_.find(token);
  return it == students_.end() ? nullptr : &it->second;
}

FakeWord WordRoutes::WithProgress(const FakeWord& word, const Student* student) const {
  // The overlay goes on a copy, so one student's progress does not get into the shared word list.
  FakeWord w = word;
  if (student == nullptr) return w;
  const auto p = student->words.find(w.id);
  if (p != student->words.end()) {
    w.grasp = p->second.grasp;
    w.point = p->second.point;
    w.link = p->second.link;
  }
  // The notebook is looked up by material id, not by word id as the progress above.
  w.collect = student->notebook.count(w.materialId) != 0 ? 1 : 0;
  return w;
}

std::vector<FakeWord> WordRoutes::Words(const std::string& token) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<FakeWord> out;
  for (const FakeWord& w : words_) out.push_back(WithProgress(w, Find(token)));
  return out;
}

// The caller owns the result and must delete it. Null means that no state exists for the token; a
// student whose state is empty gives an object with two empty arrays.
cJSON* WordRoutes::Save(const std::string& token) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Student* student = Find(token);
  if (student == nullptr) return nullptr;
  cJSON* state = cJSON_CreateObject();
  cJSON* words = cJSON_AddArrayToObject(state, "words");
  for (const auto& [id, p] : student->words) {
    cJSON* o = cJSON_CreateObject();
    cJSON_AddNumberToObject(o, "id", id);
    cJSON_AddNumberToObject(o, "grasp", p.grasp);
    cJSON_AddNumberToObject(o, "point", p.point);
    cJSON_AddStringToObject(o, "link", p.link.c_str());
    cJSON_AddItemToArray(words, o);
  }
  // The serials themselves are not saved. Writing the entries in serial order keeps the order of
  // adding, because Restore numbers them again from 1 as it reads them.
  std::vector<std::pair<int, int>> bySerial;  // serial, material id
  for (const auto& [material, added] : student->notebook) bySerial.emplace_back(added.serial, material);
  std::sort(bySerial.begin(), bySerial.end());
  cJSON* notebook = cJSON_AddArrayToObject(state, "notebook");
  for (const auto& [serial, material] : bySerial) {
    cJSON* o = cJSON_CreateObject();
    cJSON_AddNumberToObject(o, "material_id", material);
    cJSON_AddNumberToObject(o, "added", static_cast<double>(student->notebook.at(material).added));
    cJSON_AddItemToArray(notebook, o);
  }
  return state;
}

void WordRoutes::Restore(const std::string& token, const cJSON* state) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The new state is built apart and put in place at the end, so it replaces the old one as a
  // whole. With a null state or missing arrays the student ends up with empty progress and an
  // empty notebook.
  Student student;
  // Tells whether an id belongs to the built-in words, as a material id when the flag is true and
  // as a word id otherwise. Entries for other ids are dropped.
  auto known = [this](int id, bool material) {
    return std::any_of(words_.begin(), words_.end(),
                       [&](const FakeWord& w) { return (material ? w.materialId : w.id) == id; });
  };
  const cJSON* words = cJSON_GetObjectItemCaseSensitive(state, "words");
  const cJSON* e = nullptr;
  cJSON_ArrayForEach(e, (cJSON_IsArray(words) ? words : nullptr)) {
    const cJSON* id = cJSON_GetObjectItemCaseSensitive(e, "id");
    if (!cJSON_IsNumber(id) || !known(id->valueint, false)) continue;
    Progress p;
    const cJSON* grasp = cJSON_GetObjectItemCaseSensitive(e, "grasp");
    const cJSON* point = cJSON_GetObjectItemCaseSensitive(e, "point");
    const cJSON* link = cJSON_GetObjectItemCaseSensitive(e, "link");
    // Any number other than 0 counts as grasped and is stored as 1, the value the handlers use. A
    // missing or mistyped member falls back to 0, or to "" for the link, without losing the entry.
    p.grasp = cJSON_IsNumber(grasp) && grasp->valueint != 0 ? 1 : 0;
    p.point = cJSON_IsNumber(point) ? point->valuedouble : 0;
    p.link = cJSON_IsString(link) ? link->valuestring : "";
    student.words[id->valueint] = p;
  }
  const cJSON* notebook = cJSON_GetObjectItemCaseSensitive(state, "notebook");
  cJSON_ArrayForEach(e, (cJSON_IsArray(notebook) ? notebook : nullptr)) {
    const cJSON* id = cJSON_GetObjectItemCaseSensitive(e, "material_id");
    const cJSON* added = cJSON_GetObjectItemCaseSensitive(e, "added");
    // For a repeated material id the first entry wins, so its place in the order is kept.
    if (!cJSON_IsNumber(id) || !known(id->valueint, true) || student.notebook.count(id->valueint) != 0) continue;
    // Raising the serial before use makes the first entry 1 and leaves student.serial at the last
    // number given, so words added later sort after the restored ones.
    student.notebook[id->valueint] = Added{++student.serial, cJSON_IsNumber(added) ? static_cast<long long>(added->valuedouble) : 0};
  }
  students_[token] = std::move(student);
}

namespace {

// Builds the part of a word that is the same for each student. The caller owns the object until it
// attaches it to a parent.
cJSON* WordObject(const FakeWord& w, const std::string& audioBase) {
  cJSON* o = cJSON_CreateObject();
  cJSON_AddNumberToObject(o, "id", w.id);
  cJSON_AddStringToObject(o, "content", w.content.c_str());
  cJSON_AddStringToObject(o, "translate", w.translate.c_str());
  // Its example sentence with the sentence's meaning, as the service writes them.
  cJSON* eg = cJSON_CreateArray();
  cJSON* example = cJSON_CreateObject();
  cJSON_AddStringToObject(example, "en", WordRoutes::ExampleOf(w.content).first.c_str());
  cJSON_AddStringToObject(example, "cn", WordRoutes::ExampleOf(w.content).second.c_str());
  cJSON_AddItemToArray(eg, example);
  // "eg" is a string that holds JSON text, not a nested array, so a reader has to parse it a
  // second time. Print also frees the eg tree.
  cJSON_AddStringToObject(o, "eg", Print(eg).c_str());
  // The joined address is a temporary that lives to the end of this statement, long enough for
  // cJSON to copy it. Without an audio base the member is present but empty.
  cJSON_AddStringToObject(o, "audio_url", audioBase.empty() ? "" : (audioBase + WordRoutes::AudioPath(w.content)).c_str());
  cJSON_AddNumberToObject(o, "audio_size", 1024);
  cJSON_AddStringToObject(o, "phonics", w.phonics.c_str());
  cJSON_AddStringToObject(o, "engine_type", "EnginePEXA");
  cJSON_AddStringToObject(o, "engine_area", "");
  cJSON_AddStringToObject(o, "mark_type", "read_word");
  cJSON_AddNumberToObject(o, "material_id", w.materialId);
  cJSON_AddStringToObject(o, "image_url", "");
  return o;
}

}  // namespace

// Returns the choices as JSON text. It reads words_ without locking because its callers hold
// mutex_, and a std::mutex must not be locked again by the same thread.
std::string WordRoutes::Options(const FakeWord& word, bool meanings) const {
  // "A" the word's own, then the next three words of its unit.
  std::vector<const FakeWord*> unit;
  for (const FakeWord& w : words_)
    if (w.unit == word.unit) unit.push_back(&w);
  // Finds the word's place in its unit, from which the options are counted.
  std::size_t at = 0;
  while (at < unit.size() && unit[at]->id != word.id) ++at;
  cJSON* options = cJSON_CreateArray();
  for (int i = 0; i < 4 && !unit.empty(); ++i) {
    // The modulo wraps round the unit: for its last word, "A" is that word and "B" to "D" are the
    // unit's first three.
    const FakeWord& w = *unit[(at + static_cast<std::size_t>(i)) % unit.size()];
    cJSON* o = cJSON_CreateObject();
    cJSON_AddStringToObject(o, "option_name", std::string(1, static_cast<char>('A' + i)).c_str());
    cJSON_AddStringToObject(o, "option_value", (meanings ? w.translate : w.content).c_str());
    cJSON_AddItemToArray(options, o);
  }
  return Print(options);
}

// Here k is an index into kQuestionTypes, not a type; the callers pass 0 to 5.
cJSON* WordRoutes::QuestionObject(const FakeWord& w, int k) const {
  cJSON* q = cJSON_CreateObject();
  // Word 203 with k = 2 gives 203 * 10 + 2 + 1 = 2033. The ids stay distinct across words because
  // k + 1 is a single digit.
  cJSON_AddNumberToObject(q, "id", w.id * 10 + k + 1);
  cJSON_AddStringToObject(q, "content", w.content.c_str());
  cJSON_AddStringToObject(q, "translate", w.translate.c_str());
  cJSON_AddNumberToObject(q, "question_type", kQuestionTypes[k]);
  cJSON_AddStringToObject(q, "type_name", ("类型" + std::to_string(kQuestionTypes[k])).c_str());
  cJSON_AddStringToObject(q, "phonics", w.phonics.c_str());
  cJSON_AddStringToObject(q, "stem", w.content.c_str());
  cJSON_AddStringToObject(q, "audio_url", "");
  const int type = kQuestionTypes[k];
  // For these types the question has options and the answer is "A", since Options puts the word
  // itself first. Type 19 lists meanings, 20 and 6 list words. Other types get an empty list and
  // the word as the answer.
  const bool choice = type == 19 || type == 20 || type == 6;
  cJSON_AddStringToObject(q, "option", choice ? Options(w, type == 19).c_str() : "[]");
  cJSON_AddStringToObject(q, "answer", choice ? "A" : w.content.c_str());
  cJSON_AddNumberToObject(q, "word_id", w.id);
  return q;
}

ServiceReply WordRoutes::Struct(const ServiceCall& call) {
  const std::vector<int> ids = IdList(call.Param("word_ids"));
  std::lock_guard<std::mutex> lock(mutex_);
  cJSON* body = cJSON_CreateObject();
  cJSON* data = cJSON_AddArrayToObject(body, "data");
  // The answer follows the order of the ids asked for. An unknown id is skipped and a repeated one
  // is answered again.
  for (int id : ids) {
    for (const FakeWord& w : words_) {
      if (w.id != id) continue;
      cJSON* o = WordObject(w, audioBase_);
      cJSON* questions = cJSON_AddArrayToObject(o, "question");
      for (int k = 0; k < 6; ++k) cJSON_AddItemToArray(questions, QuestionObject(w, k));
      cJSON_AddItemToArray(data, o);
    }
  }
  return ServiceReply::Ok(Print(body));
}

std::string WordRoutes::HomeworkStructBody(const std::vector<int>& wordIds, const std::vector<int>& types) const {
  std::lock_guard<std::mutex> lock(mutex_);
  cJSON* body = cJSON_CreateObject();
  cJSON* words = cJSON_AddArrayToObject(body, "word");
  cJSON* questions = cJSON_AddArrayToObject(body, "word_question");
  // Points into words_, so it is valid only while the lock above is held.
  std::vector<const FakeWord*> chosen;
  for (int id : wordIds) {
    for (const FakeWord& w : words_) {
      if (w.id != id) continue;
      cJSON_AddItemToArray(words, WordObject(w, audioBase_));
      chosen.push_back(&w);
    }
  }
  // The questions a kind at a time, as a homework orders them.
  for (int type : types) {
    // Turns the type into its index, which QuestionObject needs. Two words and two known types
    // give the first type for both words, then the second type for both; a type not among the six
    // adds nothing.
    for (int k = 0; k < 6; ++k) {
      if (kQuestionTypes[k] != type) continue;
      for (const FakeWord* w : chosen) cJSON_AddItemToArray(questions, QuestionObject(*w, k));
    }
  }
  return Print(body);
}

ServiceReply WordRoutes::WordList(const ServiceCall& call) {
  const int unit = IntParam(call, "unit_id");
  std::lock_guard<std::mutex> lock(mutex_);
  // Null for a student without state, in which case WithProgress leaves the words as they are in
  // the shared list.
  const Student* student = Find(call.Param("token"));
  cJSON* body = cJSON_CreateObject();
  cJSON* data = cJSON_AddArrayToObject(body, "data");
  cJSON* catalog = nullptr;
  cJSON* words = nullptr;
  int inUnit = 0;
  for (const FakeWord& set : words_) {
    if (set.unit != unit) continue;
    const FakeWord w = WithProgress(set, student);
    // Starts a new group at words 0, 6, 12 and so on. The first word of the unit starts one too,
    // so words is set before it is used below.
    if (inUnit % 6 == 0) {
      catalog = cJSON_CreateObject();
      // In unit 2 the first six words get catalog 2 * 10 + 0 + 1 = 21 and the next six get 22.
      cJSON_AddNumberToObject(catalog, "catalog_id", unit * 10 + inUnit / 6 + 1);
      cJSON_AddStringToObject(catalog, "name", ("第" + std::to_string(inUnit / 6 + 1) + "组").c_str());
      words = cJSON_AddArrayToObject(catalog, "words");
      // The group is attached while still empty. From here data owns it, and words is a borrowed
      // pointer through which the loop goes on filling it.
      cJSON_AddItemToArray(data, catalog);
    }
    ++inUnit;
    cJSON* o = cJSON_CreateObject();
    cJSON_AddNumberToObject(o, "id", w.id);
    cJSON_AddNumberToObject(o, "grasp", w.grasp);
    cJSON_AddNumberToObject(o, "collect", w.collect);
    cJSON_AddNumberToObject(o, "point", w.point);
    cJSON_AddStringToObject(o, "link", w.link.c_str());
    cJSON_AddStringToObject(o, "xml_link", "");
    cJSON_AddNumberToObject(o, "in_class", 1);
    cJSON_AddNumberToObject(o, "material_id", w.materialId);
    cJSON_AddItemToObject(o, "struct", WordObject(w, audioBase_));
    cJSON_AddItemToArray(words, o);
  }
  return ServiceReply::Ok(Print(body));
}

ServiceReply WordRoutes::Master(const ServiceCall& call) {
  const std::vector<int> ids = IdList(call.Param("word_ids"));
  const int unit = IntParam(call, "unit_id");
  std::lock_guard<std::mutex> lock(mutex_);
  // Creates the student's state on first use, unlike the routes that only read.
  Student& student = students_[call.Param("token")];
  int grasped = 0, words = 0;
  for (const FakeWord& w : words_) {
    // The mark is set before the word is counted, so the rate already includes this call. Words of
    // other units are marked too but do not count towards the rate.
    if (std::find(ids.begin(), ids.end(), w.id) != ids.end()) student.words[w.id].grasp = 1;
    if (w.unit != unit) continue;
    ++words;
    // Uses find, so counting does not create progress entries for untouched words.
    const auto p = student.words.find(w.id);
    grasped += p != student.words.end() && p->second.grasp != 0 ? 1 : 0;
  }
  cJSON* body = cJSON_CreateObject();
  // A fraction from 0 to 1: 3 grasped words out of 12 give 0.25. A unit without words gives 0,
  // which avoids dividing by zero.
  cJSON_AddNumberToObject(body, "rate", words == 0 ? 0.0 : static_cast<double>(grasped) / words);
  return ServiceReply::Ok(Print(body));
}

int WordRoutes::NotebookSize() const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t size = 0;
  // Sums over the students, so a word that two of them collected counts twice.
  for (const auto& [token, student] : students_) size += student.notebook.size();
  return static_cast<int>(size);
}

ServiceReply WordRoutes::AddNew(const ServiceCall& call) {
  const std::vector<int> ids = IdList(call.Param("material_id"));
  // "0" adds; any other value, an empty one included, removes.
  const bool add = call.Param("add_new") == "0";
  // Read once and before locking, so the caller's clock does not run under mutex_ and the words of
  // one call share the same time.
  const long long now = clock_();
  std::lock_guard<std::mutex> lock(mutex_);
  Student& student = students_[call.Param("token")];
  for (int id : ids) {
    if (add) {
      // A word already in the notebook keeps its serial and time. Once removed and added again it
      // gets a new serial and moves to the end.
      if (student.notebook.count(id) == 0) student.notebook[id] = Added{++student.serial, now};
    } else {
      student.notebook.erase(id);
    }
  }
  return ServiceReply::Ok("{}");
}

ServiceReply WordRoutes::Notebook(const ServiceCall& call) {
  const int offset = std::max(0, IntParam(call, "offset"));
  const int limit = IntParam(call, "limit");
  std::lock_guard<std::mutex> lock(mutex_);
  const Student* student = Find(call.Param("token"));
  std::vector<std::pair<int, int>> bySerial;  // serial, material id
  if (student != nullptr) {
    for (const auto& [material, added] : student->notebook) bySerial.emplace_back(added.serial, material);
  }
  // The notebook is keyed by material id; sorting by serial puts the words in the order they were
  // added, oldest first.
  std::sort(bySerial.begin(), bySerial.end());
  cJSON* body = cJSON_CreateObject();
  // The size of the whole notebook, not of the page returned.
  cJSON_AddNumberToObject(body, "count", static_cast<double>(bySerial.size()));
  cJSON* data = cJSON_AddArrayToObject(body, "data");
  // "offset" is the page's index, "limit" its size.
  const size_t first = limit > 0 ? static_cast<size_t>(offset) * static_cast<size_t>(limit) : 0;
  // Page 2 with a limit of 10 starts at entry 20. A start past the end gives an empty "data". With
  // a limit of 0 or less the page index is ignored and the whole notebook is returned. Without a
  // student the list is empty, so the body of the loop can use student freely.
  for (size_t i = first; i < bySerial.size(); ++i) {
    if (limit > 0 && i - first >= static_cast<size_t>(limit)) break;
    for (const FakeWord& set : words_) {
      if (set.materialId != bySerial[i].second) continue;
      const FakeWord w = WithProgress(set, student);
      cJSON* o = cJSON_CreateObject();
      cJSON_AddNumberToObject(o, "point", w.point);
      cJSON_AddStringToObject(o, "link", w.link.c_str());
      // The local time it was added.
      const std::time_t added = static_cast<std::time_t>(student->notebook.at(w.materialId).added);
      std::tm local{};
      // Fills a struct of its own, where std::localtime would share one buffer between threads.
      localtime_r(&added, &local);
      // The format gives 19 characters and a terminator for a four-digit year, so 32 bytes are
      // enough.
      char create[32];
      std::strftime(create, sizeof(create), "%Y-%m-%d %H:%M:%S", &local);
      cJSON_AddStringToObject(o, "create", create);
      cJSON_AddItemToObject(o, "struct", WordObject(w, audioBase_));
      cJSON_AddItemToArray(data, o);
    }
  }
  return ServiceReply::Ok(Print(body));
}

ServiceReply WordRoutes::InNotebook(const ServiceCall& call) {
  const std::vector<int> ids = IdList(call.Param("material_ids"));
  std::lock_guard<std::mutex> lock(mutex_);
  const Student* student = Find(call.Param("token"));
  cJSON* body = cJSON_CreateObject();
  cJSON* data = cJSON_AddArrayToObject(body, "data");
  // Gives one entry for each id asked, in the same order and with repeats. An id that is unknown
  // or not collected is answered with 0, not left out.
  for (int id : ids) {
    cJSON* o = cJSON_CreateObject();
    cJSON_AddNumberToObject(o, "material_id", id);
    cJSON_AddNumberToObject(o, "is_in", student != nullptr && student->notebook.count(id) != 0 ? 1 : 0);
    cJSON_AddItemToArray(data, o);
  }
  return ServiceReply::Ok(Print(body));
}

ServiceReply WordRoutes::ScoreReport(const ServiceCall& call) {
  const int wordId = IntParam(call, "word_id");
  const int materialId = IntParam(call, "material_id");
  const double point = std::atof(call.Param("point").c_str());
  std::lock_guard<std::mutex> lock(mutex_);
  // The state is created even if no word matches below; Save then returns an empty state for this
  // student, not null.
  Student& student = students_[call.Param("token")];
  for (const FakeWord& w : words_) {
    // The word id takes precedence: the material id is looked at only when "word_id" is 0 or has
    // no number. With both at 0 nothing matches, and the call still answers Ok.
    if ((wordId != 0 && w.id == wordId) || (wordId == 0 && materialId != 0 && w.materialId == materialId)) {
      Progress& p = student.words[w.id];
      // The latest score replaces the earlier one, even when it is lower.
      p.point = point;
      p.link = call.Param("audio_file_url");
      // 80 is enough and 79.5 is not. A lower score later leaves the mark in place, so a word once
      // grasped stays so here.
      if (point >= 80) p.grasp = 1;
    }
  }
  return ServiceReply::Ok("{}");
}

}  // namespace fake
