#pragma once
// What the read-write windows share: the record of the paper being worked on (the homework, the
// exam of the student's own practice, the mistake being redone), written by the code that opens a
// paper and read by the windows opened next. The run holds it in its WriteSharedData
// (client/practice/Write/write_shared_data_holder.h).
#include <memory>

#include "client/db/homework_list.h"
#include "platform/mfc/cstring.h"

// The practice modes of the read-write windows.
enum class WriteMode : int {
  kHomework = 0,     // a homework
  kOwnPractice = 1,  // a paper of the read-write tab (the default)
  kCorrection = 2,   // a mistake redone from the wrongbook
};
// The mode's number where the service requests and the tables take one (the same values).
constexpr int ModeNumber(WriteMode mode) { return static_cast<int>(mode); }

namespace RWDataStruct {
// What the reading-writing windows share; the record the run's WriteSharedData holds.
struct UISharedData {
  // The mistake being redone (correction mode).
  struct MistakeDetail {
    int kind = 0;                  // 0 a composition, 1 a chapter's question, 2 another question
    bool notCorrected = false;     // the last correction submit corrected nothing or failed
    bool correctedBefore = false;  // the wrongbook lists the mistake as corrected
  };

  WriteMode mode = WriteMode::kOwnPractice;
  CString homeworkId;     // the paper id: homework id, exam id or mistake id by mode
  CString selectionKey;   // the combination chosen in the selection window, else empty
  double point = 0;
  double pointOrNone = -1.0;    // the last point, -1 when never scored
  double average = 0;
  double averageOrNone = -1.0;  // the last average point
  double totalPoint = 0;
  double completion = 0;
  CString unitName;  // the catalogue texts
  CString column;
  CString name;      // the paper name (UTF-8)
  CString submitTime;
  bool submitted = false;
  double difficulty = -1.0;
  std::shared_ptr<tag_HomeworkItem> homework;
  std::shared_ptr<MistakeDetail> mistake;

  // Copies the record into a new shared object and takes the values from that copy.
  void SetHomework(const tag_HomeworkItem& record);
  // A new mistake record with these values in place of the old one; the mode becomes correction.
  void SetMistakeDetail(int kind, bool notCorrected, bool correctedBefore);
};
}  // namespace RWDataStruct
