// The CRF trainer's reference tagger tables (a part-of-speech lexicon and a binary tag trigram
// table): the first byte's low bit picks which of the two the rest of the input is, the other
// being a small valid one; when both read, a short sentence is tagged.
#include <string>

#include "fuzz/fuzz_util.h"
#include "tools/crfmodel/crfmodel.h"

namespace {

std::string valid_trigrams() {
  std::string out = "NgramBin_2 3\npunc dt nn\npunc dt nn\n";
  const unsigned char one[8] = {0x3f, 0xf0, 0, 0, 0, 0, 0, 0};   // 1.0
  const unsigned char run[8] = {0xc0, 0x3b, 0, 0, 0, 0, 0, 0};   // -27.0: a run of 27
  out.append(reinterpret_cast<const char*>(one), 8);
  out.append(reinterpret_cast<const char*>(run), 8);
  return out;
}

const char* const k_valid_lexicon = "MNCL\n(\"the\" ((dt -0.5) ) () )\n(\"run\" ((nn -3.0) (vb -2.0) ) () )\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool lexicon_given = (data[0] & 1) != 0;
  crfmodel::poslex lex;
  std::string why;
  if (!crfmodel::read_trigrams(lexicon_given ? valid_trigrams() : rest, &lex, &why)) return 0;
  if (!crfmodel::read_lexicon(lexicon_given ? rest : std::string(k_valid_lexicon), &lex, &why)) return 0;
  (void)crfmodel::reference_tags(lex, {"the", "run", ",", "blorf", "42"});
  return 0;
}
