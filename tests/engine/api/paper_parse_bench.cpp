// Benchmark of paper parsing with numbers read by the paper-text front end: a paper of
// 40 sentences, each with a number, a date, a time or an amount, parsed through pxeParsePaper in
// process (a copied engine home with paper dictionaries from festlex-cmu's cmudict, number
// forecasting on, the letter-to-sound library itself), once to warm up, then RUNS times; and the
// front end alone over the staged resource file on the same sentences (each one text, as the
// paper parser hands them over), per sentence and per 1,000 characters; beside it espeak-ng
// turning the same text into phonemes ("-q -x"). Medians; a Markdown table for
// docs/performance.md.
//   paper_parse_bench [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/api/testutil/pexapi_home.h"
#include "engine/text/txtfe/instance.h"

namespace paper_parse_bench {

using namespace pexapi_test;
using clock_type = std::chrono::steady_clock;

// Times the same fixed English text through three readers and prints the medians as table rows.
// The run first drives the front end in process, sentence by sentence, then espeak-ng through a
// shell on a temporary file, and last the whole engine from a private home whose dictionaries and
// settings are written before the library is loaded. The three timing loops share one clock and
// one median function. A front end or engine that fails ends the program with 1 before the table
// is printed, while a failing espeak-ng only ends its own loop.
const char* const kChapter[40] = {
    "On May 2nd, 2019 our class of 35 students went to the museum.",
    "The train leaves at 10:30 and comes back at 4:15 pm.",
    "A ticket costs $5.20, and a drink costs $1.50.",
    "There were 120 paintings and 16 statues in the first hall.",
    "The oldest one was painted in 1850 by a young artist.",
    "Our teacher told us to meet at gate 3 at 2:00 pm.",
    "Tom bought 2 postcards for $3 each.",
    "In 1998 the museum had only 40 rooms.",
    "Now it has 75 rooms on 4 floors.",
    "Every day about 2,500 people visit it.",
    "The shop opens at 9:00 and closes at 6:30 pm.",
    "We walked 3 km around the garden.",
    "The garden was planted on March 5, 2008.",
    "It has 12 fountains and 300 trees.",
    "The tallest tree is 25 m high.",
    "We had lunch at 12:45 in the cafe.",
    "A sandwich cost $4.80 and soup cost $2.50.",
    "After lunch we saw a film about the 1960s.",
    "The film lasted 45 minutes.",
    "Then we visited room 21 on the 2nd floor.",
    "It showed toys from the 1920s and 1930s.",
    "There was a train set from 1935 with 8 cars.",
    "Lucy took 36 photos of it.",
    "At 3:30 pm we had a short quiz.",
    "The quiz had 10 questions and I got 9 right.",
    "The winners got 3 prizes worth $15 in all.",
    "We left the museum at 4:00 pm.",
    "The bus took 50 minutes to bring us home.",
    "On the way we sang 5 songs.",
    "I got home at 5:10 and ate dinner at 6:00.",
    "My sister is 8 years old and my brother is 14.",
    "She asked me about the 120 paintings.",
    "I told her about the painting from 1850.",
    "She said she wants to go there on June 1st.",
    "The museum is open from 9:00 to 5:00 every day.",
    "Students pay only $2 on Mondays.",
    "Last year 1,200 students came on a Monday.",
    "My father says he went there in 1985.",
    "Back then a ticket cost only 50 cents.",
    "I want to visit it again in 2020."};

// Takes its own copy, so sorting leaves the caller's samples in run order. An odd count gives the
// middle value, an even one the mean of the two middle values: 1, 2, 4, 9 gives 3. No samples give
// 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double since(clock_type::time_point t0) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
}

// festlex-cmu's readings ("word" -> "ph ph ..."), the first of each word.
std::map<std::string, std::string> read_cmudict() {
  // Stays empty when the dictionary file cannot be opened, since the loop then reads no line;
  // dict_embed is then written with no entries.
  std::map<std::string, std::string> out;
  std::ifstream in("/usr/share/festival/dicts/cmu/cmudict-0.4.out");
  std::string line;
  while (std::getline(in, line)) {
    // Entries begin with a parenthesis and a quote, so lines of another shape are passed over. The
    // word starts at index 2, behind those two characters.
    if (line.size() < 4 || line[0] != '(' || line[1] != '"') continue;
    const std::size_t end = line.find('"', 2);
    const std::string word = line.substr(2, end - 2);
    if (out.count(word)) continue;
    std::string phones;
    // Phones stand in groups opened by two or more parentheses. For (((ax) 0) ((b aw t) 1)) the
    // first pass skips three parentheses and takes "ax", the next search starts at its closing one
    // and finds "b aw t", and the result is "ax b aw t". The number behind each group is never
    // copied.
    for (std::size_t p = line.find("((", end); p != std::string::npos; p = line.find("((", p)) {
      while (p < line.size() && line[p] == '(') ++p;
      const std::size_t close = line.find(')', p);
      if (close == std::string::npos) break;
      phones += (phones.empty() ? "" : " ") + line.substr(p, close - p);
      p = close;
    }
    out.emplace(word, phones);
  }
  return out;
}

