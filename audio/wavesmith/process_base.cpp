/*
 * Turns input of arbitrary chunk sizes into whole codec frames and gathers their output.
 * processStream appends the chunk to the ring, lets findHeader align the ring's front on a frame,
 * peeks that frame, runs processFrame into a work buffer and drops the input only after success.
 * The virtual hooks supply the format knowledge, and the ring and parameter map carry state from
 * call to call. processFile is a loop over the same path, so init must have prepared the codec
 * before either is used.
 */
#include "audio/wavesmith/process_base.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

void wsSay(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vprintf(fmt, ap);
  va_end(ap);
  std::fflush(stdout);
}

// ---- CCycleBuffer ------------------------------------------------------------------------------

CCycleBuffer::CCycleBuffer(int capacity) : storage_(new char[capacity > 0 ? capacity : 1]), capacity_(capacity > 0 ? capacity : 1) {}

CCycleBuffer::~CCycleBuffer() { delete[] storage_; }

int CCycleBuffer::available() const {
  if (empty_) return 0;
  if (full_) return capacity_;
  // Once the flags have ruled out equal positions, a write position behind the read position means
  // the data wraps: capacity 10, read at 8 and write at 3 give 3 + 10 - 8 = 5 bytes.
  if (writePos_ > readPos_) return writePos_ - readPos_;
  return writePos_ + capacity_ - readPos_;
}

int CCycleBuffer::write(const char* src, int n) {
  if (n <= 0) return 0;
  int room = capacity_ - available();
  // Valid already here because n is positive: either at least one byte gets stored or the ring is
  // full, and in both cases it is not empty.
  empty_ = false;
  if (full_) return 0;
  // Whatever does not fit is left out, so the caller must look at the returned count. The copy is
  // split in two where the data runs past the end of the storage.
  int todo = std::min(n, room);
  int first = std::min(todo, capacity_ - writePos_);
  std::memcpy(storage_ + writePos_, src, first);
  std::memcpy(storage_, src + first, todo - first);
  writePos_ = (writePos_ + todo) % capacity_;
  if (writePos_ == readPos_) full_ = true;
  return todo;
}

int CCycleBuffer::read(char* dst, int n) {
  if (n <= 0) return 0;
  full_ = false;
  if (empty_) return 0;
  int todo = std::min(n, available());
  // A null destination moves the read position without copying, which is how skip works.
  if (dst) {
    int first = std::min(todo, capacity_ - readPos_);
    std::memcpy(dst, storage_ + readPos_, first);
    std::memcpy(dst + first, storage_, todo - first);
  }
  readPos_ = (readPos_ + todo) % capacity_;
  if (readPos_ == writePos_) empty_ = true;
  return todo;
}

// Done as a real read whose position and flags are put back afterwards. The bytes themselves are
// never altered, so the restore is complete.
int CCycleBuffer::peek(char* dst, int n) {
  int pos = readPos_;
  bool empty = empty_, full = full_;
  int got = read(dst, n);
  readPos_ = pos;
  empty_ = empty;
  full_ = full;
  return got;
}

int CCycleBuffer::skip(int n) { return read(nullptr, n); }

unsigned char CCycleBuffer::byteAt(int i) const {
  // An index outside the pending data yields 0, which looks the same as a stored zero byte; check
  // available() where that matters.
  if (empty_ || i < 0 || i >= available()) return 0;
  return static_cast<unsigned char>(storage_[(readPos_ + i) % capacity_]);
}

void CCycleBuffer::clear() {
  readPos_ = writePos_ = 0;
  empty_ = true;
  full_ = false;
}

std::int64_t getFileSize(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  long pos = std::ftell(f);
  std::fclose(f);
  return pos < 0 ? 0 : static_cast<std::int64_t>(pos);
}

// ---- AudioProcessBase --------------------------------------------------------------------------

AudioProcessBase::AudioProcessBase()
    : required_{"channels", "bitRate", "sampleRate"}, pending_(new CCycleBuffer(kRingCapacity)) {}

AudioProcessBase::~AudioProcessBase() {
  pending_->clear();
  delete pending_;
}

