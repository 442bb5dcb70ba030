#pragma once
// Named float features of one answer: a list of names and a parallel list of values. Adding a name
// that is present does nothing (the first value wins); an absent name reads as 0. Names compare as
// whole byte strings.
#include <cstdint>
#include <string>
#include <vector>

class feature_vector {
 public:
  // False when the name was present (its value is kept) or the count would pass 32767.
  bool add(const std::string& name, float value) {
    if (find(name) >= 0 || names_.size() >= 32767) return false;
    names_.push_back(name);
    values_.push_back(value);
    return true;
  }
  float get(const std::string& name) const {
    const int i = find(name);
    return i < 0 ? 0.0f : values_[static_cast<std::size_t>(i)];
  }
  bool has(const std::string& name) const { return find(name) >= 0; }
  int find(const std::string& name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == name) return static_cast<int>(i);
    return -1;
  }
  std::int16_t count() const { return static_cast<std::int16_t>(names_.size()); }
  const std::string& name(int i) const { return names_[static_cast<std::size_t>(i)]; }
  float value(int i) const { return values_[static_cast<std::size_t>(i)]; }
  void clear() {
    names_.clear();
    values_.clear();
  }

 private:
  std::vector<std::string> names_;
  std::vector<float> values_;
};
