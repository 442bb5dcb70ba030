#pragma once
// Tests only: a shipped category of an engine home with sections appended (a later section of a
// name overrides the shipped one), enciphered into the home as the staging does; and a key of a
// plain unit of the home set to another value.
#include <filesystem>
#include <gtest/gtest.h>

#include <string>

#include "engine/framework/cipher.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/engine_encipher/encipher.h"

namespace pexapi_test {

inline void override_category(const std::filesystem::path& home, const std::string& category, const std::string& sections) {
  std::string text = testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/category/" + category + ".cfu");
  text += "\n" + sections;
  testutil::WriteText((home / "cfg" / "category" / (category + ".cfu")).string(),
                      encipher_for_engine(text, decrypt_integrality::k_key_unit, decrypt_integrality::k_trailer_digest));
}

// Sets key of section (both present) in a plain unit file to value.
inline void set_unit_key(const std::filesystem::path& unit, const std::string& section, const std::string& key,
                         const std::string& value) {
  std::string text = testutil::ReadText(unit.string());
  const std::size_t at = text.find("[" + section + "]\n");
  ASSERT_NE(at, std::string::npos) << section;
  const std::size_t k = text.find("\n" + key + " = ", at);
  ASSERT_NE(k, std::string::npos) << key;
  const std::size_t end = text.find('\n', k + 1);
  text.replace(k + 1, end - k - 1, key + " = " + value);
  testutil::WriteText(unit.string(), text);
}

}  // namespace pexapi_test
