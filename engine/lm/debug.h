#pragma once
// Debug: the base of every toolkit class that prints diagnostics, with its own debug level and
// debug stream. ToolkitState holds the toolkit's few shared settings in one object.
#include <iostream>

namespace ngramkit {

class Vocab;

// The toolkit's shared settings, one set per thread, so that two threads may each train a model
// (the toolkit's working buffers are per thread too); tests reset the settings between cases.
struct ToolkitState {
  // Prints index lists as words (set by every vocabulary's construction and makeOutputVocab).
  const Vocab* outputVocab = nullptr;
  // Orders word indices by spelling when set, by index otherwise (Vocab::compare).
  const Vocab* compareVocab = nullptr;
  // The process-wide debug level: debug output of any object at or below it is written.
  unsigned debugLevel = 0;

  void reset() { *this = ToolkitState(); }
};

ToolkitState& toolkitState();

class Debug {
 public:
  Debug() = default;
  virtual ~Debug() = default;

  virtual void setDebugLevel(unsigned level) { debugLevel_ = level; }
  virtual void setDebugStream(std::ostream& stream) { stream_ = &stream; }
  virtual std::ostream& debugStream() { return *stream_; }

  unsigned debugLevel() const { return debugLevel_; }
  // Whether this object's own debug level is at least level.
  bool traceOn(unsigned level) const { return debugLevel_ >= level; }
  // Whether debug output of that level is written: the object is not silenced and its own level
  // or the process-wide level reaches it.
  bool debugOn(unsigned level) const {
    return !silenced_ && (debugLevel_ >= level || toolkitState().debugLevel >= level);
  }
  // Silences (or restores) this object's debug output whatever the levels.
  void silence(bool on) { silenced_ = on; }

 private:
  bool silenced_ = false;
  unsigned debugLevel_ = 0;
  std::ostream* stream_ = &std::cerr;
};

}  // namespace ngramkit
