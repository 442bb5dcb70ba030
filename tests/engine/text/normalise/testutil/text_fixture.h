#pragma once
// A text source over a string and a text input over it (tableless character mapper, the seven
// decoders), for tests of the text input, the token window and the rule interpreter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/text/normalise/char_tables.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/pool.h"
#include "engine/text/normalise/text_input.h"
#include "engine/text/normalise/window.h"
#include "tests/engine/text/normalise/testutil/fe_fixtures.h"
#include "tools/feres/rules.h"

namespace fe_test {

// A text source over a string, as the instance's one works.
struct string_source {
  const fe_op* ops;
  std::uint32_t position;
  std::string text;

  static fe_word get(tfe_env*, void* s, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
    return static_cast<string_source*>(s)->position;
  }
  static fe_word set(tfe_env*, void* s, fe_word a, fe_word, fe_word, fe_word, fe_word, fe_word) {
    static_cast<string_source*>(s)->position = static_cast<std::uint32_t>(a);
    return 0;
  }
  static fe_word remaining(tfe_env*, void* s, fe_word a, fe_word, fe_word, fe_word, fe_word, fe_word) {
    auto* src = static_cast<string_source*>(s);
    std::uint32_t at = std::min<std::uint32_t>(src->position, static_cast<std::uint32_t>(src->text.size()));
    *reinterpret_cast<const char**>(a) = src->text.data() + at;
    return static_cast<fe_word>(src->text.size() - at);
  }
  static fe_word advance(tfe_env*, void* s, fe_word a, fe_word, fe_word, fe_word, fe_word, fe_word) {
    static_cast<string_source*>(s)->position += static_cast<std::uint32_t>(a);
    return 0;
  }
  static inline const fe_op table[5] = {nullptr, &get, &set, &remaining, &advance};
  string_source() : ops(table), position(0) {}
};

// A UTF-8 text in code page 936 (GBK).
inline std::string gbk(const std::string& utf8) {
  bool ok = false;
  return feres::to_gbk(utf8, ok);
}

// The decoders and the text input over a string source, made in env's pool.
struct text_reader {
  string_source source;
  fe_object* tables = nullptr;
  fe_codepage_entry pages[fe_codepage_count]{};
  fe_object* input = nullptr;

  bool make(tfe_env* env, section_set* sections = nullptr) {
    tables = char_tables_create(env, sections, nullptr);
    for (int i = 0; i < fe_codepage_count; ++i)
      pages[i] = {fe_codepages[i], decoder_create(env, fe_codepages[i], tables, sections)};
    input = text_input_create(env, sections, reinterpret_cast<fe_object*>(&source), pages, fe_codepage_count);
    return input != nullptr;
  }
};

// A token window over a text reader in a pool of its own.
struct window_base : ::testing::Test {
  work_area work{1 << 16};
  tfe_env* env = nullptr;
  text_reader reader;
  token_window w{};

  void SetUp() override {
    ASSERT_TRUE(pool_init(&env, work.data(), work.size));
    ASSERT_TRUE(reader.make(env));
    w.input = reader.input;
  }
  // Reads a text (code page 936) into a fresh window.
  void start(const std::string& text, bool pinyin = false, bool begin = true) {
    reader.source.text = text;
    fe_call(env, reader.input, input_reset);
    w.pinyin_input = pinyin ? 1 : 0;
    window_reset(&w);
    std::memset(w.flags, 0, sizeof(w.flags));
    if (begin) window_mark_begin(&w);
    window_fill(env, &w);
  }
};

}  // namespace fe_test
