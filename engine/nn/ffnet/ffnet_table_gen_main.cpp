// Writes the activation tables (ffnet_kernels.h) as a C++ source from their rules, for
// i = 0 .. 8191 and z = i/256 - 16: the logistic table, e = exp(-z) in double precision rounded to
// single, s = 1 / (1 + e) in double precision rounded to single, entry = trunc(s * 2^30); the tanh
// table, entry = trunc(2^30 * tanh(z)). Run by the build: ffnet_table_gen <output.cpp>.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ffnet_table_gen <output.cpp>\n");
    return 2;
  }
  const std::string tmp = std::string(argv[1]) + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) {
    std::perror(tmp.c_str());
    return 1;
  }
  std::fprintf(f, "// Written by ffnet_table_gen from its rule.\n"
                  "#include \"engine/nn/ffnet/ffnet_kernels.h\"\n\nnamespace ffnet {\n\n"
                  "const std::int32_t dnn_sigmoid_table[k_sigmoid_entries] = {");
  for (int i = 0; i < 8192; ++i) {
    const float e = static_cast<float>(std::exp(-(i / 256.0 - 16.0)));
    const float s = static_cast<float>(1.0 / (1.0 + static_cast<double>(e)));
    const auto entry = static_cast<std::int32_t>(static_cast<double>(s) * 1073741824.0);
    std::fprintf(f, "%s%ld,", i % 8 == 0 ? "\n  " : " ", static_cast<long>(entry));
  }
  std::fprintf(f, "\n};\n\nconst std::int32_t dnn_tanh_table[k_sigmoid_entries] = {");
  for (int i = 0; i < 8192; ++i) {
    const auto entry = static_cast<std::int32_t>(std::tanh(i / 256.0 - 16.0) * 1073741824.0);
    std::fprintf(f, "%s%ld,", i % 8 == 0 ? "\n  " : " ", static_cast<long>(entry));
  }
  std::fprintf(f, "\n};\n\n}  // namespace ffnet\n");
  if (std::fclose(f) != 0 || std::rename(tmp.c_str(), argv[1]) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
