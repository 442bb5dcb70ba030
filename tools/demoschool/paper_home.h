#pragma once
// The engine home the demo school's builder parses papers in: the staged engine home (its
// programs and data hard-linked, copied where a link cannot be made, its settings copied) with the
// paper compiler's own dictionaries added to its package "en" (the staged package holds none:
// papers reach the product compiled), empty, as the school's papers need none of their entries.
#include <string>

namespace demoschool {

// Makes (or remakes) the home at `home` from the staged home `staged`; false with a message.
bool MakePaperHome(const std::string& staged, const std::string& home, std::string* error);

}  // namespace demoschool
