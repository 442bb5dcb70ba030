#include "client/core/score_adjust.h"

#include <mutex>

namespace {

std::mutex g_lock;
std::shared_ptr<ScoreAdjust::Store> g_store;
CString g_scoreRules;
CString g_colorRules;

std::shared_ptr<ScoreAdjust::Store> CurrentStore() {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_store;
}

}  // namespace

ScoreAdjust* ScoreAdjust::GetInstance() {
  static ScoreAdjust instance;
  return &instance;
}

void ScoreAdjust::InstallStore(std::shared_ptr<Store> store) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_store = std::move(store);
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
  std::lock_guard<std::mutex> lock(g_lock);
  g_scoreRules = rules;
}

void ScoreAdjust::SetColorRules(const CString& rules) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_colorRules = rules;
}

CString ScoreAdjust::ScoreRules() const {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_scoreRules;
}

CString ScoreAdjust::ColorRules() const {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_colorRules;
}
