#pragma once
// The audio of the running scoring, kept as chunks until the scoring ends so that all of it can
// be sent again on a new connection.
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "platform/base/mutex.h"

namespace livegrade {

class CAudioStreamPool {
 public:
  struct TAudioChunk {
    virtual ~TAudioChunk() = default;
    int state = 0;  // 0 not yet sent, 1 taken into a part
    int last = 0;   // 1 when the chunk ends the audio
    std::vector<std::uint8_t> bytes;
  };

  static constexpr std::uint32_t kInitialPartSize = 0x8000;
  static constexpr std::uint32_t kLoginPartSize = 0x80000;

  // Queues a copy of the bytes as chunks of at most the part size; the final piece carries the
  // mark, every other piece is unmarked. A length of 0 queues an empty chunk.
  bool Push(bool last, const std::uint8_t* data, std::size_t length);
  // The next part: the oldest unsent chunks, in order, at most the part size in all. False
  // (and nothing taken) when no chunk fits or none is left.
  bool Take(std::vector<std::uint8_t>& part, bool& last);
  void ResetAll();
  void Clear();

  std::size_t Count();
  bool LastQueuedIsMarked();
  void SetPartSize(std::uint32_t size);
  std::uint32_t PartSize();

 private:
  vek::RecursiveMutex mu_;
  std::uint32_t partSize_ GUARDED_BY(mu_) = kInitialPartSize;
  std::list<std::shared_ptr<TAudioChunk>> chunks_ GUARDED_BY(mu_);
};

}  // namespace livegrade
