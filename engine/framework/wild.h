#pragma once
// Wildcard matching of byte strings (GBK text compared byte by byte).

// Whole text against a pattern with '*' (any run) and '?' (any one character). A null pattern or
// text gives false; the empty pattern matches only the empty text.
bool wild_match(const char* pattern, const char* text);

// Index of the first occurrence of pattern ('?' matches any character) in text, or -1. An empty
// pattern is found at 0.
int find_wild(const char* text, const char* pattern);
