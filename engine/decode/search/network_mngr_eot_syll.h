#pragma once
// The Mandarin syllable table of the syllable loops: "syllable=initial:final" rows separated by
// blanks.
const char* eot_syllable_table();