void AudioProcessBase::setParam(std::string name, int value) {
  params_[name] = value;
  // The order of calls matters: the duration is worked out only if bitRate is already present when
  // fileSize arrives, and an existing duration is kept. For example, 1000000 bytes at 128000 bit/s
  // give 62500 ms.
  if (name == "fileSize" && findParam("bitRate") && !findParam("duration")) {
    int bitRate = params_["bitRate"];
    if (bitRate > 0) {  // no duration from a zero or negative rate
      float d = static_cast<float>(value) * 8.0f / static_cast<float>(bitRate) * 1000.0f;
      if (d >= -2147483648.0f && d < 2147483648.0f) params_["duration"] = static_cast<int>(d);
    }
  }
}

int AudioProcessBase::getParam(std::string name, bool* found) {
  auto it = params_.find(name);
  if (found) *found = it != params_.end();
  return it == params_.end() ? -1 : it->second;
}

bool AudioProcessBase::findParam(std::string name) { return params_.count(name) != 0; }

void AudioProcessBase::setProgressCb(WavesmithProgressCb cb, void* user) {
  progressCb_ = cb;
  progressUser_ = user;
}

void AudioProcessBase::consumeInput(int n) { pending_->skip(n); }

int AudioProcessBase::flushTail(char*, int* outLen) {
  *outLen = 0;
  return 0;
}

bool AudioProcessBase::checkParams() {
  for (const auto& name : required_) {
    if (!findParam(name)) {
      wsSay("you must setParam %s", name.c_str());
      return false;
    }
  }
  return true;
}

void AudioProcessBase::addRequiredParam(const std::string& name) {
  if (std::find(required_.begin(), required_.end(), name) == required_.end()) required_.push_back(name);
}

void AudioProcessBase::removeRequiredParam(const std::string& name) {
  required_.erase(std::remove(required_.begin(), required_.end(), name), required_.end());
}

bool AudioProcessBase::withOgg() {
  auto it = params_.find("withOgg");
  return it != params_.end() && it->second != 0;
}

// Absent reads as 0 here but as -1 in getParam. Use findParam where 0 is a meaningful value.
int AudioProcessBase::param(const std::string& name) {
  auto it = params_.find(name);
  return it == params_.end() ? 0 : it->second;
}

char* AudioProcessBase::workBuffer() {
  if (!work_) work_.reset(new char[kWorkBytes]);
  return work_.get();
}

// On success the ring's front is at an accepted header. Classes that keep the default hooks need 0
// bytes and match at offset 0, so for them this succeeds even on an empty ring.
bool AudioProcessBase::findHeader() {
  int need = headerBytes();
  while (pending_->available() >= need) {
    int off = findSync();
    if (off < 0) {
      pending_->clear();
      return false;
    }
    pending_->skip(off);
    // Asked for again because the hooks can change the amount, as AmrDec does after its magic.
    // Skipping to the sync may also leave too few bytes, in which case the header waits for the
    // next chunk.
    need = headerBytes();
    if (pending_->available() < need) return false;
    if (parseHeader()) return true;
    wsSay("delete likely header\n");
    pending_->skip(1);
    need = headerBytes();
  }
  return false;
}

