// The read-write page data: navigation entries, the unanswered count and the page's JSON.
#include "client/practice/Write/write_page_data.h"

#include <cjson/cJSON.h>

#include "client/core/string_util.h"
#include "client/core/write_judge.h"
#include "client/practice/Write/write_util.h"

namespace {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// Answers are judged in the ANSI code page, whereas JSON text must be UTF-8. Names held in ANSI
// therefore go through Utf8 on their way to the page.
CString Ansi(const CString& utf8) { return CStringUtil::Utf8ToAnsiString(utf8.GetString()); }
CString Utf8(const CString& ansi) { return CStringUtil::AnsiToUtf8String(ansi); }

// The item's judgement on its texts in the "ANSI" code page.
int Judge(int questionType, const HomeworkStruct::Info& item) {
  return WriteJudge::JudgeAnswer(questionType, item.Type, Ansi(item.Answer), Ansi(item.Input), Ansi(item.keyword));
}

// Judgement 2 earns the full points, 1 earns half and any other value nothing: a 3-point item
// scores 3, 1.5 or 0.
double ScoreOf(int judgement, double point) { return judgement == 2 ? point : judgement == 1 ? point / 2 : 0.0; }

// Replaces the member (an item filled twice keeps one of each).
void Put(cJSON* object, const char* name, cJSON* value) {
  // A null value leaves the object as it is, which is how text that did not parse drops out.
  // Otherwise the object takes ownership of the value, so the caller must not delete it.
  if (value == nullptr) return;
  // cJSON adds a second member of the same name instead of replacing the first, so the old one has
  // to go beforehand.
  cJSON_DeleteItemFromObjectCaseSensitive(object, name);
  cJSON_AddItemToObject(object, name, value);
}

void PutText(cJSON* object, const char* name, const CString& text) { Put(object, name, cJSON_CreateString(text.GetString())); }

// The text parsed as JSON, or null (the member is left out) when it is not JSON.
cJSON* Parsed(const CString& text) { return cJSON_Parse(text.GetString()); }

}  // namespace

// ---- navigation ------------------------------------------------------------------------------------

void WriteUtil::AddEssayEntry(const EssayRow& essay, std::vector<WriteNaviEntry>& entries) {
  // Only the composition side of the entry is filled. Readers must check isComposition first, as
  // the combination and the summary keep their defaults.
  WriteNaviEntry entry;
  entry.isComposition = true;
  entry.essay = essay;
  entries.push_back(std::move(entry));
}

// Appends one entry for each group that is not null, adding up points and scores per question and
// per group in the same pass. Existing entries stay, so the caller clears the list if it wants a
// fresh one.
void WriteUtil::BuildNaviEntries(const RwCombList& combinations, std::vector<WriteNaviEntry>& entries) {
  for (const auto& comb : combinations) {
    if (!comb) continue;
    WriteNaviEntry entry;
    entry.combination = comb;
    // A reference into the local entry, valid until the entry is moved into the list at the end of
    // the round.
    WriteCombSummary& summary = entry.summary;
    summary.id = comb->ID;
    summary.name = comb->Name;
    summary.moduleName = comb->ModuleName;
    for (const auto& ques : comb->Questions) {
      if (!ques) continue;
      WriteQuesSummary q;
      q.combinationId = comb->ID;
      q.questionId = ques->ID;
      for (const auto& item : ques->Infos) {
        if (!item || item->HasNext != 0) continue;  // a parent is answered through its sub-questions
        WriteItemMark mark;
        mark.combinationId = comb->ID;
        mark.questionId = ques->ID;
        mark.preOrder = item->PreOrder;
        mark.order = item->Order;
        mark.point = item->Point;
        q.totalPoint += item->Point;
        summary.totalPoint += item->Point;
        mark.score = ScoreOf(Judge(ques->Type, *item), item->Point);
        q.score += mark.score;
        summary.score += mark.score;
        // Input that parses as JSON makes the item touched, but it is answered only when the array
        // has an object whose "value" is a non-empty string. So [{"value":""}] is touched and
        // still unanswered, while [{"value":""},{"value":"B"}] is answered. Empty input does not
        // parse and is neither.
        Json stored(cJSON_Parse(item->Input.GetString()), &cJSON_Delete);
        if (stored) {
          ++summary.touchedCount;
          if (cJSON_IsArray(stored.get())) {
            for (const cJSON* e = stored->child; e != nullptr && !mark.answered; e = e->next) {
              const cJSON* value = cJSON_IsObject(e) ? cJSON_GetObjectItemCaseSensitive(e, "value") : nullptr;
              // cJSON_IsString returns false for null, so elements that are not objects or lack
              // the member fall through without a dereference.
              mark.answered = cJSON_IsString(value) && value->valuestring[0] != '\0';
            }
          }
        }
        ++summary.itemCount;
        q.items.push_back(mark);
      }
      summary.questions.push_back(std::move(q));
    }
    entries.push_back(std::move(entry));
  }
}

