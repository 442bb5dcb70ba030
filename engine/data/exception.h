#pragma once
// The speech-exception object. An evaluation carries at most one speech exception (no input,
// no speech, abnormal audio, nonsense, ...); modules set codes on the object as they detect
// problems and a fixed rank decides which code survives, so the most basic problem wins over
// later, more specific ones. The object hangs on data-tree nodes under "ATTR_EXCEPTION".
#include <cstdint>

class exception_i {
 public:
  virtual ~exception_i() = default;
  // Applies code (see TException::set_code); the result carries no meaning for callers.
  virtual int set_code(int code, bool force) = 0;
  virtual int code() = 0;
  virtual int level() = 0;
  virtual int detail() = 0;
};

class TException : public exception_i {
 public:
  TException();
  // force: the code is held as it is, level and detail unchanged. Otherwise 0 changes nothing;
  // a code replaces the held one unless the held one has a better (smaller) rank, and takes the
  // level and detail of its rank class. Codes outside the rank table have the last rank.
  int set_code(int code, bool force) override;
  int code() override { return code_; }
  int level() override { return level_; }
  int detail() override { return detail_; }

 private:
  std::int32_t code_ = 0;
  std::int32_t level_ = 100;
  std::int32_t detail_ = 0;
};
