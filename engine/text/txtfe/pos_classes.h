#pragma once
// The English part-of-speech tags and the 143 classes (sets of tags) a lexicon entry carries.
#include <cstdint>

namespace txtfe {

inline constexpr int fe_pos_tag_count = 34;
inline constexpr int fe_pos_class_count = 143;
inline constexpr int fe_pos_class_most = 5;  // tags of the largest class

struct fe_pos_class {
  std::uint8_t count;
  std::uint8_t tags[fe_pos_class_most];
};

// "PoS_Null", "SM_E_CC", ... "SM_E_WRB" (tag 0 to 33).
extern const char* const fe_pos_tag_names[fe_pos_tag_count];
// Class 0 holds no tag; class 1 is NN, 2 JJ, ...
extern const fe_pos_class fe_pos_classes[fe_pos_class_count];

// True when the class holds the tag (a class outside the table holds none).
bool fe_pos_class_has(int cls, int tag);

}  // namespace txtfe
