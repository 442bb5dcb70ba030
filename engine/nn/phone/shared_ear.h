#pragma once
// The phone ear of the process: each head file read once, at its first use, and shared by every
// evaluation afterwards (an ear is immutable, so passes on several threads judge with it at
// once; the first use reads the file while the others of that file wait). A file that is missing
// or refused is tried once: every later call answers null at once with the same reason, and
// `first_try` tells the one caller that should log it. The caller then scores as it would without
// the ear: nothing else changes.
//
//   std::string why;  bool first = false;
//   const phone::ear* e = phone::shared_ear::get(path, &why, &first);
//   if (!e && first) log_warning("... %s", why.c_str());
#include <string>

#include "engine/nn/phone/phone_ear.h"

namespace phone {

// The shipped head's file, below the engine home (the "en" package's data).
inline constexpr const char* k_shipped_head_file = "data/en/phone_head.safetensors";

class shared_ear {
 public:
  // The ear of the head file at head_path, or null with *why (either may be null) its reason;
  // *first_try true on the call that read (or failed to read) the file, false on every other.
  static const ear* get(const std::string& head_path, std::string* why = nullptr, bool* first_try = nullptr);

  // Tests: every ear read so far forgotten (no pass may still use one).
  static void forget_for_tests();
};

}  // namespace phone
