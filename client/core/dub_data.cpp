/*
 * Keeps the run's dubbing state behind one lock and lets UI and pool threads share it without
 * seeing partial changes. The open dub and the collected ids are handed out as copies. The module
 * lists are shared instead, so a change builds a new list and swaps the pointer under the lock,
 * while readers keep the list they already hold. Scores reach those lists through SetDubResult,
 * which updates every module first and then tells the result handler.
 */
#include "client/core/dub_data.h"

#include <cmath>
#include <cstdlib>

namespace {
// Floor after adding a half: 79.5 gives 80, 79.4 gives 79 and -2.5 gives -2.
int RoundHalfUp(double value) { return static_cast<int>(std::floor(value + 0.5)); }
}  // namespace

DubSentence DubSentence::FindByMaterialId(const DubStruct& dub, const CString& materialId) {
  const DubSentence* found = nullptr;
  for (const DubSentence& sentence : dub.sentences) {
    // No break here, so of several sentences with the same id the last one wins. The copy returned
    // shares that sentence's score record.
    if (sentence.material_id == materialId) found = &sentence;
  }
  return found != nullptr ? *found : DubSentence();
}

void DubData::SetDubResult(const CString& dubId, int completeRate, double avgPoint, double /*score*/) {
  // Takes m_lock itself, so it must run before the block below locks it.
  UpdateDubScore(dubId, completeRate, avgPoint);
  ResultHandler handler;
  {
    vek::MutexLock lock(m_lock);
    handler = m_resultHandler;
  }
  // Called on a copy after the lock is released, so a handler may call back into this object
  // without blocking on m_lock.
  if (handler) handler(std::atoi(dubId.GetString()), completeRate, RoundHalfUp(avgPoint));
}

void DubData::SetResultHandler(ResultHandler handler) {
  vek::MutexLock lock(m_lock);
  m_resultHandler = std::move(handler);
}

DubStruct DubData::GetCurrentDub() const {
  vek::MutexLock lock(m_lock);
  return m_current;
}

void DubData::SetCurrentDub(const DubStruct& dub) {
  vek::MutexLock lock(m_lock);
  m_current = dub;
}

void DubData::CollectMaterialRows() {
  vek::MutexLock lock(m_lock);
  // Appends without looking for duplicates: a second call for the same dub adds its ids again.
  for (const DubSentence& sentence : m_current.sentences) m_materialIds.push_back(sentence.material_id);
}

std::vector<CString> DubData::GetMaterialIds() const {
  vek::MutexLock lock(m_lock);
  return m_materialIds;
}

void DubData::NoteOpenCall(const DubOpenCall& call) {
  vek::MutexLock lock(m_lock);
  m_openCalls.push_back(call);
}

std::vector<DubOpenCall> DubData::OpenCalls() const {
  vek::MutexLock lock(m_lock);
  return m_openCalls;
}

std::shared_ptr<const DubGroup> DubData::GetDubGroup(int module, bool create) {
  vek::MutexLock lock(m_lock);
  auto found = m_groups.find(module);
  if (found != m_groups.end()) return found->second;
  if (!create) return nullptr;
  auto group = std::make_shared<const DubGroup>();
  m_groups[module] = group;
  return group;
}

void DubData::SetDubGroup(int module, std::shared_ptr<const DubGroup> group) {
  vek::MutexLock lock(m_lock);
  m_groups[module] = std::move(group);
}

void DubData::ResetGroup(int module) {
  vek::MutexLock lock(m_lock);
  auto found = m_groups.find(module);
  // Swaps the pointer rather than emptying the list, so pages holding the old one still see its
  // works.
  if (found != m_groups.end()) found->second = std::make_shared<const DubGroup>();
}

void DubData::PutListItem(int module, std::shared_ptr<DubListItem> item) {
  if (!item) return;
  vek::MutexLock lock(m_lock);
  auto found = m_groups.find(module);
  if (found == m_groups.end()) return;
  // Copies the list but not its works: the new list shares every item except the one put in.
  auto group = std::make_shared<DubGroup>(found->second ? *found->second : DubGroup());
  bool replaced = false;
  for (auto& kept : group->items) {
    if (kept && kept->id == item->id) {
      kept = item;
      replaced = true;
      break;
    }
  }
  if (!replaced) group->items.push_back(std::move(item));
  found->second = std::move(group);
}

std::shared_ptr<DubListItem> DubData::FindListItem(int module, int dubId) const {
  vek::MutexLock lock(m_lock);
  auto found = m_groups.find(module);
  if (found == m_groups.end() || !found->second) return nullptr;
  for (const auto& item : found->second->items) {
    if (item && item->id == dubId) return item;
  }
  return nullptr;
}

void DubData::UpdateDubScore(const CString& dubId, int completeRate, double avgPoint) {
  // A text that is not a number becomes 0 and then matches works with id 0.
  const int id = std::atoi(dubId.GetString());
  vek::MutexLock lock(m_lock);
  for (auto& [module, group] : m_groups) {
    if (!group) continue;
    for (std::size_t i = 0; i < group->items.size(); ++i) {
      const auto& item = group->items[i];
      if (!item || item->id != id) continue;
      // A list handed out stays as it was: the changed work goes into a new list.
      auto changed = std::make_shared<DubListItem>(*item);
      // The score is copied too, because the copied work would otherwise share it with the old
      // list and change what readers see there.
      changed->score = std::make_shared<DubScore_2>(item->score ? *item->score : DubScore_2());
      changed->score->avg_point = RoundHalfUp(avgPoint);
      changed->score->complete_rate = completeRate;
      auto copy = std::make_shared<DubGroup>(*group);
      copy->items[i] = std::move(changed);
      // The reference item points into the old list, which may be freed here, so the loop must end
      // without touching it again.
      group = std::move(copy);
      break;
    }
  }
}

void DubData::ClearGroups() {
  vek::MutexLock lock(m_lock);
  m_groups.clear();
}

DubComposer DubData::Composer() const {
  vek::MutexLock lock(m_lock);
  return m_composer;
}

void DubData::SetComposer(const DubComposer& composer) {
  vek::MutexLock lock(m_lock);
  m_composer = composer;
}

void DubData::ClearDubForTest() {
  vek::MutexLock lock(m_lock);
  m_current = DubStruct();
  m_materialIds.clear();
}
