#pragma once
// What every Wavesmith instance shares: named integer parameters, the pending-input ring
// buffer that turns input of any chunking into whole frames, the stream loop that drives a
// codec frame by frame, and file processing with progress.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/wavesmith/wavesmith.h"

// Result codes.
enum WavesmithResult {
  WS_OK = 0,
  WS_NOT_READY = 1,
  WS_TOO_MUCH_PENDING = 2,
  WS_OUT_TOO_SMALL = 4,
  WS_OPEN_FAILED = 5,
  WS_ENCODE_FAILED = 6,
  WS_DECODE_FAILED = 7,
  WS_NO_VALUE = 8,
  WS_STOP = 9,
};

// Writes a message to standard output (the library's only report channel).
void wsSay(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A fixed-capacity byte ring. Read and write positions are equal both when empty and when
// full; the two flags tell which.
class CCycleBuffer {
 public:
  explicit CCycleBuffer(int capacity);
  virtual ~CCycleBuffer();
  CCycleBuffer(const CCycleBuffer&) = delete;
  CCycleBuffer& operator=(const CCycleBuffer&) = delete;

  int available() const;
  int write(const char* src, int n);
  int read(char* dst, int n);
  int peek(char* dst, int n);
  int skip(int n);
  unsigned char byteAt(int i) const;
  void clear();
  int capacity() const { return capacity_; }
  bool isEmpty() const { return empty_; }
  bool isFull() const { return full_; }

 private:
  bool empty_ = true;
  bool full_ = false;
  char* storage_;
  int capacity_;
  int readPos_ = 0;
  int writePos_ = 0;
};

// Size of a file, 0 when it cannot be opened.
std::int64_t getFileSize(const std::string& path);

class AudioProcessBase {
 public:
  static constexpr int kMaxPending = 204800;
  // The pending input never exceeds kMaxPending (processStream refuses more): the ring is made
  // that size, not larger, since every instance allocates it.
  static constexpr int kRingCapacity = kMaxPending;
  static constexpr int kWorkBytes = 2048000;

  AudioProcessBase();
  virtual ~AudioProcessBase();
  AudioProcessBase(const AudioProcessBase&) = delete;
  AudioProcessBase& operator=(const AudioProcessBase&) = delete;

  // 0 ready, non-zero refused.
  virtual int init() = 0;
  virtual int processStream(char* in, int inLen, char* out, int& outLen, bool last);
  virtual int processFile(std::string inPath, std::string outPath);
  virtual void setParam(std::string name, int value);
  // The value, or -1 when absent; *found tells which.
  virtual int getParam(std::string name, bool* found = nullptr);
  virtual bool findParam(std::string name);
  virtual int unInit() = 0;
  virtual void setProgressCb(WavesmithProgressCb cb, void* user);

  int framesProcessed() const { return framesProcessed_; }
  int pendingBytes() const { return pending_->available(); }

 protected:
  // Drops n bytes from the front of the pending input.
  virtual void consumeInput(int n);
  // Output at the end of a stream; none by default.
  virtual int flushTail(char* out, int* outLen);
  // Bytes of pending input one frame takes; negative while that cannot be told.
  virtual int frameInputBytes() = 0;
  virtual bool parseHeader() { return true; }
  // Offset in the pending input where a header starts; negative when none.
  virtual int findSync() { return 0; }
  // Bytes that must be pending before a header can be tested.
  virtual int headerBytes() { return 0; }
  virtual int processFrame(char* in, int inLen, char* out, int* outLen) = 0;

  bool checkParams();
  void addRequiredParam(const std::string& name);
  void removeRequiredParam(const std::string& name);
  bool findHeader();
  // "withOgg" has a value and it is not 0.
  bool withOgg();
  // The value of a parameter, 0 when absent.
  int param(const std::string& name);
  // Stores a value without the rules of setParam.
  void store(const std::string& name, int value) { params_[name] = value; }

  // The codec's output buffer of one frame (kWorkBytes) and the frame's input, made once per
  // instance: a stream call of a few bytes costs no allocation of megabytes.
  char* workBuffer();
  std::unique_ptr<char[]> work_;
  std::vector<char> frameBuf_;

  void* codec_ = nullptr;
  int framesProcessed_ = 0;
  std::vector<std::string> required_;
  CCycleBuffer* pending_;
  std::map<std::string, int> params_;
  WavesmithProgressCb progressCb_ = nullptr;
  void* progressUser_ = nullptr;
};
