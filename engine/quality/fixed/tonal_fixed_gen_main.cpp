// Writes the stored tables of the fixed-point analysis (tonal_fixed_tables.h) as a C++ source from
// their rules, in double precision. Run by the build: tonal_fixed_tables_gen <output.cpp>.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/quality/fixed/tonal_fixed_rules.h"

namespace {

// Evaluates the table rules and prints the results as one C++ source, each table a flat brace
// list. main gathers a table's values in the row-major order of its declaration and write_array
// prints them under that declaration, so the loop nesting must match the array's dimensions. A
// value too large for the element type, or one value too many, keeps the written source from
// compiling, but missing values would silently become zeros. The text goes to a temporary file
// that takes the final name only at the end.
void write_array(FILE* f, const char* decl, const std::vector<long>& v) {
  std::fprintf(f, "%s = {", decl);
  for (size_t i = 0; i < v.size(); ++i) std::fprintf(f, "%s%ld", (i % 16 == 0) ? "\n  " : " ", v[i]), std::fputc(',', f);
  std::fprintf(f, "\n};\n\n");
}

std::vector<long> window_values(int n, int kind) {
  std::vector<long> v;
  for (int i = 0; i < n; ++i) v.push_back(tonal_rules::window_entry(n, kind, i));
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tonal_fixed_tables_gen <output.cpp>\n");
    return 2;
  }
  const std::string tmp = std::string(argv[1]) + ".tmp";
  // Writing under another name keeps a run that stops halfway from leaving a partial source under
  // the requested name.
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) {
    std::perror(tmp.c_str());
    return 1;
  }
  // The include is needed in the written source: the header's extern declarations give the const
  // arrays external linkage, which namespace-scope constants lack by default, and it defines the
  // counts used as dimensions below.
  std::fprintf(f, "// Written by tonal_fixed_tables_gen from the rules in tonal_fixed_rules.h.\n"
                  "#include \"engine/quality/fixed/tonal_fixed_tables.h\"\n\nnamespace tonal {\n\n");
  write_array(f, "const int16_t fixed_window160[160]", window_values(160, 0));
  write_array(f, "const int16_t fixed_window200[200]", window_values(200, 0));
  write_array(f, "const int16_t fixed_window320[320]", window_values(320, 0));
  write_array(f, "const int16_t fixed_window400[400]", window_values(400, 0));
  write_array(f, "const int16_t fixed_window200_alt[200]", window_values(200, 1));
  write_array(f, "const int16_t fixed_window400_alt[400]", window_values(400, 1));

  std::vector<long> ch, wt;
  // Bin k lands at position k - 1 of its row. Warp 12, band 2, bin 1 is value (12 x 4 + 2) x 255 =
  // 12750 of the flat list.
  for (int w = 0; w < tonal_rules::warp_count; ++w)
    for (int b = 0; b < tonal_rules::band_count; ++b)
      for (int k = 1; k <= tonal_rules::bank_bins; ++k) {
        const auto e = tonal_rules::bank_entry(w, b, k);
        ch.push_back(e.channel);
        wt.push_back(e.weight);
      }
  write_array(f, "const uint8_t fixed_bank_channel[fixed_warp_count][fixed_band_count][fixed_bank_bins]", ch);
  write_array(f, "const int16_t fixed_bank_weight[fixed_warp_count][fixed_band_count][fixed_bank_bins]", wt);

  std::vector<long> dct;
  for (int t = 0; t < 2; ++t)
    for (int i = 1; i <= 12; ++i)
      for (int j = 0; j < 24; ++j) dct.push_back(tonal_rules::dct_entry(t, i, j));
  write_array(f, "const int16_t fixed_dct[2][12][24]", dct);

  std::vector<long> c, s, br, lg, sq, rc;
  for (int k = 0; k < 512; ++k) {
    c.push_back(tonal_rules::twiddle_cos(k));
    s.push_back(tonal_rules::twiddle_nsin(k));
    br.push_back(tonal_rules::bitrev(k, 9));
  }
  for (int k = 0; k < 1024; ++k) lg.push_back(tonal_rules::log_entry(k));
  for (int k = 0; k < 256; ++k) {
    sq.push_back(tonal_rules::sqrt_entry(k));
    // Entry 0 is the largest, 65536 / 1.00195 = 65408, so this table needs unsigned 16-bit
    // elements.
    rc.push_back(tonal_rules::recip_entry(k));
  }
  write_array(f, "const int16_t fixed_twiddle_cos[512]", c);
  write_array(f, "const int16_t fixed_twiddle_nsin[512]", s);
  write_array(f, "const uint16_t fixed_bitrev512[512]", br);
  write_array(f, "const int16_t fixed_log_table[1024]", lg);
  write_array(f, "const int16_t fixed_sqrt_table[256]", sq);
  write_array(f, "const uint16_t fixed_recip_seed[256]", rc);
  std::vector<long> loud, pcos, pw, cb, cf;
  for (int w = 0; w < tonal_rules::warp_count; ++w)
    for (int b = 0; b < tonal_rules::band_count; ++b)
      for (int c = 0; c < 24; ++c) loud.push_back(tonal_rules::plp_loudness_entry(w, b, c));
  for (int k = 0; k < 13; ++k)
    for (int j = 0; j < 26; ++j) pcos.push_back(tonal_rules::plp_cosine_entry(k, j));
  for (int t = 0; t < 2; ++t)
    for (int i = 0; i < 13; ++i) pw.push_back(tonal_rules::plp_weight_entry(t, i));
  // Runs to 256 inclusive, so entry k + 1 exists for k up to 255; the last is 32768 x cbrt(2) =
  // 41285, beyond signed 16 bits.
  for (int k = 0; k <= 256; ++k) cb.push_back(tonal_rules::cbrt_entry(k));
  for (int k = 0; k < 3; ++k) cf.push_back(tonal_rules::cbrt_factor(k));
  write_array(f, "const int32_t fixed_plp_loudness[fixed_warp_count][fixed_band_count][24]", loud);
  write_array(f, "const int16_t fixed_plp_cosine[13][26]", pcos);
  write_array(f, "const int32_t fixed_plp_weight[2][13]", pw);
  write_array(f, "const uint16_t fixed_cbrt_table[257]", cb);
  write_array(f, "const uint16_t fixed_cbrt_factor[3]", cf);
  // cand gets its full size in advance because pitch_candidates stores through a plain pointer;
  // its runs give 65 + 34 + 22 + 17 + 13 + 11 + 1 = 163 values.
  std::vector<long> pw400, pw800, cand(163), harm, edges, prec;
  for (int i = 0; i < 400; ++i) pw400.push_back(tonal_rules::pitch_window_entry(400, i));
  for (int i = 0; i < 800; ++i) pw800.push_back(tonal_rules::pitch_window_entry(800, i));
  tonal_rules::pitch_candidates(cand.data());
  for (int h = 1; h <= 12; ++h) harm.push_back(tonal_rules::pitch_harmonic_entry(h));
  for (int j = 0; j <= 30; ++j) edges.push_back(tonal_rules::pitch_edge_entry(j));
  for (int k = 0; k < 512; ++k) prec.push_back(tonal_rules::pitch_recip_entry(k));
  write_array(f, "const int16_t fixed_pitch_window400[400]", pw400);
  write_array(f, "const int16_t fixed_pitch_window800[800]", pw800);
  write_array(f, "const int16_t fixed_pitch_candidates[163]", cand);
  write_array(f, "const int16_t fixed_pitch_harmonics[12]", harm);
  write_array(f, "const int16_t fixed_pitch_edges[31]", edges);
  write_array(f, "const int32_t fixed_pitch_recip[512]", prec);
  std::fprintf(f, "}  // namespace tonal\n");
  // fclose flushes the last buffered text, so a write error may surface only here; the rename is
  // then skipped and the destination keeps what it had.
  if (std::fclose(f) != 0 || std::rename(tmp.c_str(), argv[1]) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
