#pragma once
// English words read letter by letter: the decision between reading a word from the lexicon or
// by letter-to-sound and spelling it (acronyms, strings without vowels, runs of consonants), the
// letter-name phones, and the entry of a spelt word into the utterance record.
struct utterance;

// -1 when the automatic rule reads the word letter by letter, 0 when it is read as a word.
int en_read_as_letters(const char* text, int length);
// -1 when one of a e i o u y (either case) occurs before the end or a zero byte, else 0.
int en_has_vowel_letter(const char* text, int length);
// By the record's word mode (0 automatic, 1 always spelt, 2 spelt when without a vowel letter):
// 0 the word is to be pronounced (nothing added), 1 added letter by letter, 2 the record is full
// (nothing added). Each letter is one syllable of stress 10 ("w" two, the second unstressed).
int en_add_letters(utterance* utt, const char* text, int length);
// 1 when the record holds 96 or more words, 768 or more phones or more than 288 syllables.
int en_utt_full(const utterance* utt);
// The letter-name phones of a letter (either case) into out (room for 6); answers the count and
// the phones of the first syllable in *first_syllable; 0 for a byte that is not a letter.
int en_letter_phones(char letter, unsigned char* out, int* first_syllable);
