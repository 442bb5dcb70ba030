#pragma once
// WriteAnswers: the answers of a read-write question page, handed back by the page's getAns()
// through the bridge (PCreg) as the JSON text of an array of boxes {"id": "<comb>_<ques>_<order>"
// or "<comb>_<ques>_<pre-order>_<order>", "answer": [{"value": "..."}, ...]}, compared with the
// answers of the window's paper model, marked, stored in RW_Result and sent in one "m/exam/sync".
#include <string>
#include <vector>

#include "client/core/job_services.h"
#include "client/db/read_write_table.h"
#include "client/practice/Write/write_shared_data.h"
#include "platform/mfc/cstring.h"

class WriteAnswers {
 public:
  // Texts longer than this are not read (a page's answers are a few kilobytes).
  static constexpr size_t kMaxText = 1u << 20;

  // One answer box of the page.
  struct Box {
    CString combId;
    CString quesId;
    int preOrder = -1;
    int order = 0;
    CString input;          // the box's "answer" array, compact JSON
    bool answered = false;  // some "value" is not empty
  };
  // The boxes of the text, in order. A box without "id" or "answer", or whose id has not 3 or 4
  // parts, is left out; a text that is not a JSON array (or is too long) gives none.
  static std::vector<Box> Parse(const std::string& text);

  // What the collection is for: the practice mode, the paper id and the use time sent with the
  // answers.
  struct Context {
    WriteMode mode = WriteMode::kOwnPractice;
    CString paperId;
    int useTime = 0;
    // The request services (a copy of the window's) the answers are synchronised through.
    JobServices::Requests requests;
  };
  // The boxes compared with the paper's answer rows: every changed box (every box with a row in
  // correction mode) is marked (the row's full score, half of it, or 0), stored in RW_Result and
  // its row updated; then all of them go in one "m/exam/sync" and their stored and in-memory
  // synchronised flags follow its code. The code: 0 when nothing was to be sent.
  static int Save(RwCombList& paper, const Context& context, const std::vector<Box>& boxes);
};
