/*
 * Turns a network blob into padded, zero-filled matrices ready for the matrix products, and also
 * normalises input windows and counts biases. Control runs from the head reader to the build,
 * which checks the type, shape, exponents and body length before it allocates anything. Only then
 * does a cursor move through the body, in the order weights, biases, means, scales. The result is
 * assembled in a local record and handed to the caller as the last step, so a refused blob leaves
 * the caller's record alone.
 */
#include "engine/nn/ffnet/ffnet.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ffnet {

namespace {

// Copies the bytes because a value in the blob may lie at an unaligned address. They are taken in
// the machine's own order, so this relies on a little-endian processor.
template <class T>
T read_le(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

// For v of zero or more: 13 with step 8 gives 20 / 8 * 8 = 16, and 16 stays 16.
int round_up(int v, int step) { return (v + step - 1) / step * step; }

// A zero-filled, 16-byte aligned array of count elements of size bytes; null when it cannot be had.
void* zeroed(std::size_t count, std::size_t size) {
  std::size_t bytes = count * size;
  // The division finds a product that wrapped around.
  if (count != 0 && bytes / count != size) return nullptr;
  // aligned_alloc wants a size that is a multiple of the alignment. An empty array still gets 16
  // bytes, so null can only mean failure.
  bytes = (bytes + 15) / 16 * 16;
  if (bytes == 0) bytes = 16;
  void* p = std::aligned_alloc(16, bytes);
  if (p) std::memset(p, 0, bytes);
  return p;
}

int malformed() {
  std::printf("the network blob is malformed\n");
  return -1;
}

// Largest layer size accepted: a row count the work buffers can hold in int arithmetic.
constexpr int k_max_size = 1 << 20;

bool is_hidden(const dnn_net& net, int j) { return j < net.layers - 1; }

// Whether the exponents of an integer network suit the fixed-point steps: the sigmoid needs
// 8 <= B <= 26 on hidden layers; B - C must lie in 0 .. 31 where C is A + 11 (the 8-bit hidden
// layers' C depends on the module's activation bits and is checked when a module is made).
bool exponents_usable(const dnn_net& net) {
  for (int j = 0; j < net.layers; ++j) {
    const int b = net.bq[j];
    // dnn_sigmoid_index shifts right by B - 8 and adds 1 << (B + 4), so a smaller B would make the
    // first shift negative and a larger one would push the added bit into the sign.
    if (is_hidden(net, j) && (b < 8 || b > 26)) return false;
    const bool eight_bit_layer = net.kind() == dnn_kind::int8_hidden && j >= 1 && j <= net.layers - 2;
    if (eight_bit_layer) continue;
    // A product of weights with A fractional bits and activations with 11 has A + 11. With A = 10
    // and B = 24 the sum must move left by 24 - 21 = 3 before the bias is added.
    const int c = net.wq[j] + k_act16_bits;
    if (b - c < 0 || b - c > 31) return false;
  }
  return true;
}

// Reads rows x cols values of element type In from the cursor into a matrix of stride columns.
template <class In, class Out>
void read_matrix(dnn_cursor* cur, int rows, int cols, int stride, Out* m, bool clip8) {
  for (int r = 0; r < rows; ++r)
    for (int k = 0; k < cols; ++k) {
      In v = read_le<In>(cur->pos);
      cur->pos += sizeof(In);
      if constexpr (std::is_same_v<In, std::int16_t>) {
        // Clipping must come before the narrowing cast: 200 becomes 127, where the cast alone
        // would give -56.
        if (clip8) v = static_cast<In>(std::clamp<int>(v, -128, 127));
      }
      // Rows are stride apart, not cols, so the cells past cols keep the zeros they were allocated
      // with and add nothing to a product.
      m[static_cast<std::size_t>(r) * stride + k] = static_cast<Out>(v);
    }
}

template <class T>
void read_array(dnn_cursor* cur, int count, T* out) {
  // Does not check the length; the callers compare the cursor with the whole need first.
  std::memcpy(out, cur->pos, static_cast<std::size_t>(count) * sizeof(T));
  cur->pos += static_cast<std::size_t>(count) * sizeof(T);
}

// Bytes of the body a network of this shape reads.
std::size_t body_bytes(const dnn_net& net, int raw_input) {
  const bool flt = net.kind() == dnn_kind::float32;
  std::size_t weights = 0, biases = 0;
  for (int j = 0; j < net.layers; ++j) {
    // Counts unpadded sizes, since padding exists only in memory and not in the blob.
    const std::size_t in = j == 0 ? static_cast<std::size_t>(raw_input) : static_cast<std::size_t>(net.size[j - 1]);
    weights += static_cast<std::size_t>(net.size[j]) * in;
    biases += static_cast<std::size_t>(net.size[j]);
  }
  // Integer weights take two bytes in the blob even for layers held as 8-bit in memory.
  const std::size_t elem_w = flt ? 4 : 2;
  return weights * elem_w + biases * 4 + static_cast<std::size_t>(net.mean_count + net.scale_count) * 4;
}

}  // namespace

dnn_kind kind_of(std::uint32_t restype) {
  switch (restype) {
    case 0:
    case 4:
      return dnn_kind::int16;
    case 1:
    case 5:
      return dnn_kind::int8_hidden;
    case 6:
      return dnn_kind::float32;
    // Types 2 and 3 end here too, and dnn_net_build then refuses them.
    default:
      return dnn_kind::unknown;
  }
}

int dnn_head_read(const void* blob, std::size_t size, dnn_head* head) {
  if (!blob || !head || size < k_head_bytes) return -1;
  const auto* p = static_cast<const unsigned char*>(blob);
  // The signed fields keep their sign when widened, so a negative count reaches the range checks
  // of the build instead of turning into a large size.
  head->layers = read_le<std::int16_t>(p + 0);
  head->feat_dim = read_le<std::int16_t>(p + 2);
  head->largest = read_le<std::int16_t>(p + 4);
  head->out_width = read_le<std::uint16_t>(p + 6);
  head->window = read_le<std::int16_t>(p + 8);
  for (int j = 0; j < k_max_layers; ++j) head->sizes[j] = read_le<std::int32_t>(p + 52 + 4 * j);
  head->mean_count = read_le<std::int16_t>(p + 92);
  head->scale_count = read_le<std::int16_t>(p + 94);
  for (int j = 0; j < k_max_layers; ++j) {
    head->wq[j] = static_cast<std::int8_t>(p[98 + j]);
    head->bq[j] = static_cast<std::int8_t>(p[108 + j]);
  }
  head->restype = read_le<std::uint32_t>(p + 120);
  return 0;
}

int dnn_weights_read_f32(dnn_net* net, dnn_cursor* cursor) {
  if (!net || !cursor || net->kind() != dnn_kind::float32) return -1;
  const int raw_input = net->feat_dim * net->window;
  std::size_t need = 0;
  // The + 1 is the bias of each row: 3 outputs from 8 inputs need 3 * (8 + 1) * 4 = 108 bytes. The
  // whole need is known before the cursor moves.
  for (int j = 0; j < net->layers; ++j)
    need += static_cast<std::size_t>(net->size[j]) *
            (static_cast<std::size_t>(j == 0 ? raw_input : net->size[j - 1]) + 1) * 4;
  if (cursor->left() < need) return -1;
  for (int j = 0; j < net->layers; ++j)
    read_matrix<float>(cursor, net->size[j], j == 0 ? raw_input : net->size[j - 1], net->cols[j],
                       static_cast<float*>(net->weights[j]), false);
  for (int j = 0; j < net->layers; ++j) read_array(cursor, net->size[j], static_cast<float*>(net->biases[j]));
  return 0;
}

int dnn_net_release(dnn_net* net) {
  if (!net) return 0;
  // Goes over all ten slots, not just the layers in use. Unused or failed slots are null, which
  // free accepts, so a half-finished build can be released, and a second release does nothing.
  for (int j = 0; j < k_max_layers; ++j) {
    std::free(net->weights[j]);
    std::free(net->biases[j]);
    net->weights[j] = nullptr;
    net->biases[j] = nullptr;
  }
  std::free(net->mean);
  std::free(net->scale);
  net->mean = nullptr;
  net->scale = nullptr;
  return 0;
}

int dnn_net_build(int largest, int out_width, dnn_net* net, dnn_cursor* cursor, const dnn_head& head, int feat_dim,
                  int input_width, int output_kind) {
  if (!net || !cursor) return -1;
  const dnn_kind kind = net->kind();
  if (kind == dnn_kind::unknown) {
    std::printf("dbn_restype do not support\n");
    return -1;
  }
  if (output_kind < 0 || output_kind > 2) {
    std::printf("unknown output layer type in constructor.");
    return -1;
  }
  const int layers = head.layers;
  // The 8-bit layers lie strictly between the first and the last, so that type needs three layers
  // to have one.
  const int min_layers = kind == dnn_kind::int8_hidden ? 3 : 2;
  if (layers < min_layers || layers > k_max_layers || feat_dim < 1 || head.window < 1 || head.mean_count < 0 ||
      head.scale_count < 0 || head.mean_count > feat_dim || head.scale_count > feat_dim)
    return malformed();
  const int raw_input = feat_dim * head.window;
  // The width may exceed the raw input; the surplus columns hold zero weights.
  if (input_width < raw_input || input_width % 8 != 0) return malformed();
  for (int j = 0; j < layers; ++j)
    if (head.sizes[j] < 1 || head.sizes[j] > k_max_size) return malformed();
  // A network without outputs delivers nothing for any window.
  if (out_width < 1 || out_width > k_max_size) return malformed();
  // A float network may have an output width other than its last layer's size, which is why
  // work_width takes in both.
  if (kind != dnn_kind::float32 && out_width != head.sizes[layers - 1]) {
    std::printf("output != lastlayer\n");
    return -1;
  }

  dnn_net n;
  n.dbn_restype = net->dbn_restype;
  n.plain_product = net->plain_product;
  n.output_kind = output_kind;
  n.layers = layers;
  n.feat_dim = feat_dim;
  n.largest = largest;
  n.out_width = out_width;
  n.window = head.window;
  n.input_width = input_width;
  n.mean_count = head.mean_count;
  n.scale_count = head.scale_count;
  // A hidden layer of 100 outputs is held as 104 rows in 16-bit, 112 in 8-bit and 100 in float
  // networks.
  const int pad = kind == dnn_kind::int16 ? 8 : kind == dnn_kind::int8_hidden ? 16 : 4;
  n.work_width = std::max(input_width, out_width);
  for (int j = 0; j < layers; ++j) {
    n.size[j] = head.sizes[j];
    n.padded[j] = j < layers - 1 ? round_up(head.sizes[j], pad) : head.sizes[j];
    // Must equal the padded size of the layer before, so that its activations can serve as input
    // without being rearranged.
    n.cols[j] = j == 0 ? input_width : n.padded[j - 1];
    n.wq[j] = head.wq[j];
    n.bq[j] = head.bq[j];
    n.work_width = std::max(n.work_width, n.padded[j]);
  }
  if (kind != dnn_kind::float32 && !exponents_usable(n)) return malformed();
  // This one check covers every read below; none of them tests the cursor for itself, apart from
  // the float reader.
  if (cursor->left() < body_bytes(n, raw_input)) return malformed();

  bool ok = true;
  // Stops at the first failed allocation. The later slots are still null, so the release below can
  // take the record as it is.
  for (int j = 0; j < layers && ok; ++j) {
    const std::size_t cells = static_cast<std::size_t>(n.padded[j]) * n.cols[j];
    const bool eight = kind == dnn_kind::int8_hidden && j >= 1 && j <= layers - 2;
    n.weights[j] = zeroed(cells, kind == dnn_kind::float32 ? 4 : eight ? 1 : 2);
    n.biases[j] = zeroed(static_cast<std::size_t>(n.padded[j]), 4);
    ok = n.weights[j] && n.biases[j];
  }
  n.mean = static_cast<float*>(zeroed(static_cast<std::size_t>(feat_dim), 4));
  n.scale = static_cast<float*>(zeroed(static_cast<std::size_t>(feat_dim), 4));
  if (!ok || !n.mean || !n.scale) {
    dnn_net_release(&n);
    std::printf("the network does not fit in memory\n");
    return -1;
  }

  if (kind == dnn_kind::float32) {
    // The result needs no check, as body_bytes has already counted the same weights and biases.
    dnn_weights_read_f32(&n, cursor);
  } else {
    // All the weight matrices come before the first bias array in the blob, hence two loops.
    for (int j = 0; j < layers; ++j) {
      const int in = j == 0 ? raw_input : n.size[j - 1];
      if (kind == dnn_kind::int8_hidden && j >= 1 && j <= layers - 2)
        read_matrix<std::int16_t>(cursor, n.size[j], in, n.cols[j], static_cast<std::int8_t*>(n.weights[j]), true);
      else
        read_matrix<std::int16_t>(cursor, n.size[j], in, n.cols[j], static_cast<std::int16_t*>(n.weights[j]), false);
    }
    for (int j = 0; j < layers; ++j) read_array(cursor, n.size[j], static_cast<std::int32_t*>(n.biases[j]));
  }
  read_array(cursor, n.mean_count, n.mean);
  read_array(cursor, n.scale_count, n.scale);
  *net = n;
  return 0;
}

int dnn_net_from_blob(const void* blob, std::size_t size, dnn_net* net, int output_kind) {
  dnn_head head;
  if (!net || dnn_head_read(blob, size, &head) != 0) return malformed();
  // Tested ahead of the build, which would answer the same blob with -1 instead of 10007.
  if (head.layers > k_max_layers) {
    std::printf("the layers is exceed\n");
    return 10007;
  }
  if (head.feat_dim < 1 || head.window < 1) return malformed();
  // Both factors come from int16 fields, so the product is at most 32767 * 32767 = 1073676289 and
  // fits an int.
  const int input_width = round_up(head.feat_dim * head.window, 8);
  dnn_net n;
  n.dbn_restype = head.restype;
  // The only setting taken over from the caller's record; the type comes from the blob.
  n.plain_product = net->plain_product;
  dnn_cursor cursor{static_cast<const unsigned char*>(blob) + k_head_bytes, static_cast<const unsigned char*>(blob) + size};
  const int rc = dnn_net_build(head.largest, head.out_width, &n, &cursor, head, head.feat_dim, input_width, output_kind);
  if (rc != 0) return rc;
  *net = n;
  return 0;
}

int dnn_input_normalise(int window, int feat_dim, const float* in, const float* mean, const float* scale, float* out) {
  for (int w = 0; w < window; ++w)
    for (int k = 0; k < feat_dim; ++k) {
      // The same mean and scale serve every frame of the window. Each output depends only on the
      // input at its own position, so in and out may be the same array.
      const std::size_t at = static_cast<std::size_t>(w) * feat_dim + k;
      const float d = in[at] - mean[k];
      out[at] = d * scale[k];
    }
  return 0;
}

int dnn_bias_count(const dnn_net& net) {
  int count = 0;
  // Adds the unpadded sizes, which can be less than the lengths the bias arrays are allocated
  // with.
  for (int j = 0; j < net.layers; ++j) count += net.size[j];
  return count;
}

}  // namespace ffnet
