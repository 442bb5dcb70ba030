#pragma once
// Root of every engine interface and resource object.

namespace sr {
class if_base {
 public:
  virtual ~if_base() = default;
};
}  // namespace sr

namespace scom {
// Deletes every value of a map of owned pointers, empties it and frees the map object.
template <class Map>
void destroy_owned_map(Map* map) {
  if (!map) return;
  for (auto& kv : *map) delete kv.second;
  map->clear();
  delete map;
}
}  // namespace scom
