#pragma once
// The completion of the listening-class lessons, as the synchronised-learning card sums them.
// The classroom module installs the source; until then there are no lessons.
// Interim: the classroom's progress record (CL1) installs the source.
#include <functional>
#include <vector>

class ListenClassUtil {
 public:
  using Source = std::function<std::vector<double>()>;
  // The completion rate of each class lesson.
  static std::vector<double> GetCompleteRate();
  static void SetCompleteRateSource(Source source);
};
