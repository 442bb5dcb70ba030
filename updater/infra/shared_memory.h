#pragma once
// Named shared-memory blocks the updater writes for the client: a NUL-terminated text at the
// start of a block of a fixed capacity. The block's object name is the prefix, "##", the key
// and "##" ("Global\##vek_update_info##" for the update state); the key alone without a prefix.
// The blocks this object wrote stay mapped while it lives, so readers find the last text.
#include <cstddef>
#include <map>
#include <string>

#include "platform/win/types.h"

namespace vekupdate {

class SharedMemory {
 public:
  SharedMemory(std::string prefix, std::size_t capacity);
  ~SharedMemory();
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  std::string ObjectName(const std::string& key) const;
  // False for a text of the capacity or longer (it and its NUL would not fit; the old text
  // stays) and when the block can be neither opened nor created.
  bool Write(const std::string& key, const std::string& text);
  // The text of the block, empty when it does not exist.
  std::string Read(const std::string& key) const;

 private:
  struct Block {
    HANDLE mapping = nullptr;
    void* view = nullptr;
  };
  std::string prefix_;
  std::size_t capacity_;
  std::map<std::string, Block> blocks_;
};

}  // namespace vekupdate
