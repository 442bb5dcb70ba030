#include "client/practice/Write/write_shared_data.h"
#include "platform/base/mutex.h"


namespace {

vek::Mutex g_sharedLock;
std::shared_ptr<RWDataStruct::UISharedData>& Shared() REQUIRES(g_sharedLock) {
  static auto* shared = new std::shared_ptr<RWDataStruct::UISharedData>;
  return *shared;
}

}  // namespace

void RWDataStruct::UISharedData::SetHomework(const tag_HomeworkItem& record) {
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

std::shared_ptr<RWDataStruct::UISharedData> GetUISharedData(bool recreate) {
  vek::MutexLock lock(g_sharedLock);
  if (recreate || !Shared()) Shared() = std::make_shared<RWDataStruct::UISharedData>();
  return Shared();
}

void SetUISharedData(std::shared_ptr<RWDataStruct::UISharedData> data) {
  vek::MutexLock lock(g_sharedLock);
  Shared() = std::move(data);
}

void UpdateUISharedData(const std::function<void(RWDataStruct::UISharedData&)>& change) {
  vek::MutexLock lock(g_sharedLock);
  auto data = Shared() ? std::make_shared<RWDataStruct::UISharedData>(*Shared())
                       : std::make_shared<RWDataStruct::UISharedData>();
  change(*data);
  Shared() = std::move(data);
}

void TakeSubmittedHomework(const CString& homeworkId) {
  const auto data = GetUISharedData(false);
  tag_HomeworkItem record = data->homework ? *data->homework : tag_HomeworkItem{};
  HomeworkList::LoadHomework(homeworkId, record);
  UpdateUISharedData([&record](RWDataStruct::UISharedData& d) {
    d.submitted = true;
    d.completion = record.Complete;
    d.point = record.Point;
    d.average = record.AvgPoint;
    d.totalPoint = record.TotalPoint;
    d.submitTime = record.SubmitTime;
    d.homework = std::make_shared<tag_HomeworkItem>(record);
  });
}