int AudioProcessBase::processStream(char* in, int inLen, char* out, int& outLen, bool last) {
  if (inLen < 0 || (inLen > 0 && !in)) inLen = 0;
  // Refused before anything is stored, so the caller still owns the whole chunk. outLen keeps its
  // old value on this path, which is why processFile does not write output for this result.
  if (pending_->available() + inLen > kMaxPending) return WS_TOO_MUCH_PENDING;
  int cap = outLen > 0 && out ? outLen : 0;
  pending_->write(in, inLen);

  int result = WS_OK;
  int offset = 0;
  bool haveHeader = findHeader();
  int frame = haveHeader ? frameInputBytes() : -1;
  char* work = nullptr;
  if (haveHeader && frame >= 0) {
    work = workBuffer();
    while (frame > 0 && pending_->available() >= frame) {
      if (static_cast<int>(frameBuf_.size()) < frame) frameBuf_.resize(frame);
      // The frame is only peeked at, so it stays pending if the codec fails or its output does not
      // fit.
      pending_->peek(frameBuf_.data(), frame);
      int before = pending_->available();
      int workLen = kWorkBytes;
      int r = processFrame(frameBuf_.data(), frame, work, &workLen);
      if (r == WS_STOP) {
        result = WS_STOP;
        break;
      }
      if (r == WS_OK) {
        workLen = std::clamp(workLen, 0, kWorkBytes);
        // The frames already copied are still reported through outLen; the one that did not fit
        // stays in the ring.
        if (offset + workLen > cap) {
          wsSay("out buf too small");
          result = WS_OUT_TOO_SMALL;
          break;
        }
        std::memcpy(out + offset, work, workLen);
        offset += workLen;
        ++framesProcessed_;
        consumeInput(frame);
      } else {
        // A later good frame does not reset this, so one call can return an error together with
        // valid output.
        result = r;
        // A codec that neither decoded nor dropped anything would fail the same way forever.
        if (pending_->available() == before) break;
      }
      if (!findHeader()) break;
      // The size is worked out afresh for every frame, since it can vary within a stream, as with
      // MP3 padding.
      frame = frameInputBytes();
    }
  } else if (!last) {
    outLen = 0;
    return WS_OK;
  }

  // The tail is flushed even when no header was found or a frame failed, and it follows the frames
  // of this call in the output.
  if (last) {
    if (!work) work = workBuffer();
    int tailLen = kWorkBytes;
    if (flushTail(work, &tailLen) == WS_OK && tailLen > 0) {
      tailLen = std::min(tailLen, kWorkBytes);
      if (offset + tailLen > cap) {
        wsSay("out buf too small");
        result = WS_OUT_TOO_SMALL;
      } else {
        std::memcpy(out + offset, work, tailLen);
        offset += tailLen;
      }
    }
  }
  outLen = offset;
  return result;
}

int AudioProcessBase::processFile(std::string inPath, std::string outPath) {
  std::int64_t size = getFileSize(inPath);
  params_["fileSize"] = static_cast<int>(static_cast<std::uint32_t>(size));
  std::FILE* fin = std::fopen(inPath.c_str(), "rb");
  if (!fin) {
    wsSay("open %s failed", inPath.c_str());
    return WS_OPEN_FAILED;
  }
  std::FILE* fout = std::fopen(outPath.c_str(), "wb");
  if (!fout) {
    std::fclose(fin);
    wsSay("open %s failed", outPath.c_str());
    return WS_OPEN_FAILED;
  }
  std::vector<char> buf(4096);
  std::unique_ptr<char[]> outBuf(new char[kWorkBytes]);
  std::int64_t total = 0;
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  int result = WS_OK;
  for (;;) {
    int n;
    do {
      // Reads vary from 1 to 4095 bytes, so frames start anywhere in a chunk and the ring has to
      // join the pieces. A 0 is drawn again because a read of nothing would look like the end of
      // the file.
      n = std::rand() % 4096;
    } while (n == 0);
    int got = static_cast<int>(std::fread(buf.data(), 1, n, fin));
    total += got;
    bool last = size - total <= 4096;
    int outLen = kWorkBytes;
    int r = processStream(buf.data(), got, outBuf.get(), outLen, last);
    // What the chunk produced is kept whatever the result: a frame that failed is skipped,
    // and the frames decoded around it in the same chunk are not thrown away with it.
    if (r != WS_TOO_MUCH_PENDING && outLen > 0) {
      std::fwrite(outBuf.get(), 1, outLen, fout);
      std::fflush(fout);
    }
    // WS_STOP is the only stream result that ends the loop early and reaches the caller. After
    // other errors reading goes on until a read returns nothing.
    if (r == WS_STOP) {
      result = WS_STOP;
      break;
    }
    if (r == WS_OK) {
      if (progressCb_) {
        float progress = static_cast<float>(total) / static_cast<float>(size);
        progressCb_(&progress, progressUser_);
      }
      if (got < n) break;
    } else if (got == 0) {
      break;
    }
  }
  std::fclose(fin);
  std::fclose(fout);
  return result;
}
