#pragma once
// The phones a native reading says in another's place without an error: what the dictionary and
// the letter-to-sound tree write and what native speakers of both standards say differ by these
// (a reduced vowel: "to" with AH, "every" ending in IH, "Sunday" in EY; an r-coloured vowel said
// with or without its r; "after" with the British AA or the American AE; "and" strong or weak; a
// flapped t). A phone heard as one of its variants is not a phone the student changed; the
// learner's own confusions (AE for EH, IY for IH in a stressed syllable among them) are not all
// told from these, so some pass unmarked.
#include <string>

namespace phone {

// Whether heard is a native variant of expected (both the ear's phone names).
bool native_variant(const std::string& expected, const std::string& heard);

}  // namespace phone
