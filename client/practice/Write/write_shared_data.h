#pragma once
// What the read-write windows share: one process-wide record of the paper being worked on (the
// homework, the exam of the student's own practice, the mistake being redone), written by the
// code that opens a paper and read by the windows opened next.
#include <functional>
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
// What the reading-writing windows share; one object behind GetUISharedData.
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

// The shared data: a new object when `recreate` is set or there is none; the pointer is swapped
// and copied under a lock (the preparation worker and the UI thread both use it).
std::shared_ptr<RWDataStruct::UISharedData> GetUISharedData(bool recreate);
// Replaces the shared object as a whole (a filled record published at once: readers keep the
// copy they hold).
void SetUISharedData(std::shared_ptr<RWDataStruct::UISharedData> data);
// Publishes a copy of the shared object with the change applied (the homework record is shared
// with the copy).
void UpdateUISharedData(const std::function<void(RWDataStruct::UISharedData&)>& change);
// After a homework went in: its row read back (over the shared record) and published with the
// submitted flag, its completion, points, submit time and the record itself.
void TakeSubmittedHomework(const CString& homeworkId);
