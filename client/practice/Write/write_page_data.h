#pragma once
// What the read-write windows show of a paper's tree: the navigation entries of the answer sheet
// and report (one per composition, one per combination with its answerable items' points, local
// scores and answered marks) and the builder of the "info" JSON the read-write page receives.
// Plain values, copied into the windows; the functions that fill them are WriteUtil's
// (write_util.h).
#include <map>
#include <memory>
#include <vector>

#include "client/db/essay_table.h"
#include "client/db/read_write_table.h"
#include "platform/mfc/cstring.h"

struct cJSON;

// One answerable item (a plain item or a sub-question).
struct WriteItemMark {
  CString combinationId;
  CString questionId;
  int preOrder = -1;
  int order = -1;
  double score = 0;
  double point = 0;
  bool answered = false;  // at least one "value" of the stored answer is not empty
};

struct WriteQuesSummary {
  CString combinationId;
  CString questionId;
  double score = 0;
  double totalPoint = 0;
  std::vector<WriteItemMark> items;
};

struct WriteCombSummary {
  double totalPoint = 0;  // the points of the answerable items
  double score = 0;       // their local scores
  int itemCount = 0;      // answerable items
  int touchedCount = 0;   // answerable items whose stored answer is JSON
  int extra = 0;
  CString name;
  CString id;
  CString moduleName;
  std::vector<WriteQuesSummary> questions;
};

// One part of a paper: a composition, or a combination with its summary and its tree (whose
// answer rows carry the windows' answered marks).
struct WriteNaviEntry {
  bool isComposition = false;
  EssayRow essay;            // a composition's (its homework or exam row in exRow)
  WriteCombSummary summary;  // a combination's
  std::shared_ptr<HomeworkStruct::Combination> combination;
};

// Builds a question's "info" array: every item's object, a sub-question's under its parent
// (made at the first of them, filled when the parent arrives) in "sub_question_info" in
// ascending order. Members whose text is not JSON ("choose", "tag", "user_answer") are left out.
class ItemJsonBuilder {
 public:
  ItemJsonBuilder() = default;
  ~ItemJsonBuilder() { Clear(); }
  ItemJsonBuilder(const ItemJsonBuilder&) = delete;
  ItemJsonBuilder& operator=(const ItemJsonBuilder&) = delete;

  // target: the array Finish appends to (null: Finish frees the objects instead).
  void Init(cJSON* target, bool showUserAnswers, unsigned char questionType);
  void AddItem(const HomeworkStruct::Info& item);
  // Appends the top-level objects in the order they were made; the builder keeps nothing.
  void Finish();
  // Frees what has not been handed to the target.
  void Clear();

  // The object of a top-level item's node (preOrder -1: the node keyed order) or of a
  // sub-question's (the child keyed order of the node keyed preOrder), made when missing.
  cJSON* FindOrAddNode(int preOrder, int order);

 private:
  struct Node {
    int key = 0;
    cJSON* object = nullptr;
    std::map<int, cJSON*> children;  // by order, ascending
  };
  Node& TopNode(int key);

  std::vector<Node> m_nodes;  // in the order they were made
  cJSON* m_target = nullptr;
  bool m_showUserAnswers = false;
  unsigned char m_questionType = 0;
};
