// Writes the tanh table of the fixed-point steps (fixpoint.h) as a C++ source from its rule:
// for i = 0 .. 8191, z = i/256 - 16, entry = trunc(2^30 * tanh(z)). Run by the build:
// seqnet_tanh_table_gen <output.cpp>.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: seqnet_tanh_table_gen <output.cpp>\n");
    return 2;
  }
  const std::string tmp = std::string(argv[1]) + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) {
    std::perror(tmp.c_str());
    return 1;
  }
  std::fprintf(f, "// Written by seqnet_tanh_table_gen from its rule.\n"
                  "#include \"engine/nn/seqnet/rnn/fixpoint.h\"\n\nnamespace seqnet::fixp {\n\n"
                  "const std::int32_t tanh_q30_table[k_table_entries] = {");
  for (int i = 0; i < 8192; ++i) {
    const double z = i / 256.0 - 16.0;
    const auto entry = static_cast<std::int32_t>(std::tanh(z) * 1073741824.0);
    std::fprintf(f, "%s%ld,", i % 8 == 0 ? "\n  " : " ", static_cast<long>(entry));
  }
  std::fprintf(f, "\n};\n\n}  // namespace seqnet::fixp\n");
  if (std::fclose(f) != 0 || std::rename(tmp.c_str(), argv[1]) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