// Each item without an answer counts as one, and so does a whole composition without a draft: two
// open items and one empty composition give 3.
int WriteUtil::CountUnanswered(const std::vector<WriteNaviEntry>& entries) {
  int count = 0;
  for (const WriteNaviEntry& entry : entries) {
    if (entry.isComposition) {
      // A composition of the homework or exam is unanswered while it has no draft.
      const std::shared_ptr<EssayExRow>& ex = entry.essay.exRow;
      // A cast of a null row gives null, so ownRow also guards the access to Draft. Rows of other
      // kinds are not counted at all.
      const bool ownRow = std::dynamic_pointer_cast<EssayHwRow>(ex) || std::dynamic_pointer_cast<EssayWriteRow>(ex);
      if (ownRow && ex->Draft.IsEmpty()) ++count;
      continue;
    }
    for (const WriteQuesSummary& q : entry.summary.questions) {
      for (const WriteItemMark& mark : q.items) count += mark.answered ? 0 : 1;
    }
  }
  return count;
}

// ---- the page's JSON ------------------------------------------------------------------------------

CString WriteUtil::BuildCombinationJson(const RwCombList& combinations, const CString& combinationId,
                                        bool showUserAnswers) {
  const HomeworkStruct::Combination* comb = nullptr;
  for (const auto& c : combinations) {
    // The first group with the id is taken, and null groups are skipped.
    if (c && c->ID == combinationId) {
      comb = c.get();
      break;
    }
  }
  // An unknown id still gives a valid JSON object, so the page's setData call always receives
  // something it can parse.
  if (comb == nullptr) return "{}";
  // The root owns all that is attached below it and frees the whole tree when the method returns.
  Json root(cJSON_CreateObject(), &cJSON_Delete);
  PutText(root.get(), "id", comb->ID);
  PutText(root.get(), "name", Utf8(comb->Name));
  PutText(root.get(), "content", comb->Content);
  Put(root.get(), "point", cJSON_CreateNumber(comb->Point));
  // The array belongs to the root from the start; this pointer is only borrowed for adding
  // questions.
  cJSON* questions = cJSON_AddArrayToObject(root.get(), "question");
  for (const auto& ques : comb->Questions) {
    if (!ques) continue;
    cJSON* q = cJSON_CreateObject();
    PutText(q, "id", ques->ID);
    PutText(q, "name", Utf8(ques->Name));
    PutText(q, "content", ques->Content);
    Put(q, "type", cJSON_CreateNumber(ques->Type));
    PutText(q, "module_name", Utf8(ques->ModuleName));
    Put(q, "info", BuildItemJson(ques->Infos, showUserAnswers, static_cast<unsigned char>(ques->Type)));
    cJSON_AddItemToArray(questions, q);
  }
  char* printed = cJSON_PrintUnformatted(root.get());
  // The text is copied into the CString before the buffer that cJSON allocated is released.
  CString out = printed != nullptr ? printed : "{}";
  cJSON_free(printed);
  return out;
}

// Returns a new array that the caller owns; BuildCombinationJson passes it on to Put, which
// attaches it to the question. The builder must run in this order, since the items reach the array
// only in Finish. The Clear after it then has no nodes left to free.
cJSON* WriteUtil::BuildItemJson(const std::vector<std::shared_ptr<HomeworkStruct::Info>>& items, bool showUserAnswers,
                                unsigned char questionType) {
  cJSON* target = cJSON_CreateArray();
  ItemJsonBuilder builder;
  builder.Init(target, showUserAnswers, questionType);
  for (const auto& item : items) {
    if (item) builder.AddItem(*item);
  }
  builder.Finish();
  builder.Clear();
  return target;
}

