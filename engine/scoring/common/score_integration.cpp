/*
 * Reduces a list of scores to one score and reports through indices which inputs counted. The
 * factory turns a strategy name into a new object by exact comparison, and instance() fills one
 * shared factory with its products on first use. An unknown name, a null name or a failed
 * allocation gives null.
 */
#include "engine/scoring/common/score_integration.h"

#include <cstring>
#include <limits>
#include <mutex>
#include <new>

namespace {
constexpr float k_lowest = std::numeric_limits<float>::lowest();  // -3.4028235e+38
}  // namespace

score_itg_stra_base::score_itg_stra_base(const char* name) {
  // The array starts zeroed and the copy stops one byte short, so a longer name is cut to 63 bytes
  // and still ends in a zero.
  std::strncpy(strategy_name_, name, sizeof strategy_name_ - 1);
}

float score_itg_stra_base::integrate(const std::vector<float>&, std::vector<int>&) { return k_lowest; }

float score_itg_max::integrate(const std::vector<float>& scores, std::vector<int>& indices) {
  indices.clear();
  float best = k_lowest;
  int at = -1;
  for (std::size_t i = 0; i < scores.size(); ++i) {
    if (best < scores[i]) {
      best = scores[i];
      at = static_cast<int>(i);
    }
  }
  // One entry is pushed whatever the input: {3, 5, 5} gives index 1, since the second 5 is not
  // greater than the first.
  indices.push_back(at);
  return best;
}

float score_itg_avg::integrate(const std::vector<float>& scores, std::vector<int>& indices) {
  indices.clear();
  float sum = 0.0f;
  for (std::size_t i = 0; i < scores.size(); ++i) {
    indices.push_back(static_cast<int>(i));
    sum = scores[i] + sum;
  }
  // The mean of nothing is 0, not 0/0.
  return scores.empty() ? 0.0f : sum / static_cast<float>(scores.size());
}

score_integration_factory::score_integration_factory() {
  std::strncpy(name_, "score_integration_factory", sizeof name_ - 1);
}

score_itg_stra_i* score_integration_factory::create(const char* name) {
  if (!name) return nullptr;
  if (std::strcmp(name, "score_itg_stra_base") == 0) return new (std::nothrow) score_itg_stra_base();
  if (std::strcmp(name, "score_itg_max") == 0) return new (std::nothrow) score_itg_max();
  if (std::strcmp(name, "score_itg_avg") == 0) return new (std::nothrow) score_itg_avg();
  if (std::strcmp(name, "score_itg_near_max") == 0) return new (std::nothrow) score_itg_near_max();
  if (std::strcmp(name, "score_itg_near_avg") == 0) return new (std::nothrow) score_itg_near_avg();
  return nullptr;
}

score_integration_factory& score_integration_factory::instance() {
  static score_integration_factory factory;
  static std::once_flag made;
  // If produce throws, the flag stays unset and the next caller tries again.
  std::call_once(made, [] { factory.produce("score_itg_max|score_itg_avg|score_itg_near_max|score_itg_near_avg"); });
  return factory;
}
