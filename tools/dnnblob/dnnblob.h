#pragma once
// Fixture builder of the feed-forward network blobs the neural library reads (types 0 16-bit,
// 1 8-bit hidden layers, 6 float; the layout is engine/nn/ffnet/ffnet.h's) and of the weight
// resource around them: its text head, the two id files and the prior. No trained weights: the
// weights come from a seeded generator, so a seed always gives the same network.
//
// A network description holds real weights that the blob's number format represents exactly
// (integer types: multiples of 2^-A, biases of 2^-B), so a test can compute the same network in
// double precision from the description alone. Exponents are chosen so that no fixed-point sum of
// the generated network can overflow for normalised inputs within +-8.
#include <cstdint>
#include <string>
#include <vector>

namespace dnnblob {

struct net_options {
  std::uint32_t seed = 1;
  int type = 0;  // 0, 1 or 6 (4 and 5 are written as given)
  int feat_dim = 39;
  int window = 11;
  std::vector<int> sizes = {64, 64, 20};  // hidden layers, then the output layer
  int act_bits = 5;                       // the 8-bit activations the exponents are chosen for
  // Fractional bits added to B on every layer (B = C + extra): the bias step then shifts.
  int extra_bias_bits = 0;
  // Scale of the weights: rows of n inputs are uniform in +-gain / sqrt(n).
  double gain = 1.5;
};

struct net_desc {
  int type = 0;
  int feat_dim = 0;
  int window = 0;
  std::vector<int> sizes;
  std::vector<std::vector<double>> weights;  // per layer: sizes[j] rows of (F*W or sizes[j-1])
  std::vector<std::vector<double>> biases;   // per layer: sizes[j]
  std::vector<float> mean, scale;            // F each
  std::vector<int> wq, bq;                   // A, B (integer types)
  int largest = 0;                           // the head's largest width

  int inputs(int layer) const { return layer == 0 ? feat_dim * window : sizes[layer - 1]; }
};

net_desc make_net(const net_options& options);

// Chooses each layer's exponents A and B for the description's own weights and biases (as
// make_net does for its seeded ones: no fixed-point sum overflows for normalised inputs within
// +-8) and rounds the values to them; the head's largest width too. Trained networks go through
// this before blob().
void quantise(net_desc* net, const net_options& options);

// The netcalc blob of a description (1148-byte head, then the body).
std::string blob(const net_desc& net);

// Feature frames of F values around the description's means (count frames, row after row),
// seeded: what normalises to values of about unit size.
std::vector<float> frames(const net_desc& net, int count, std::uint32_t seed);

// The same network in double precision: the normalised window through sigmoid hidden layers and
// a linear output layer.
std::vector<double> reference_outputs(const net_desc& net, const float* window);

// The weight resource around a blob: the files a "dbn_res" text resource names. prior has one
// value per output (log prior probabilities, seeded). Paths in the text head are written as given.
struct resource_files {
  std::string text;   // the text resource: head with fea_dim, output_size, window_size,
                      // mutil_frame and the three file names
  std::string trvd;   // "s<i> <i>" per output
  std::string dbn;    // "s<i> <i> <prior>" per output
  std::vector<float> prior;
};
resource_files resource(const std::string& name, const net_desc& net, const std::string& data_file,
                        const std::string& trvd_file, const std::string& dbn_file, int mutil_frame = 1,
                        std::uint32_t prior_seed = 7);

// Writes blob, id files and text resource into folder as <name>.bin, <name>_trvd.txt,
// <name>_dbn.txt and <name>.txt, naming the files in the text head by folder_in_head + file
// (folder_in_head is the folder as the resource reads it: absolute, or below the engine home).
// False when a file cannot be written.
bool write_resource(const std::string& folder, const std::string& folder_in_head, const std::string& name,
                    const net_desc& net, int mutil_frame = 1, resource_files* written = nullptr);

}  // namespace dnnblob