// ---- ItemJsonBuilder --------------------------------------------------------------------------------

void ItemJsonBuilder::Init(cJSON* target, bool showUserAnswers, unsigned char questionType) {
  // Frees nodes left from an earlier run that was not finished, so a builder can be used again.
  Clear();
  m_target = target;
  m_showUserAnswers = showUserAnswers;
  m_questionType = questionType;
}

// Creates the node on first request, which lets a sub-question arrive before its parent: the
// parent's own members are filled in later on the same object. New nodes are appended, so the
// output keeps the order in which the keys were first met.
ItemJsonBuilder::Node& ItemJsonBuilder::TopNode(int key) {
  for (Node& node : m_nodes) {
    if (node.key == key) return node;
  }
  Node node;
  node.key = key;
  node.object = cJSON_CreateObject();
  m_nodes.push_back(std::move(node));
  return m_nodes.back();
}

// A pre-order of -1 marks a top-level item, keyed by its order; any other value is the order of
// the parent. Item (-1, 3) becomes top node 3, and item (3, 1) becomes child 1 of that node.
cJSON* ItemJsonBuilder::FindOrAddNode(int preOrder, int order) {
  if (preOrder == -1) return TopNode(order).object;
  Node& parent = TopNode(preOrder);
  // Taken by reference, so the object created below is stored in the parent's children and found
  // again next time.
  cJSON*& child = parent.children[order];
  if (child == nullptr) child = cJSON_CreateObject();
  return child;
}

void ItemJsonBuilder::AddItem(const HomeworkStruct::Info& item) {
  cJSON* object = FindOrAddNode(item.PreOrder, item.Order);
  PutText(object, "analysis", item.Analysis);
  // Choices, tags and the user's answer are stored as JSON text and are embedded as structures,
  // not as strings. The member is missing when the text does not parse.
  Put(object, "choose", Parsed(item.Choose));
  PutText(object, "content", item.Content);
  PutText(object, "translate", item.Translate);
  Put(object, "order", cJSON_CreateNumber(item.Order));
  Put(object, "tag", Parsed(item.Tag));
  PutText(object, "answer", item.Answer);
  PutText(object, "keyword", item.keyword);
  Put(object, "type", cJSON_CreateNumber(item.Type));
  // The user's answer and its judgement go in together or not at all. user_right holds the same
  // value that ScoreOf turns into points.
  if (m_showUserAnswers) {
    Put(object, "user_answer", Parsed(item.Input));
    Put(object, "user_right", cJSON_CreateNumber(Judge(m_questionType, item)));
  }
}

// Hands the nodes over to the target: the children are first gathered into their parent's
// "sub_question_info", then the parent is added. A node without children gets no such member.
void ItemJsonBuilder::Finish() {
  for (Node& node : m_nodes) {
    if (!node.children.empty()) {
      cJSON* subs = cJSON_CreateArray();
      for (auto& [order, child] : node.children) {
        cJSON_AddItemToArray(subs, child);
        // The array owns the child from here on, so the pointer is cleared to keep Clear from
        // deleting it a second time.
        child = nullptr;
      }
      node.children.clear();
      Put(node.object, "sub_question_info", subs);
    }
    if (m_target != nullptr) {
      cJSON_AddItemToArray(m_target, node.object);
    } else {
      // Without a target nobody would take the node, so it is deleted here together with the
      // children just attached to it.
      cJSON_Delete(node.object);
    }
    node.object = nullptr;
  }
  m_nodes.clear();
}

// Frees what Finish has not handed over. Children are still separate from their parent at this
// point, so both are deleted, and cJSON_Delete ignores null pointers.
void ItemJsonBuilder::Clear() {
  for (Node& node : m_nodes) {
    for (auto& [order, child] : node.children) cJSON_Delete(child);
    cJSON_Delete(node.object);
  }
  m_nodes.clear();
}