// The paper dictionaries of the home: every word of the chapter and of the numbers' readings.
void add_dictionaries(engine_home& home) {
  const std::map<std::string, std::string> cmu = read_cmudict();
  std::set<std::string> words;
  auto add_words = [&](const std::string& text) {
    std::string w;
    // The added blank ends the last word, which would otherwise stay in w and be lost. Digits end
    // a word too, so "2nd" contributes "nd".
    for (char c : text + " ") {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\'') {
        // Setting bit 0x20 lowers a letter and leaves the apostrophe as it is, because 0x27
        // already has that bit. The keys must be lower case to match the lookup in cmu.
        w += static_cast<char>(c | 0x20);
      } else if (!w.empty()) {
        words.insert(w);
        w.clear();
      }
    }
  };
  for (const char* s : kChapter) add_words(s);
  add_words("zero one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen "
            "seventeen eighteen nineteen twenty thirty forty fifty sixty seventy eighty ninety hundred thousand "
            "million and point o'clock clock p a m first second third fourth fifth sixth seventh eighth ninth tenth "
            "twelfth twentieth thirtieth the of dollar dollars cent cents kilometers kilometer meter meters to "
            "twenties thirties sixties nineteen hundreds o from january february march april may june july august "
            "september october november december");
  std::string lines;
  int n = 0;
  for (const std::string& w : words) {
    auto it = cmu.find(w);
    // Words without a reading are left out, and n counts only the lines written, so data_size
    // agrees with the body.
    if (it == cmu.end()) continue;
    lines += w + "|" + it->second + "\n";
    ++n;
  }
  const fs::path en = home.root / "data" / "en";
  auto dict = [&](const char* name, const std::string& body, int count) {
    // The stream is a temporary, so the file is flushed and closed when this statement ends.
    std::ofstream(en / (std::string(name) + ".txt"))
        << "[head]\nname = " << name << "\nres_type = 4\ndata_size = " << count << "\n[data]\n" << body;
  };
  dict("dict_embed", lines, n);
  dict("dict_customer", "", 0);
  dict("dict_word_replace", "", 0);
  dict("word_replace", "", 0);
  const fs::path unit = home.root / "cfg" / "pexares.cfu";
  std::string text = testutil::ReadText(unit);
  for (const char* name : {"dict_embed", "dict_customer", "dict_word_replace", "word_replace"})
    text += std::string("\n[resource\\en\\") + name + "]\nfile = " + name + ".txt\nname = " + name + "\nmode = 5\n";
  testutil::WriteText(unit.string(), text);
  const fs::path isu = home.root / "cfg" / "isu.cfu";
  std::string settings = testutil::ReadText(isu);
  const std::string off = "number_forecast = number_forecast_off";
  // The setting must be present in exactly this spelling: find would otherwise return npos and
  // replace would throw std::out_of_range.
  settings.replace(settings.find(off), off.size(), "number_forecast = number_forecast_on");
  testutil::WriteText(isu.string(), settings);
}

