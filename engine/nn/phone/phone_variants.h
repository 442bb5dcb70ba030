#pragma once
// The phones a native reading says in another's place without an error: what the dictionary and
// the letter-to-sound tree write and what native speakers of both standards say differ by these
// (a reduced vowel: "to" with AH, "every" ending in IH, "Sunday" in EY, "the", "us" and a final OW
// with AH; an r-coloured vowel said with or without its r; "after" with the British AA or the
// American AE; "and" strong or weak; a flapped t; the dictionary's G, D and B after S, which
// voices say as the unaspirated K, T and P of "sky", "stay", "spy"; the American AE raised towards
// EH before a nasal: "and", "planted", "camping"). A phone heard as one of its variants is not a
// phone the student changed; the learner's own confusions (AE for EH, IY for IH in a stressed
// syllable among them) are not all told from these, so some pass unmarked ("man" said "men").
#include <string>
#include <vector>

namespace phone {

// Whether heard is a native variant of expected (both the ear's phone names); previous and next
// are the phones before and after expected in its word ("" at the word's edges).
bool native_variant(const std::string& expected, const std::string& heard, const std::string& previous = "",
                    const std::string& next = "");

// The phones a native reading says for a reading of the dictionary's, one change away: a phone
// said as a native variant of it (a stop at the word's start is never flapped, so T and D stay
// themselves there), or an R after a vowel left out (the non-rhotic "or", "first", "enter"); the
// reading itself is not among them, nor a run twice. What the sentence judgement reads as the word
// said as written, not as another word one phone away.
std::vector<std::vector<std::string>> native_readings(const std::vector<std::string>& reading);

// The extra goodness (nats) a mark needs when a vowel is heard as a consonant or a consonant as a
// vowel: on right native readings those are mostly the ear's own confusions at a phone's edges
// (docs/models.md "Phone ear").
constexpr double k_cross_class_extra = 4.0;

// Whether the ear marks expected (its goodness gop) as said as heard at the bound mark_gop: gop at
// or below -mark_gop (-(mark_gop + k_cross_class_extra) across vowels and consonants) and heard
// not a native variant of it.
bool confident_change(const std::string& expected, const std::string& heard, const std::string& previous, double gop,
                      double mark_gop, const std::string& next = "");

}  // namespace phone
