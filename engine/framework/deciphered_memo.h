#pragma once
// The engine's decipher routine (decrypt_integrality::decryption) with a memory of the last texts
// it gave: the same enciphered bytes under the same key give the text deciphered before without
// deciphering them again. A student's answers to one item, and the host's tasks of one paper, send
// the same paper every time; deciphering a free answer's paper was about a twelfth of the answer.
//
// An entry is used only when the enciphered bytes are equal byte for byte, the key kind and the
// trailer kind are the same and the key prepared now (the installation's setting, read at every
// call) has the digest the entry was deciphered with: a changed setting or paper is deciphered
// again. Only successes are kept (the last two); the key itself is never kept, only its digest.
// Everything else (the codes, the zeroed buffer of a failure, the length, the terminator, the key
// slot) is what decryption gives. Callable from any thread.
#include <cstddef>
#include <string>

namespace decrypt_integrality {

class deciphered_memo {
 public:
  // The process's memory of deciphered papers.
  static deciphered_memo& papers();

  // decryption's contract, with the memory.
  int decipher(std::string* key_slot, const unsigned char* enc, int n, unsigned char* out, int* capacity, int key_kind,
               int trailer_kind);
  // Texts given from the memory so far, and every entry forgotten (tests).
  std::size_t hits() const;
  void forget();

  deciphered_memo();
  ~deciphered_memo();
  deciphered_memo(const deciphered_memo&) = delete;
  deciphered_memo& operator=(const deciphered_memo&) = delete;

 private:
  struct state;
  state* state_;
};

}  // namespace decrypt_integrality
