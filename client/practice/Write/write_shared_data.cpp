/*
 * Fills the read-write record in place from a homework row or a mistake, without a lock of its
 * own.
 */
#include "client/practice/Write/write_shared_data.h"

void RWDataStruct::UISharedData::SetHomework(const tag_HomeworkItem& record) {
  // The copy is made before the old homework object is released, and everything below reads the
  // copy, so record may be that old object.
  homework = std::make_shared<tag_HomeworkItem>(record);
  const tag_HomeworkItem& h = *homework;
  mode = WriteMode::kHomework;
  homeworkId = h.HomeworkID;
  point = h.Point;
  pointOrNone = h.Point;
  average = h.AvgPoint;
  averageOrNone = h.AvgPoint;
  totalPoint = h.TotalPoint;
  completion = h.Complete;
  unitName = h.UnitName;
  column = h.Column;
  name = h.Name;
  submitTime = h.SubmitTime;
  difficulty = h.DifficultyRate;
}

void RWDataStruct::UISharedData::SetMistakeDetail(int kind, bool notCorrected, bool correctedBefore) {
  auto detail = std::make_shared<MistakeDetail>();
  detail->kind = kind;
  detail->notCorrected = notCorrected;
  detail->correctedBefore = correctedBefore;
  mistake = std::move(detail);
  mode = WriteMode::kCorrection;
}