// The front end alone over the staged file: every sentence put in and read unit by unit.
struct front_end {
  std::vector<std::uint8_t> file;
  // 7,500 elements of 8 bytes make the 60,000 bytes passed to fe_create, and the element type
  // gives the block 8-byte alignment. It has to live as long as the instance that works in it.
  std::vector<std::uint64_t> work = std::vector<std::uint64_t>(60000 / 8);
  txtfe::fe_instance* instance = nullptr;
  static int read(void* user, void* destination, std::uint32_t offset, std::uint32_t length) {
    const auto* f = static_cast<const front_end*>(user);
    // The offset is tested first, so the subtraction cannot wrap. With a 100-byte file, offset 90
    // and length 20 exceed the 10 bytes left and answer 0 with nothing copied.
    if (offset > f->file.size() || length > f->file.size() - offset) return 0;
    std::copy(f->file.begin() + offset, f->file.begin() + offset + length, static_cast<std::uint8_t*>(destination));
    return 1;
  }
  front_end() {
    std::ifstream in(std::string(VEK_ENGINE_HOME) + "/data/tts/kvOdrin_TxtFE_EE.irf", std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    txtfe::fe_res_desc desc{};
    // The callback is static and reaches the file bytes through this pointer, so the object must
    // stay at its address while the instance may still read.
    desc.user = this;
    desc.read = read;
    txtfe::fe_create(&instance, work.data(), 60000, nullptr, &desc, 1);
  }
  int units(const std::string& text) {
    pexa::fe_text_desc d;
    d.text = text.data();
    // The length field has 16 bits, so a text must be shorter than 65,536 bytes; the sentences
    // here are far below that.
    d.length = static_cast<std::uint16_t>(text.size());
    // Set again before each text, so every sentence starts from the same codepage setting.
    txtfe::fe_set_codepage(2, instance, 0x2003);
    txtfe::fe_put_text(&d, instance);
    pexa::fe_unit unit{};
    // Units are drawn until the call answers something other than 0. The cap of 64 keeps the loop
    // finite if it never does.
    int n = 0;
    while (txtfe::fe_get_unit(instance, &unit) == 0 && n < 64) ++n;
    return n;
  }
};

int run(int argc, char** argv) {
  // An argument of 0, a negative one or one that is not a number becomes 1, so the loops collect
  // at least one sample.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::string chapter;
  std::size_t characters = 0;
  for (const char* s : kChapter) {
    chapter += std::string(chapter.empty() ? "" : " ") + s;
    // Counts the sentences without the blanks that join them, so chapter is 39 characters longer
    // than this sum.
    characters += std::string(s).size();
  }

  // The front end alone.
  front_end fe;
  if (fe.instance == nullptr) {
    std::fprintf(stderr, "paper_parse_bench: the staged front end does not set up\n");
    return 1;
  }
  std::vector<double> fe_ms;
  // Pass 0 runs but is not recorded: with 5 runs the loop makes 6 passes and keeps 5 times.
  for (int r = 0; r <= runs; ++r) {
    const auto t0 = clock_type::now();
    for (const char* s : kChapter) fe.units(s);
    if (r > 0) fe_ms.push_back(since(t0));
  }
  const double fe_chapter = median(fe_ms);

  // espeak-ng on the same text.
  const fs::path scratch = fs::temp_directory_path() / "paper_parse_bench_chapter.txt";
  std::ofstream(scratch) << chapter << "\n";
  std::vector<double> espeak_ms;
  const std::string command = "espeak-ng -q -x -f " + scratch.string() + " > /dev/null 2>&1";
  for (int r = 0; r <= runs; ++r) {
    const auto t0 = clock_type::now();
    // The time covers starting the shell and the process as well as the phoneme work. If the first
    // pass fails, no sample exists and the table shows 0.00 for this row.
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "paper_parse_bench: espeak-ng failed\n");
      break;
    }
    if (r > 0) espeak_ms.push_back(since(t0));
  }
  fs::remove(scratch);

  // The parse.
  engine_home home((lib_all & ~lib_spellsound) | lib_real_spellsound);
  home.set_log_level("low");
  add_dictionaries(home);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  if (pxe.pxeInitialize(nullptr) != 0) {
    std::fprintf(stderr, "paper_parse_bench: the engine did not start\n%s\n", home.all_logs().substr(0, 4000).c_str());
    return 1;
  }
  HPXEINST h = 0;
  const int created = pxe.pxeCreateInstance(&h, nullptr, nullptr);
  // The category is set only on a created instance; -1 marks that it was not tried. 13 is the
  // length of "read_sentence".
  const int category = created == 0 ? pxe.pxeSetParam(h, "category", "read_sentence", 13) : -1;
  if (created != 0 || category != 0) {
    std::fprintf(stderr, "paper_parse_bench: no instance (%d, %d)\n%s\n", created, category,
                 home.all_logs().substr(0, 4000).c_str());
    return 1;
  }
  std::vector<double> parse_ms;
  // 16 MiB for the binary paper and 64 KiB for the word list, allocated once outside the timed
  // part.
  std::vector<char> bin(16 << 20), words(1 << 16);
  for (int r = 0; r <= runs; ++r) {
    // Both sizes are passed by pointer and can come back changed, so each pass sets them to the
    // full capacity again.
    int bin_size = static_cast<int>(bin.size()), words_size = static_cast<int>(words.size());
    const auto t0 = clock_type::now();
    const int code = pxe.pxeParsePaper(h, chapter.data(), static_cast<int>(chapter.size()), bin.data(), &bin_size,
                                       words.data(), &words_size);
    // Read before the code is checked, so error handling is not part of the time.
    const double ms = since(t0);
    if (code != 0) {
      std::fprintf(stderr, "paper_parse_bench: parsing answered %d\n%s\n", code, home.all_logs().substr(0, 6000).c_str());
      return 1;
    }
    if (r > 0) parse_ms.push_back(ms);
  }
  // The instance goes first, while the engine that holds it is still up.
  pxe.pxeDestroyInstance(&h);
  pxe.pxeUninitialize();

  const double parse = median(parse_ms);
  std::printf("| measure | median (ms) |\n|---|---|\n");
  std::printf("| pxeParsePaper, 40-sentence paper (category read_sentence) (%zu characters) | %.2f |\n", characters, parse);
  std::printf("| front end alone, the 40 sentences | %.3f |\n", fe_chapter);
  std::printf("| front end per sentence | %.4f |\n", fe_chapter / 40);
  // Scales the time for the whole text: 2 ms over 1,600 characters would give 1.25 ms.
  std::printf("| front end per 1,000 characters | %.4f |\n", fe_chapter * 1000 / static_cast<double>(characters));
  // A ratio of two medians measured separately, not a time taken inside the parse.
  std::printf("| front end's share of the parse | %.2f %% |\n", 100 * fe_chapter / parse);
  std::printf("| espeak-ng -q -x, the same text (a process each run) | %.2f |\n", median(espeak_ms));
  return 0;
}

}  // namespace paper_parse_bench

int main(int argc, char** argv) { return paper_parse_bench::run(argc, argv); }
