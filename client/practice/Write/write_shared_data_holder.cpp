/*
 * Guards one shared pointer to the read-write record. Current hands out the pointer itself, while
 * Update copies the record, changes the copy and swaps it in, so a reader holding the earlier
 * record sees no half-made change.
 */
#include "client/practice/Write/write_shared_data_holder.h"

std::shared_ptr<RWDataStruct::UISharedData> WriteSharedData::Current(bool recreate) {
  vek::MutexLock lock(lock_);
  if (recreate || !shared_) shared_ = std::make_shared<RWDataStruct::UISharedData>();
  return shared_;
}

void WriteSharedData::Replace(std::shared_ptr<RWDataStruct::UISharedData> data) {
  vek::MutexLock lock(lock_);
  shared_ = std::move(data);
}

void WriteSharedData::Update(const std::function<void(RWDataStruct::UISharedData&)>& change) {
  vek::MutexLock lock(lock_);
  auto data = shared_ ? std::make_shared<RWDataStruct::UISharedData>(*shared_)
                      : std::make_shared<RWDataStruct::UISharedData>();
  // The change runs with the lock held, so other callers wait until it returns.
  change(*data);
  shared_ = std::move(data);
}

void WriteSharedData::TakeSubmitted(const CString& homeworkId) {
  const auto data = Current(false);
  tag_HomeworkItem record = data->homework ? *data->homework : tag_HomeworkItem{};
  // The row is read with the lock free; just the copy and swap in Update hold it.
  HomeworkList::LoadHomework(homeworkId, record);
  Update([&record](RWDataStruct::UISharedData& d) {
    d.submitted = true;
    d.completion = record.Complete;
    d.point = record.Point;
    d.average = record.AvgPoint;
    d.totalPoint = record.TotalPoint;
    d.submitTime = record.SubmitTime;
    d.homework = std::make_shared<tag_HomeworkItem>(record);
  });
}
