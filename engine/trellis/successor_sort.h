#pragma once
// Sorting of a successor list by its word ids, moving one or two parallel score arrays along.
// Long lists use an iterative quicksort on an explicit stack of pending ranges; short ones a
// selection sort.
#include <cstdint>
#include <utility>
#include <vector>

namespace trellisres {

class SuccessorSort {
 public:
  // keys[0..n), a[0..n) and, when not null, b[0..n).
  void sort(int32_t* keys, int32_t* a, int32_t* b, int32_t n, bool quick) {
    if (n < 2) return;
    if (quick) {
      quicksort(keys, a, b, n);
    } else {
      selection(keys, a, b, n);
    }
  }

 private:
  static void swap3(int32_t* keys, int32_t* a, int32_t* b, int32_t i, int32_t j) {
    std::swap(keys[i], keys[j]);
    std::swap(a[i], a[j]);
    if (b) std::swap(b[i], b[j]);
  }

  static void selection(int32_t* keys, int32_t* a, int32_t* b, int32_t n) {
    for (int32_t i = 0; i + 1 < n; ++i) {
      int32_t m = i;
      for (int32_t j = i + 1; j < n; ++j) {
        if (keys[j] < keys[m]) m = j;
      }
      if (m != i) swap3(keys, a, b, i, m);
    }
  }

  void quicksort(int32_t* keys, int32_t* a, int32_t* b, int32_t n) {
    stack_.clear();
    stack_.emplace_back(0, n - 1);
    while (!stack_.empty()) {
      auto [lo, hi] = stack_.back();
      stack_.pop_back();
      while (lo < hi) {
        // Median of three as pivot, moved to hi.
        const int32_t mid = lo + (hi - lo) / 2;
        if (keys[mid] < keys[lo]) swap3(keys, a, b, mid, lo);
        if (keys[hi] < keys[lo]) swap3(keys, a, b, hi, lo);
        if (keys[mid] < keys[hi]) swap3(keys, a, b, mid, hi);
        const int32_t pivot = keys[hi];
        int32_t i = lo;
        for (int32_t j = lo; j < hi; ++j) {
          if (keys[j] < pivot) swap3(keys, a, b, i++, j);
        }
        swap3(keys, a, b, i, hi);
        // Push the larger side, continue with the smaller: the stack stays logarithmic.
        if (i - lo < hi - i) {
          stack_.emplace_back(i + 1, hi);
          hi = i - 1;
        } else {
          stack_.emplace_back(lo, i - 1);
          lo = i + 1;
        }
      }
    }
  }

  std::vector<std::pair<int32_t, int32_t>> stack_;
};

}  // namespace trellisres
