#pragma once
// The completion of the classroom lessons, as the synchronised-learning card sums them. The
// classroom's progress record (client/practice/homework, ListenClassUtil) is installed as the
// source at start-up; without a source there are no lessons.
#include <functional>
#include <vector>

class ListenClassRates {
 public:
  using Source = std::function<std::vector<double>()>;
  // The completion rate of each lesson with progress.
  static std::vector<double> GetCompleteRate();
  static void SetCompleteRateSource(Source source);
};
