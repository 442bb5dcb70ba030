#pragma once
// Enciphers texts the way the engine deciphers them: two-key DES in ECB (each 8-byte block
// through K1 then K2), closed by the length trailer (papers) or the MD5 digest trailer
// (configuration units). Only the build and its tests use this; the engine itself only deciphers.
#include <string>

// key: 16 bytes (K1 then K2). trailer_kind: 0 length trailer, otherwise digest trailer. False for
// an empty paper text (a paper needs at least one byte).
bool encipher_text(const std::string& text, const unsigned char key[16], int trailer_kind, std::string* out);

// The text enciphered under the engine's key of key_kind (the installation's key, else the
// default) with the given trailer; empty when the key or the text cannot be used.
std::string encipher_for_engine(const std::string& text, int key_kind, int trailer_kind);
