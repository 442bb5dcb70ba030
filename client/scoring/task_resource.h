#pragma once
// One scoring request and the envelope of an engine task message.
//
// The request's fields under the names the pages and routes use for them:
//   passNo → index, taskId → id, score → point, maxScore → fullScore, reserved → extraScore,
//   reservedFlag → secondFlag, pprResId → resourceId, globalKey → context; note1 is the
//   homework id here (homeworkId, which the homework pages read back), note2 → spareText.
// The other fields carry the same names.
//
// A TaskResource belongs to the section that asked; it travels as a shared pointer, and the
// stream listener, the cloud engine and the fallback jobs keep their own copies (CopyConstruct).
#include <memory>

#include "platform/mfc/cstring.h"

struct TaskResource {
  int index = 0;      // section position or answer number: the task id's suffix
  CString id;         // task id
  CString pprPath;
  CString wavPath;
  CString recordFile;  // the record file name
  CString category;    // "read_word", "read_sentence" ...
  int itemId = 0;      // the item's id in the local Item table, 0 when none
  int sectionId = 0;
  int paperId = 0;
  double point = 0;
  double fullScore = 0;
  double extraScore = 0;
  bool scored = false;
  bool secondFlag = false;
  int errorCode = 0;
  CString region;
  CString engineType;  // "study", "RidiruVI" or "EnginePEXA"
  CString homeworkId;
  CString spareText;
  CString materialId;
  bool fileMode = false;
  CString resourceId;  // the ppr resource id
  CString setId;
  CString entityId;
  int order = 0;
  CString context;  // what the cloud route files under the task id

  // A separate copy for a holder that outlives the asking window's record.
  static std::shared_ptr<TaskResource> CopyConstruct(const TaskResource& other) {
    return std::make_shared<TaskResource>(other);
  }
};

using TaskResourcePtr = std::shared_ptr<TaskResource>;

// The engine codes that mean "no score": 17, 28682, 28684, 28693, 100010114 and the value whose
// magnitude is 2^31 (read as a 32-bit code it is INT_MIN; as a wider number either sign).
bool IsScoringFailureCode(long long code);

// The result of one reply applied to its task: a failure code goes to errorCode (score and
// scored untouched); any other code sets scored and the score fullScore × engineScore ÷ 5 (the
// engine's 0..5 scale), rounded up to eighths when the rate scale (the active resource's
// rate_scale) asks for it, capped at fullScore and rounded to two decimals. Returns whether the
// task is scored.
bool ApplyScoringResult(TaskResource& task, long long code, double engineScore, int rateScale);

// The six texts of an engine task message's envelope, in message order. The "domark" task
// carries all but receiver; the client's own "resultmark" replies carry an empty receiver.
struct EngineTaskEnvelope {
  CString id;
  CString task;
  CString sender;
  CString receiver;
  CString cancancel;
  CString content;
};
