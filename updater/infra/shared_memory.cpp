#include "updater/infra/shared_memory.h"

#include <cstring>

#include "platform/win/shm.h"

namespace vekupdate {

SharedMemory::SharedMemory(std::string prefix, std::size_t capacity)
    : prefix_(std::move(prefix)), capacity_(capacity) {}

SharedMemory::~SharedMemory() {
  for (auto& [name, block] : blocks_) {
    if (block.view != nullptr) UnmapViewOfFile(block.view);
    if (block.mapping != nullptr) CloseHandle(block.mapping);
  }
}

std::string SharedMemory::ObjectName(const std::string& key) const {
  if (prefix_.empty()) return key;
  return prefix_ + "##" + key + "##";
}

bool SharedMemory::Write(const std::string& key, const std::string& text) {
  if (text.size() >= capacity_) return false;
  const std::string name = ObjectName(key);
  auto it = blocks_.find(name);
  if (it == blocks_.end()) {
    Block block;
    block.mapping = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    if (block.mapping == nullptr) {
      // The creator's default rights: the same user's processes (the client) may open it.
      block.mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        static_cast<DWORD>(capacity_), name.c_str());
    }
    if (block.mapping == nullptr) return false;
    block.view = MapViewOfFile(block.mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (block.view == nullptr) {
      CloseHandle(block.mapping);
      return false;
    }
    it = blocks_.emplace(name, block).first;
  }
  std::memcpy(it->second.view, text.c_str(), text.size() + 1);
  return true;
}

std::string SharedMemory::Read(const std::string& key) const {
  HANDLE mapping = OpenFileMapping(FILE_MAP_READ, FALSE, ObjectName(key).c_str());
  if (mapping == nullptr) return {};
  std::string text;
  if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) {
    const char* bytes = static_cast<const char*>(view);
    text.assign(bytes, strnlen(bytes, capacity_));
    UnmapViewOfFile(view);
  }
  CloseHandle(mapping);
  return text;
}

}  // namespace vekupdate
