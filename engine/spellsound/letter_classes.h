#pragma once
// The American letter-to-sound choices of each letter a … z: the phone strings a letter may read
// as, one class each, classes separated by '|' ("0" reads nothing). The letter-to-sound library's
// converter and the front end's letter-to-sound trees share them.
namespace lts {

inline constexpr const char* kUsLetterClasses[26] = {
    "aa|ah|ae|ey|ax|0|ih|ao|eh r|eh|aw|ow",
    "b|0",
    "s|k|0|ch|sh",
    "d|0|t|jh",
    "ax|eh|ey|ih|ih r|iy|er|iy|0|eh r|y uw|uw ax|uw|y ax|ow",
    "f|0|v",
    "g|jh|0|zh|f",
    "hh|0",
    "ih|iy|ax|ay|er|0|y ax|ay ax|v|y",
    "jh|zh",
    "k|0|k ax",
    "l|ax l|0|l|eh l",
    "m|0|ax m|m ax",
    "n|ng|0|n|eh n",
    "ah|ao|aa|ax|aw|er|0|ow|uw|uh|oy|w ah|w aa|w ax",
    "p|0|f",
    "k|k w",
    "r|0|er",
    "s|z|sh|0|zh",
    "t|sh|th|0|dh|ch",
    "uh|ah|y uw|0|uw|y uh|ax|er|y er|ih|w|y ax|ax w",
    "v",
    "w|0",
    "k s|g z|k sh",
    "ih|iy|y|ax|ay|0",
    "s|z|zh|0|t s",
};

}  // namespace lts
