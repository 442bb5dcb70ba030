/*
 * Splits pushed audio into chunks and joins unsent ones into parts. Taking a chunk only marks it,
 * so a reset lets the whole list be taken again until it is cleared. One mutex guards the list,
 * the states and the part size.
 */
#include "livegrade/audio_pool.h"

namespace livegrade {

bool CAudioStreamPool::Push(bool last, const std::uint8_t* data, std::size_t length) {
  std::size_t partSize = PartSize();
  if (length > 0 && !data) length = 0;
  // A length equal to the part size stays whole, so the marked piece is not empty: 0x14000 bytes
  // at 0x8000 give 0x8000, 0x8000 and 0x4000.
  while (length > partSize) {
    auto chunk = std::make_shared<TAudioChunk>();
    chunk->bytes.assign(data, data + partSize);
    {
      vek::RecursiveMutexLock lk(mu_);
      chunks_.push_back(std::move(chunk));
    }
    data += partSize;
    length -= partSize;
  }
  auto chunk = std::make_shared<TAudioChunk>();
  chunk->last = last ? 1 : 0;
  if (length > 0) chunk->bytes.assign(data, data + length);
  vek::RecursiveMutexLock lk(mu_);
  chunks_.push_back(std::move(chunk));
  return true;
}

bool CAudioStreamPool::Take(std::vector<std::uint8_t>& part, bool& last) {
  part.clear();
  last = false;
  // Shared ownership keeps these chunks alive if Clear runs during the copy.
  std::vector<std::shared_ptr<TAudioChunk>> taken;
  std::size_t length = 0;
  {
    vek::RecursiveMutexLock lk(mu_);
    for (auto& c : chunks_) {
      if (c->state == 1) continue;
      // Stopping here, not skipping ahead to a smaller chunk, keeps the audio in order.
      if (length + c->bytes.size() > partSize_) break;
      last = c->last != 0;
      length += c->bytes.size();
      c->state = 1;
      taken.push_back(c);
    }
  }
  // Chunk bytes never change once queued, so they are copied outside the lock.
  part.reserve(length);
  for (auto& c : taken) part.insert(part.end(), c->bytes.begin(), c->bytes.end());
  return !taken.empty();
}

void CAudioStreamPool::ResetAll() {
  vek::RecursiveMutexLock lk(mu_);
  for (auto& c : chunks_) c->state = 0;
}

void CAudioStreamPool::Clear() {
  // Declared before the lock, so the chunks are released after the mutex is.
  std::list<std::shared_ptr<TAudioChunk>> dropped;
  vek::RecursiveMutexLock lk(mu_);
  dropped.swap(chunks_);
}

std::size_t CAudioStreamPool::Count() {
  vek::RecursiveMutexLock lk(mu_);
  return chunks_.size();
}

bool CAudioStreamPool::LastQueuedIsMarked() {
  vek::RecursiveMutexLock lk(mu_);
  return !chunks_.empty() && chunks_.back()->last != 0;
}

void CAudioStreamPool::SetPartSize(std::uint32_t size) {
  vek::RecursiveMutexLock lk(mu_);
  partSize_ = size;
}

std::uint32_t CAudioStreamPool::PartSize() {
  vek::RecursiveMutexLock lk(mu_);
  return partSize_;
}

}  // namespace livegrade
