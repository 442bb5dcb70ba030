// The Chinese phrase buffer of the paper-text front end over the shipped Chinese sections (the
// lexicon, the part-of-speech transitions, the polyphone rules, the prosodic grammar) and over
// truncated copies of one of them. Byte 0: bits 0-1 the section cut (0 none; 1-3 the lexicon, the
// transitions, the polyphone rules, or with bit 6 the next one), bit 2 the Taiwan readings, bit 3 the surname
// flag, bit 4 reading mode 4, bit 5 prosody given by the user; byte 1: where the cut falls (in
// 256ths of the section). The rest becomes phrase text: pairs of bytes as GB2312 hanzi, a byte below
// 0x20 as a Chinese digit or unit, others as they are, appended in runs of one to eight
// characters of kind 1, 2 or 0. A damaged section may drop the status word, never read outside
// its section or pass the phrase's arrays; the work area is given back whole.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/text/txtfe/cn_lexicon.h"
#include "engine/text/txtfe/cn_phrase.h"
#include "engine/text/txtfe/cn_pos.h"
#include "engine/text/txtfe/heap.h"
#include "engine/text/txtfe/resource.h"

namespace {

struct cn_section {
  txtfe::fe_id id;
  std::vector<std::uint8_t> bytes;
};

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The shipped file's Chinese sections.
std::vector<cn_section> shipped() {
  std::ifstream in(TXTFE_RESOURCE, std::ios::binary);
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<cn_section> out;
  const txtfe::fe_id* ids[] = {&txtfe::fe_cn_lexicon_id, &txtfe::fe_cn_pos_id, &txtfe::fe_cn_poly_id,
                               &txtfe::fe_cn_grammar_id};
  for (const auto* id : ids) {
    for (std::uint32_t k = 0; file.size() >= 16 && k < u32(file, 12); ++k) {
      const std::size_t e = 16 + 24 * static_cast<std::size_t>(k);
      if (e + 24 > file.size() || std::memcmp(file.data() + e, id, 16) != 0) continue;
      const std::uint32_t offset = u32(file, e + 16), size = u32(file, e + 20);
      if (offset > file.size() || size > file.size() - offset) break;
      out.push_back({*id, std::vector<std::uint8_t>(file.begin() + offset, file.begin() + offset + size)});
      break;
    }
  }
  if (out.size() != 4) {
    std::fprintf(stderr, "txtfe_cn: %s lacks its Chinese sections\n", TXTFE_RESOURCE);
    __builtin_trap();
  }
  return out;
}

std::vector<std::uint8_t> resource_of(const std::vector<cn_section>& sections) {
  std::vector<std::uint8_t> b(16 + 24 * sections.size(), 0);
  std::memcpy(b.data(), "IsResV6", 7);
  const auto n = static_cast<std::uint32_t>(sections.size());
  std::memcpy(b.data() + 12, &n, 4);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    std::uint8_t* e = b.data() + 16 + 24 * i;
    std::memcpy(e, &sections[i].id, 16);
    const auto offset = static_cast<std::uint32_t>(b.size()), size = static_cast<std::uint32_t>(sections[i].bytes.size());
    std::memcpy(e + 16, &offset, 4);
    std::memcpy(e + 20, &size, 4);
    b.insert(b.end(), sections[i].bytes.begin(), sections[i].bytes.end());
  }
  const auto total = static_cast<std::uint32_t>(b.size());
  std::memcpy(b.data() + 8, &total, 4);
  return b;
}

const std::vector<std::uint8_t>* current = nullptr;
int read(void*, void* destination, std::uint32_t offset, std::uint32_t length) {
  if (offset > current->size() || length > current->size() - offset) return 0;
  std::memcpy(destination, current->data() + offset, length);
  return 1;
}

const char number_chars[][3] = {"\xc1\xe3", "\xd2\xbb", "\xb6\xfe", "\xc8\xfd", "\xcb\xc4", "\xce\xe5", "\xc1\xf9",
                                "\xc6\xdf", "\xb0\xcb", "\xbe\xc5", "\xc1\xbd", "\xca\xae", "\xb0\xd9", "\xc7\xa7",
                                "\xd2\xda", "\xcd\xf2", "\xb5\xe3"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace txtfe;
  if (size < 2 || size > 2048) return 0;
  static const std::vector<cn_section> sections = shipped();
  static const std::vector<std::uint8_t> whole = resource_of(sections);
  const std::uint8_t flags = data[0];
  std::vector<std::uint8_t> cut;
  current = &whole;
  if ((flags & 3) != 0) {
    std::vector<cn_section> copy = sections;
    auto& s = copy[static_cast<std::size_t>((flags & 3) - 1 + ((flags & 0x40) != 0 ? 1 : 0))].bytes;
    s.resize(s.size() * data[1] / 256);
    cut = resource_of(copy);
    current = &cut;
  }
  static std::vector<std::uint64_t> work(60000 / 8);
  fe_context* context = nullptr;
  if (!fe_heap_init(work.data(), work.size() * 8, &context)) __builtin_trap();
  const std::size_t free_before = fe_heap_free_bytes(context->heap);
  fe_res_desc desc{};
  desc.read = read;
  fe_resource resource{};
  fe_open_resource(&resource, &desc);
  fe_stream_set* streams = fe_stream_set_open(1, context, &resource);
  if (streams == nullptr) __builtin_trap();
  {
    fe_cn_res res{};
    fe_cn_res_load(context, &res, streams, 0);
    res.taiwan = (flags & 4) != 0;
    if ((flags & 16) != 0) res.mode = 4;
    context->prosody = (flags & 32) != 0;
    static fe_cn_phrase phrase;
    fe_cn_phrase_reset(&phrase);
    std::string text;
    for (std::size_t i = 2; i < size; ++i) {
      const std::uint8_t b = data[i];
      if (b < 0x20) {
        text += number_chars[b % 17];
      } else if (b >= 0x80 && i + 1 < size) {
        text += static_cast<char>(0xb0 + b % 72);
        text += static_cast<char>(0xa1 + data[++i] % 94);
      } else {
        text += static_cast<char>(b);
      }
    }
    for (std::size_t at = 0; at < text.size() && context->status != 0;) {
      const std::size_t n = std::min<std::size_t>(text.size() - at, 2 + (at % 15));
      const int kind = static_cast<int>(at % 3) == 2 ? 0 : 1 + static_cast<int>(at % 2);
      const int taken = fe_cn_append(static_cast<int>(n), &phrase, context, &res, kind,
                                     reinterpret_cast<const std::uint8_t*>(text.data() + at));
      if (taken == 0) {
        fe_cn_finish(context, &res, &phrase, (flags & 8) != 0);
        fe_cn_phrase_reset(&phrase);
        if (phrase.t.length != 0) __builtin_trap();
        continue;
      }
      at += static_cast<std::size_t>(taken);
    }
    fe_cn_finish(context, &res, &phrase, (flags & 8) != 0);
    if (phrase.a.count > fe_cn_max_syllables || phrase.t.length > fe_cn_max_text) __builtin_trap();
    for (int s = 0; s < phrase.a.count; ++s)
      if (phrase.a.syll[s].text_offset >= phrase.t.length) __builtin_trap();
    context->status = 1;
    fe_cn_res_free(context, &res);
  }
  fe_stream_set_release(streams, context);
  if (fe_heap_free_bytes(context->heap) != free_before) __builtin_trap();
  return 0;
}
