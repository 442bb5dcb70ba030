// Mixed Chinese text through the paper-text front end and, in the same run, through the
// text-processing front end: 1,000 characters of Chinese sentences with numbers, a telephone
// number, amounts and English words, sentence by sentence in both (a window fill of more than 64
// hanzi ends a paper-text run with the heavy flag, and the other's result buffers hold a
// sentence). The paper-text front end reads each with fe_put_text and fe_get_unit (language
// Chinese, the holder's 60000-byte work area); the other analyses each with fe_analyse_text.
// Prints the median of 5 runs of each after one warm-up run. Run it from a Release build:
//   txtfe_bench <kvOdrin_TxtFE_EE.irf> <kvOdrin_CE+PE_Front.16K.irf>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/text/normalise/fe_entry.h"
#include "engine/text/txtfe/instance.h"
#include "platform/win/codepage.h"

namespace {

struct file_reader {
  std::vector<std::uint8_t> bytes;
  static int read(void* user, void* destination, std::uint32_t offset, std::uint32_t length) {
    const auto* f = static_cast<const file_reader*>(user);
    if (offset > f->bytes.size() || length > f->bytes.size() - offset) return 0;
    std::copy_n(f->bytes.begin() + offset, length, static_cast<std::uint8_t*>(destination));
    return 1;
  }
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <typename F>
std::vector<double> timed(F&& f, int runs) {
  std::vector<double> out;
  f();  // warm-up
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    out.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return out;
}

// Characters of a UTF-8 text (a byte that does not continue a sequence starts one).
int characters(const std::string& utf8) {
  int n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: txtfe_bench <kvOdrin_TxtFE_EE.irf> <kvOdrin_CE+PE_Front.16K.irf>\n");
    return 2;
  }
  const char* sentences[] = {
      "我有3个apple。", "银行行长说今天是2024年5月3日。", "他的电话是13812345678，请在下午3点半打给他。",
      "我们班有45个同学，其中20个喜欢NBA。", "这本书的价格是12.5元，比那本便宜3.5元。",
      "老师说English很重要，每天要读30分钟。", "公司去年的收入是100000000元，比前年多了两成。",
      "请把第2页到第15页的课文读三遍。", "小明的学号是10086，他的座位在第7排。",
      "我们明天早上8点在学校门口见面，不要迟到。"};
  std::vector<std::string> gbk_sentences;
  std::string utf8, gbk;
  while (characters(utf8) < 1000)
    for (const char* s : sentences) {
      if (characters(utf8) >= 1000) break;
      utf8 += s;
      gbk_sentences.push_back(win::Utf8ToGbk(s));
      gbk += gbk_sentences.back();
    }

  file_reader txtfe_file;
  std::ifstream in(argv[1], std::ios::binary);
  txtfe_file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::vector<std::uint64_t> work(60000 / 8);
  txtfe::fe_res_desc desc{};
  desc.user = &txtfe_file;
  desc.read = file_reader::read;
  txtfe::fe_instance* instance = nullptr;
  if (txtfe_file.bytes.empty() || txtfe::fe_create(&instance, work.data(), 60000, nullptr, &desc, 1) != txtfe::fe_ok) {
    std::fprintf(stderr, "%s does not set up\n", argv[1]);
    return 1;
  }
  auto unit = std::make_unique<pexa::fe_unit>();
  int units = 0, syllables = 0, flagged = 0;
  const auto paper_text = [&] {
    units = syllables = flagged = 0;
    txtfe::fe_set_codepage(1, instance, 0x2003);
    for (const std::string& s : gbk_sentences) {
      pexa::fe_text_desc text;
      text.codepage = 0;
      text.text = s.data();
      text.length = static_cast<std::uint16_t>(s.size());
      txtfe::fe_put_text(&text, instance);
      for (;;) {
        const std::uint16_t r = txtfe::fe_get_unit(instance, unit.get());
        if (r == txtfe::fe_no_more_units || (r & 0xFF) != 0) {
          flagged += r != txtfe::fe_no_more_units;
          break;
        }
        ++units;
        syllables += unit->syllable_count;
        flagged += r != 0;
      }
    }
  };
  const double paper_ms = median(timed(paper_text, 5));
  txtfe::fe_destroy(instance);

  if (fe_open(argv[2]) != 1) {
    std::fprintf(stderr, "%s does not open\n", argv[2]);
    return 1;
  }
  std::size_t xml = 0;
  int failed = 0;
  const auto analyse = [&] {
    xml = 0;
    failed = 0;
    for (const std::string& s : gbk_sentences) {
      const char* r = fe_analyse_text(s.c_str());
      if (r == nullptr) ++failed;
      else xml += std::string(r).size();
    }
  };
  const double analyse_ms = median(timed(analyse, 5));
  fe_close();

  std::printf("text: %d characters, %zu sentences, %zu GBK bytes\n", characters(utf8), gbk_sentences.size(),
              gbk.size());
  std::printf("fe_put_text/fe_get_unit: median %.2f ms (%d units, %d syllables, %d flagged)\n", paper_ms, units,
              syllables, flagged);
  std::printf("fe_analyse_text:         median %.2f ms (%zu XML bytes, %d sentences refused)\n", analyse_ms, xml,
              failed);
  return 0;
}
