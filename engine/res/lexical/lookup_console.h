#pragma once
// The interactive word look-up of the lexical resources: reads words from standard input until
// "-s" (or the input ends) and prints what the resource finds for each.
#include <functional>
#include <string>

namespace sres {

// `find` gives the text to print for a word and whether it was found.
void run_lookup_console(const std::function<bool(const std::string& word, std::string* found)>& find);

}  // namespace sres
