#include "client/core/score_adjust.h"

#include <mutex>

namespace {

// Never destroyed: the global initialisation may hand over rules while the program ends.
struct State {
  std::mutex lock;
  std::shared_ptr<ScoreAdjust::Store> store;
  CString scoreRules;
  CString colorRules;
};
State& S() {
  static State* state = new State;
  return *state;
}

std::shared_ptr<ScoreAdjust::Store> CurrentStore() {
  std::lock_guard<std::mutex> lock(S().lock);
  return S().store;
}

}  // namespace

ScoreAdjust* ScoreAdjust::GetInstance() {
  static ScoreAdjust instance;
  return &instance;
}

void ScoreAdjust::InstallStore(std::shared_ptr<Store> store) {
  std::lock_guard<std::mutex> lock(S().lock);
  S().store = std::move(store);
}

double ScoreAdjust::AdjustScore(const CString& key1, const CString& key2, const CString& key3, double score) {
  auto store = CurrentStore();
  return store ? store->AdjustScore(key1, key2, key3, score) : score;
}

double ScoreAdjust::GetColorValue(const CString& key, double score) {
  auto store = CurrentStore();
  return store ? store->GetColorValue(key, score) : score;
}

void ScoreAdjust::SetScoreRules(const CString& rules) {
  std::lock_guard<std::mutex> lock(S().lock);
  S().scoreRules = rules;
}

void ScoreAdjust::SetColorRules(const CString& rules) {
  std::lock_guard<std::mutex> lock(S().lock);
  S().colorRules = rules;
}

CString ScoreAdjust::ScoreRules() const {
  std::lock_guard<std::mutex> lock(S().lock);
  return S().scoreRules;
}

CString ScoreAdjust::ColorRules() const {
  std::lock_guard<std::mutex> lock(S().lock);
  return S().colorRules;
}
