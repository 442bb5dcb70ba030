#pragma once
// Tests only: a shipped category of an engine home with sections appended (a later section of a
// name overrides the shipped one), enciphered into the home as the staging does.
#include <filesystem>
#include <string>

#include "engine/framework/cipher.h"
#include "platform/win/testutil/scratch.h"
#include "tools/engine_encipher/encipher.h"

namespace pexapi_test {

inline void override_category(const std::filesystem::path& home, const std::string& category, const std::string& sections) {
  std::string text = testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/category/" + category + ".cfu");
  text += "\n" + sections;
  testutil::WriteText((home / "cfg" / "category" / (category + ".cfu")).string(),
                      encipher_for_engine(text, decrypt_integrality::k_key_unit, decrypt_integrality::k_trailer_digest));
}

}  // namespace pexapi_test
