/*
 * Fits, prints, reads back and measures two-class support-vector classifiers that separate
 * off-topic answers from on-topic ones. Control starts in fit_nonsense or fit_free_offtopic, which
 * pick the rows and feature columns and hand a dense matrix to fit_svc; that trains through libsvm
 * and turns the result into an svc_model, which svc_file prints and read_svc_file parses. The
 * order of the model's names fixes the order of the columns, so a caller of svc_model::value has
 * to build its vector in that order. A decision value at or below 0 counts as off-topic; a second
 * group of functions picks a different cut-off from values already computed. Feature tables are
 * exchanged as text keyed by the answer's index.
 */
#include "tools/scorefit/nonsense.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <libsvm/svm.h>

#include "tools/scorefit/fit.h"
#include "tools/scorefit/manifest.h"

namespace scorefit {

namespace {

// Float products summed in extended precision, as the engine's classifier does.
long double dot(const std::vector<float>& a, const std::vector<float>& b) {
  long double s = 0;
  // The cast is outside the product on purpose: the factors multiply as floats and only the sum is
  // widened. Casting a factor instead would change the last digits of the decision values.
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) s += static_cast<long double>(a[i] * b[i]);
  return s;
}

// The result has one entry per model name whatever the length of x. A missing tail stays 0, which
// is the same as a feature sitting at its mean. The subtraction and division run in double and
// only the quotient is narrowed: x 5, mean 3, scale 2 gives 1.0f.
std::vector<float> standardised(const svc_model& m, const std::vector<double>& x) {
  std::vector<float> z(m.names.size(), 0.0f);
  for (std::size_t i = 0; i < z.size() && i < x.size(); ++i)
    z[i] = m.scale[i] != 0.0 ? static_cast<float>((x[i] - m.mean[i]) / m.scale[i]) : 0.0f;
  return z;
}

}  // namespace

std::string exact(double v) {
  char buf[40];
  // Seventeen significant digits are enough for any finite double to read back unchanged, and the
  // longest such text, with sign, point and exponent, fits well within the buffer.
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

std::string named_values(const std::map<std::string, double>& values) {
  std::string text;
  // Fields are separated by a blank, so a name containing white space or "=" would not survive
  // read_named_values.
  for (const auto& [name, v] : values) text += name + "=" + exact(v) + " ";
  return text;
}

// Entries are added to *out without clearing it, a repeated name overwrites the earlier value, and
// empty text succeeds with nothing added.
bool read_named_values(const std::string& text, std::map<std::string, double>* out) {
  std::istringstream fields(text);
  std::string field;
  while (fields >> field) {
    const std::size_t eq = field.find('=');
    char* end = nullptr;
    const double v = eq == std::string::npos ? 0.0 : std::strtod(field.c_str() + eq + 1, &end);
    // The order of the tests matters: end is still null when there is no "=", so it is checked
    // before it is dereferenced. "a=" fails because strtod consumed nothing, "a=1x" because of the
    // leftover x, and "a=inf" because it is not finite.
    if (eq == 0 || eq == std::string::npos || !end || *end || end == field.c_str() + eq + 1 || !std::isfinite(v))
      return false;
    (*out)[field.substr(0, eq)] = v;
  }
  return true;
}

// An empty model has no coefficients and rho 0, so it returns 0 for every input, which the "at or
// below 0" tests count as flagged.
double svc_model::value(const std::vector<double>& x) const {
  const std::vector<float> z = standardised(*this, x);
  double decision = 0.0;
  for (std::size_t k = 0; k < coef.size(); ++k) {
    // Support vectors are narrowed to float just as z is. The RBF branch then gets the squared
    // distance from three dot products, |v|² + |z|² - 2 z·v: for z = (1, 0), v = (0, 1) and gamma
    // 0.5 that is 2, and the kernel value is exp(-1).
    std::vector<float> v(sv[k].begin(), sv[k].end());
    double kv = 0.0;
    if (kernel == k_kernel_rbf)
      kv = std::exp(-gamma * static_cast<double>(dot(v, v) + dot(z, z) - 2 * dot(z, v)));
    else
      kv = static_cast<double>(dot(z, v));
    decision += kv * coef[k];
  }
  return decision - rho;
}

// Works in a fixed order: scaling first, since the training rows are standardised with it, then
// training, then the shift of rho, which needs the finished model to evaluate the rows. Each used
// row of x must hold at least as many values as there are names.
svc_model fit_svc(const std::vector<std::string>& names, const std::vector<std::vector<double>>& x,
                  const std::vector<bool>& on_topic, int kernel, double c, double max_false_rejection) {
  svc_model m;
  m.kernel = kernel;
  const std::size_t d = names.size(), rows = std::min(x.size(), on_topic.size());
  const auto on = static_cast<std::size_t>(std::count(on_topic.begin(), on_topic.begin() + static_cast<long>(rows), true));
  // One class alone gives no boundary, and the class weight below would divide by zero when no
  // off-topic row exists. Names are not yet set here, so the caller sees dimension 0.
  if (d == 0 || on == 0 || on == rows) return m;
  m.names = names;
  m.mean.assign(d, 0.0);
  m.scale.assign(d, 0.0);
  m.gamma = kernel == k_kernel_rbf ? 1.0 / static_cast<double>(d) : 0.0;
  for (std::size_t i = 0; i < d; ++i) {
    // The scale is the population deviation, divided by the number of rows: values 1 and 3 give
    // mean 2 and scale 1. A constant column gets scale 0 and is standardised to 0.
    double sum = 0.0, sq = 0.0;
    for (std::size_t n = 0; n < rows; ++n) sum += x[n][i];
    const double mean = sum / static_cast<double>(rows);
    for (std::size_t n = 0; n < rows; ++n) sq += (x[n][i] - mean) * (x[n][i] - mean);
    m.mean[i] = mean;
    m.scale[i] = std::sqrt(sq / static_cast<double>(rows));
  }
  // Dense rows of float values (the engine's precision) so that every support vector lists every
  // dimension.
  std::vector<std::vector<svm_node>> nodes(rows, std::vector<svm_node>(d + 1));
  // libsvm works on these pointers, and the trained model's support vectors point into the same
  // nodes. So nodes must be neither resized nor released until the vectors have been copied out
  // below.
  std::vector<svm_node*> row_ptrs(rows);
  std::vector<double> labels(rows);
  for (std::size_t n = 0; n < rows; ++n) {
    const std::vector<float> z = standardised(m, x[n]);
    // libsvm counts features from 1, and a node with index -1 ends the row, hence the d + 1 nodes
    // per row.
    for (std::size_t i = 0; i < d; ++i) nodes[n][i] = {static_cast<int>(i) + 1, static_cast<double>(z[i])};
    nodes[n][d] = {-1, 0.0};
    row_ptrs[n] = nodes[n].data();
    labels[n] = on_topic[n] ? 1.0 : -1.0;
  }
  svm_problem problem{static_cast<int>(rows), labels.data(), row_ptrs.data()};
  // Value initialisation zeroes the fields not set below, among them the probability switch, so
  // libsvm does no extra probability fitting.
  svm_parameter p{};
  p.svm_type = C_SVC;
  p.kernel_type = kernel == k_kernel_rbf ? RBF : LINEAR;
  p.gamma = m.gamma;
  p.C = c;
  p.eps = 1e-3;
  p.cache_size = 64;
  p.shrinking = 1;
  int weight_label[] = {-1};
  // The off-topic class has its cost multiplied by on / off. With 300 on-topic and 100 off-topic
  // rows the factor is 3, so both classes carry a total weight of 300.
  double weight[] = {static_cast<double>(on) / static_cast<double>(rows - on)};
  p.nr_weight = 1;
  p.weight_label = weight_label;
  p.weight = weight;
  // Silences libsvm's training output. The setting is global to the process and is not restored
  // afterwards.
  svm_set_print_string_function([](const char*) {});
  // A null result means the parameters are acceptable. The message of a refusal is dropped, and
  // the caller gets an empty model, as it does when training returns nothing.
  if (svm_check_parameter(&problem, &p) != nullptr) return svc_model{};
  svm_model* model = svm_train(&problem, &p);
  if (!model) return svc_model{};
  // libsvm's decision is positive for its first label: turned so that it is for the on-topic one.
  const double sign = model->label[0] == 1 ? 1.0 : -1.0;
  // The decision is a sum minus rho, so rho and the coefficients must change sign together.
  // libsvm's first label is -1 when the first row is off-topic, and both are then negated.
  m.rho = sign * model->rho[0];
  for (int k = 0; k < model->l; ++k) {
    // With two classes libsvm keeps a single row of coefficients, hence index 0.
    m.coef.push_back(sign * model->sv_coef[0][k]);
    // Turns the sparse, 1-based node list back into a dense 0-based vector; a dimension the list
    // leaves out stays 0.
    std::vector<double> v(d, 0.0);
    for (const svm_node* node = model->SV[k]; node->index != -1; ++node)
      if (node->index >= 1 && static_cast<std::size_t>(node->index) <= d)
        v[static_cast<std::size_t>(node->index) - 1] = node->value;
    m.sv.push_back(std::move(v));
  }
  // Has to follow the copying above, because it releases the model and sets the pointer to null.
  svm_free_and_destroy_model(&model);
  // A linear model is one vector: the support vectors summed by their coefficients.
  if (kernel == k_kernel_linear && !m.coef.empty()) {
    // The linear kernel lets the sum move inside the product: coefficients 0.5 and -0.5 with
    // support vectors (2, 0) and (0, 2) become the single vector (1, -1) with the same decision
    // values.
    std::vector<double> w(d, 0.0);
    for (std::size_t k = 0; k < m.coef.size(); ++k)
      for (std::size_t i = 0; i < d; ++i) w[i] += m.coef[k] * m.sv[k][i];
    // svc_model::value narrows the weights to float anyway; rounding here makes the stored and
    // printed numbers the ones actually used.
    for (double& v : w) v = static_cast<float>(v);
    m.coef = {1.0};
    m.sv = {w};
  }
  // At most max_false_rejection of the on-topic rows at or below 0: rho moves down to midway
  // between the highest value allowed to be rejected and the next one (never up).
  std::vector<double> values;
  // The on-topic rows go through m.value, so the cut is chosen on values with the same rounding as
  // later use.
  for (std::size_t n = 0; n < rows; ++n)
    if (on_topic[n]) values.push_back(m.value(x[n]));
  std::sort(values.begin(), values.end());
  // Rounds down, so the share is not exceeded by a fraction: 0.05 of 50 rows allows 2. With a
  // share of 1 every row may be rejected and rho stays.
  const auto allowed = static_cast<std::size_t>(std::floor(max_false_rejection * static_cast<double>(values.size())));
  if (allowed < values.size()) {
    // Take sorted values -0.5, -0.3, -0.1 with two allowed: the cut is -0.2, and adding it to rho
    // turns them into -0.3, -0.1 and 0.1. With none allowed there is no lower neighbour, so the
    // cut goes below the smallest value by half its size plus 0.001: -0.4 gives -0.601.
    const double cut = allowed == 0 ? values[0] - 0.5 * std::fabs(values[0]) - 1e-3 : 0.5 * (values[allowed - 1] + values[allowed]);
    // Rho is left alone when the first value that must pass is already above 0. Since only a
    // negative cut is added, the step can raise decision values but not lower them.
    if (values[allowed] <= 0.0 && cut < 0.0) m.rho += cut;
  }
  return m;
}

// Kernel, gamma and threshold are written twice, in the head and in the data, because
// read_svc_file skips everything before "[data]". Change both places together.
std::string svc_file(const std::string& name, const std::string& description, const svc_model& m, svc_lists lists) {
  const std::string kernel = std::to_string(m.kernel);
  // parameter_list: kernel, degree, gamma, coef0 and two unused (the head's six; the data's five
  // after the kernel).
  std::string text = "Norvane Resource File\n[head]\nname = " + name + "\nres_type = 10\nversion = 1.0.0.0\ndescription = " +
                     description + "\nparameter_list = " + kernel + " 0 " + exact(m.gamma) + " 0 0 0\ndim_count = " +
                     std::to_string(m.names.size()) + "\ntrain_sample_amount = 0\nsupport_vector = " +
                     std::to_string(m.coef.size()) + "\nthreshold = " + exact(m.rho) + "\n\n[data]\n";
  text += "kernel_type = " + kernel + "\nparameter_list = 0 " + exact(m.gamma) + " 0 0 0\n";
  auto list = [&](const char* key, auto value) {
    text += std::string(key) + " =";
    // Items carry a 1-based index that read_svc_file checks. With no names the line ends right
    // after "=", which the reader does not take for a key, so the text of an empty model is
    // refused.
    for (std::size_t i = 0; i < m.names.size(); ++i) text += " " + std::to_string(i + 1) + ":" + value(i);
    text += "\n";
  };
  list("ftrname", [&](std::size_t i) { return m.names[i]; });
  const bool bounds = lists == svc_lists::min_max;
  // For mean 3 and scale 2 the two lists hold 3 and 2 in the standardise form, or 5 and 1 as
  // bounds. read_svc_file assumes the first form and does not detect the second.
  list("max", [&](std::size_t i) { return exact(bounds ? m.mean[i] + m.scale[i] : m.mean[i]); });
  list("min", [&](std::size_t i) { return exact(bounds ? m.mean[i] - m.scale[i] : m.scale[i]); });
  // The threshold must stay the last key before the support vectors: the reader takes every
  // non-empty line after it for a vector.
  text += "threshold = " + exact(m.rho) + "\n";
  for (std::size_t k = 0; k < m.coef.size(); ++k) {
    text += exact(m.coef[k]);
    for (std::size_t i = 0; i < m.sv[k].size(); ++i) text += " " + std::to_string(i + 1) + ":" + exact(m.sv[k][i]);
    text += "\n";
  }
  return text;
}

// Parses line by line in one pass and gives up at the first bad line, returning an empty model
// rather than a partly filled one. On success *error is left empty.
svc_model read_svc_file(const std::string& text, std::string* error) {
  svc_model m;
  error->clear();
  auto fail = [&](const std::string& why) {
    *error = why;
    return svc_model{};
  };
  // "i:value" items in order 1, 2, ... of one list.
  auto items = [](std::istringstream& in, std::vector<std::string>* out) {
    for (std::string item; in >> item;) {
      const std::size_t colon = item.find(':');
      // The index must be one more than the number of items read so far, so a gap, a repeat or a
      // swapped pair fails. Only the first colon separates; later ones stay in the item.
      if (colon == std::string::npos || item.substr(0, colon) != std::to_string(out->size() + 1)) return false;
      out->push_back(item.substr(colon + 1));
    }
    return true;
  };
  auto number = [](const std::string& v, double* x) {
    char* end = nullptr;
    *x = std::strtod(v.c_str(), &end);
    // The whole text must be a number: the empty string and trailing characters are refused.
    return !v.empty() && !*end;
  };
  std::istringstream lines(text);
  bool data = false, have_threshold = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == "[data]") {
      data = true;
      continue;
    }
    if (!data || line.empty()) continue;
    const std::size_t eq = line.find(" = ");
    // Once the threshold has been read, the key branch is closed, even for a line that contains "
    // = ".
    if (eq != std::string::npos && !have_threshold) {
      const std::string key = line.substr(0, eq);
      std::istringstream in(line.substr(eq + 3));
      std::vector<std::string> v;
      if (key == "kernel_type") {
        in >> m.kernel;
      } else if (key == "parameter_list") {
        double degree = 0;
        // The degree is read only to get past it to gamma; the values after gamma are ignored.
        if (!(in >> degree >> m.gamma)) return fail("parameter_list");
      } else if (key == "ftrname" || key == "max" || key == "min") {
        if (!items(in, &v)) return fail(key + ": not \"1:... 2:...\"");
        if (key == "ftrname") {
          // Feature names are not numbers, so they are stored as text and skip the conversion that
          // max and min go through.
          m.names = v;
          continue;
        }
        for (const std::string& x : v) {
          double d = 0;
          if (!number(x, &d)) return fail(key + ": " + x);
          (key == "max" ? m.mean : m.scale).push_back(d);
        }
      } else if (key == "threshold") {
        std::string v1;
        in >> v1;
        if (!number(v1, &m.rho)) return fail("threshold");
        have_threshold = true;
      }
      // An unknown key is passed over without an error.
      continue;
    }
    if (!have_threshold) return fail("a support vector before the threshold");
    std::istringstream in(line);
    double coef = 0;
    std::string first;
    in >> first;
    std::vector<std::string> v;
    // The length is compared with the names, so ftrname has to come before the first support
    // vector.
    if (!number(first, &coef) || !items(in, &v) || v.size() != m.names.size()) return fail("support vector: " + line);
    std::vector<double> sv;
    for (const std::string& x : v) {
      double d = 0;
      if (!number(x, &d)) return fail("support vector: " + x);
      sv.push_back(d);
    }
    m.coef.push_back(coef);
    m.sv.push_back(std::move(sv));
  }
  // Catches lists that are missing or differ in length, which svc_model::value relies on when it
  // indexes mean and scale by name. A file without support vectors is accepted.
  if (m.names.empty() || m.mean.size() != m.names.size() || m.scale.size() != m.names.size() || !have_threshold)
    return fail("no [data] section with ftrname, max, min and threshold");
  return m;
}

std::optional<bool> nonsense_label(const answer& a) {
  // Tested first, so an off-topic answer keeps its label even when its ssml is empty or its rate
  // is high.
  if (a.kind == "offtopic") return false;
  if (a.kind == "mute" || a.ssml.empty() || a.rate > 0.2) return std::nullopt;
  return true;
}

// The three models share the same rows, columns and labels and differ only in kernel and cost. An
// unlabelled answer is left out even when use[n] is set.
nonsense_models fit_nonsense(const std::vector<answer>& set, const std::vector<std::map<std::string, double>>& rej,
                             const std::vector<bool>& use) {
  nonsense_models out;
  std::vector<std::size_t> rows;
  std::vector<std::string> all;
  for (std::size_t n = 0; n < set.size() && n < rej.size() && n < use.size(); ++n) {
    if (!use[n] || !nonsense_label(set[n])) continue;
    rows.push_back(n);
    for (const auto& [name, v] : rej[n]) all.push_back(name);
  }
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  // A feature absent from a row reads as 0. rates_of does the same, so fitting and measuring see
  // the same vector.
  auto value = [&](std::size_t n, const std::string& name) {
    const auto it = rej[n].find(name);
    return it == rej[n].end() ? 0.0 : it->second;
  };
  // The names whose values stay finite and move over the rows (a likelihood without frames sits
  // at the lowest float; a constant carries nothing); at most 31 characters, as the model keeps.
  for (const std::string& name : all) {
    // A column moves as soon as one row differs from the first. The 1e6 bound also drops
    // infinities and NaN, as a comparison with NaN is false; one such row removes the feature for
    // all rows.
    bool finite = name.size() <= 31, moves = false;
    for (std::size_t n : rows) {
      finite = finite && std::fabs(value(n, name)) <= 1e6;
      moves = moves || value(n, name) != value(rows[0], name);
    }
    if (finite && moves) out.names.push_back(name);
  }
  std::vector<std::vector<double>> x;
  std::vector<bool> on_topic;
  for (std::size_t n : rows) {
    std::vector<double> r;
    for (const std::string& name : out.names) r.push_back(value(n, name));
    x.push_back(std::move(r));
    // The label can be dereferenced without a test because rows only holds answers that have one.
    on_topic.push_back(*nonsense_label(set[n]));
    (on_topic.back() ? out.on_rows : out.off_rows) += 1;
  }
  out.svm = fit_svc(out.names, x, on_topic, k_kernel_rbf, 1.0);
  out.svm_2 = fit_svc(out.names, x, on_topic, k_kernel_linear, 1.0);
  out.vsm_svm = fit_svc(out.names, x, on_topic, k_kernel_rbf, 10.0);
  out.svm_text = svc_file("rej_svm", "Off-topic check: RBF support-vector classifier fitted by the score fitter", out.svm);
  out.svm_2_text =
      svc_file("rej_svm_2", "Off-topic check, second model: linear support-vector classifier fitted by the score fitter", out.svm_2);
  out.vsm_svm_text = svc_file(
      "rej_vsm_svm", "Off-topic check, VSM strategy's model: RBF support-vector classifier (cost 10) fitted by the score fitter",
      out.vsm_svm);
  return out;
}

nonsense_rates rates_of(const svc_model& m, const std::vector<answer>& set,
                        const std::vector<std::map<std::string, double>>& rej, const std::vector<bool>& use) {
  nonsense_rates r;
  for (std::size_t n = 0; n < set.size() && n < rej.size() && n < use.size(); ++n) {
    const std::optional<bool> label = nonsense_label(set[n]);
    if (!use[n] || !label) continue;
    std::vector<double> x;
    // Builds the vector in the order of the model's names, not of the map, since svc_model::value
    // matches by position.
    for (const std::string& name : m.names) {
      const auto it = rej[n].find(name);
      x.push_back(it == rej[n].end() ? 0.0 : it->second);
    }
    const bool flagged = m.value(x) <= 0.0;
    if (*label) {
      ++r.on;
      r.on_flagged += flagged;
    } else {
      ++r.off;
      r.off_flagged += flagged;
    }
  }
  return r;
}

void split_found(const std::vector<answer>& set, const std::vector<bool>& found, std::vector<bool>* use_train,
                 std::vector<bool>* use_held) {
  std::vector<std::string> texts;
  // Adds one text per answer, repeats included, so that train[n] lines up with set[n]. The
  // sentence number is used directly as an index and must lie within k_set_texts.
  for (const answer& a : set) texts.push_back(k_set_texts[a.sentence]);
  const std::vector<bool> train = training_split(texts, k_set_seed);
  use_train->assign(set.size(), false);
  use_held->assign(set.size(), false);
  // An answer that was not found, or lies past the end of found, ends up on neither side.
  for (std::size_t n = 0; n < set.size() && n < found.size(); ++n) {
    (*use_train)[n] = found[n] && train[n];
    (*use_held)[n] = found[n] && !train[n];
  }
}

// A value equal to the threshold is flagged on both sides, which is why equal_error_threshold
// keeps its cuts strictly between values.
bool flags(threshold_side side, double threshold, double value) {
  return side == threshold_side::flag_at_or_below ? value <= threshold : value >= threshold;
}

threshold_point threshold_rates(double threshold, const std::vector<double>& to_flag, const std::vector<double>& to_pass,
                                threshold_side side) {
  threshold_point p;
  p.threshold = threshold;
  p.flagged = static_cast<int>(to_flag.size());
  p.passed = static_cast<int>(to_pass.size());
  for (double v : to_flag) p.flagged_found += flags(side, threshold, v);
  for (double v : to_pass) p.passed_flagged += flags(side, threshold, v);
  return p;
}

double balanced_share(const threshold_point& p) {
  if (p.flagged == 0 || p.passed == 0) return 0.0;
  // The mean of the share found and the share rightly passed: 8 of 10 found and 1 of 20 wrongly
  // flagged gives 0.5 * (0.8 + 0.95) = 0.875. Flagging everything gives only 0.5, however uneven
  // the classes are.
  return 0.5 * (static_cast<double>(p.flagged_found) / p.flagged + 1.0 - static_cast<double>(p.passed_flagged) / p.passed);
}

std::string float_text(double v) {
  const float f = static_cast<float>(v);
  char buf[40];
  // Tries growing precision until the text reads back as the same float: 0.1 stops at one digit,
  // 0.25 at two. Nine digits suffice for any finite float, so the last try is enough.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
    if (std::strtof(buf, nullptr) == f) break;
  }
  return buf;
}

std::optional<threshold_point> equal_error_threshold(const std::vector<double>& to_flag, const std::vector<double>& to_pass,
                                                     threshold_side side) {
  if (to_flag.empty() || to_pass.empty()) return std::nullopt;
  std::vector<double> all(to_flag);
  all.insert(all.end(), to_pass.begin(), to_pass.end());
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  // The candidates: midway between neighbours, and one beyond each end (flagging all or none).
  const double margin = std::max(1e-3, 0.5 * (all.back() - all.front()) / static_cast<double>(all.size()));
  std::vector<double> cuts{all.front() - margin};
  for (std::size_t i = 1; i < all.size(); ++i) cuts.push_back(0.5 * (all[i - 1] + all[i]));
  cuts.push_back(all.back() + margin);
  // The side of the passed class: above the cut when low values are flagged.
  const bool pass_high = side == threshold_side::flag_at_or_below;
  std::optional<threshold_point> best;
  double best_gap = 0.0;
  // Cut k lies between all[k - 1] and all[k]. To flag -2 and 0 and pass -1 and 3, flagging low
  // values, the cut -0.5 misses one of two and wrongly flags one of two, a gap of 0; its
  // neighbours -1.5 and 1.5 have a gap of 0.5, so -0.5 wins.
  for (std::size_t k = 0; k < cuts.size(); ++k) {
    // The 32-bit float of the cut, kept only when it still lies strictly between the same values.
    const double t = static_cast<double>(static_cast<float>(cuts[k]));
    // Rounding to float can land on or beyond a neighbouring value and change which values are
    // flagged. Such a cut is dropped, and if none remains the result is empty.
    if ((k > 0 && t <= all[k - 1]) || (k < all.size() && t >= all[k])) continue;
    const threshold_point p = threshold_rates(t, to_flag, to_pass, side);
    const double miss = 1.0 - static_cast<double>(p.flagged_found) / p.flagged;
    const double wrong = static_cast<double>(p.passed_flagged) / p.passed;
    const double gap = std::fabs(miss - wrong);
    const int errors = (p.flagged - p.flagged_found) + p.passed_flagged;
    const int best_errors = best ? (best->flagged - best->flagged_found) + best->passed_flagged : 0;
    // The shares come from divisions, so gaps within 1e-12 count as equal and the integer error
    // counts decide. At equal errors the lower cut wins when low values are flagged and the higher
    // one otherwise, which flags less.
    const bool better = !best || gap < best_gap - 1e-12 ||
                        (std::fabs(gap - best_gap) <= 1e-12 &&
                         (errors < best_errors || (errors == best_errors && (pass_high ? t < best->threshold : t > best->threshold))));
    if (better) {
      best = p;
      best_gap = gap;
    }
  }
  return best;
}

svm_threshold_fit fit_svm_threshold(const std::vector<answer>& set, const std::vector<std::map<std::string, double>>& values,
                                    const std::vector<bool>& use_train, const std::vector<bool>& use_held,
                                    double shipped_threshold) {
  // The values of the labelled answers with use[n] and a value: off-topic ones to flag, answers
  // to the paper to pass.
  auto split = [&](const std::vector<bool>& use, std::vector<double>* off, std::vector<double>* on) {
    for (std::size_t n = 0; n < set.size() && n < values.size() && n < use.size(); ++n) {
      const std::optional<bool> label = nonsense_label(set[n]);
      const auto it = values[n].find("svm_res_1");
      // An answer without the value is left out rather than counted as 0, because 0 would be a
      // real decision value.
      if (!use[n] || !label || it == values[n].end()) continue;
      (*label ? on : off)->push_back(it->second);
    }
  };
  std::vector<double> off, on, held_off, held_on;
  split(use_train, &off, &on);
  split(use_held, &held_off, &held_on);
  svm_threshold_fit f;
  // Only the training values choose the threshold; the held-out values are merely counted at it.
  // Without a training threshold, held keeps its zero counts, while held_at_shipped is filled
  // regardless.
  f.train = equal_error_threshold(off, on, threshold_side::flag_at_or_below);
  f.held_at_shipped = threshold_rates(shipped_threshold, held_off, held_on, threshold_side::flag_at_or_below);
  if (f.train) f.held = threshold_rates(f.train->threshold, held_off, held_on, threshold_side::flag_at_or_below);
  return f;
}

std::string rej_table_line(std::size_t index, const std::map<std::string, double>& rej) {
  std::string line = std::to_string(index) + "\t";
  for (const auto& [name, v] : rej) line += name + "=" + exact(v) + " ";
  return line + "\n";
}

// The result has count entries whatever the text holds; an answer without a usable line keeps an
// empty map, and found, which may be null, tells it from a line with no features.
std::vector<std::map<std::string, double>> read_rej_table(const std::string& text, std::size_t count,
                                                          std::vector<bool>* found) {
  std::vector<std::map<std::string, double>> out(count);
  if (found) found->assign(count, false);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = tab_fields(line);
    // This table's lines (index, features) or the score road's (index, totals, exception, score
    // features, rejection features, words, and "invalid" on some).
    if (f.size() != 2 && f.size() != 6 && !(f.size() == 7 && f[6] == "invalid")) continue;
    char* end = nullptr;
    const unsigned long i = std::strtoul(f[0].c_str(), &end, 10);
    // Rejects an index with stray characters, and the bound keeps out[i] within the table.
    if (f[0].empty() || *end != '\0' || i >= count) continue;
    std::map<std::string, double> m;
    // The features are the second field of the short form and the fifth of the long one.
    std::istringstream pairs(f.size() == 2 ? f[1] : f[4]);
    std::string p;
    bool ok = true;
    while (pairs >> p) {
      const std::size_t eq = p.find('=');
      char* vend = nullptr;
      const double v = eq == std::string::npos ? 0.0 : std::strtod(p.c_str() + eq + 1, &vend);
      // One malformed pair discards the whole line, so no answer gets half its features. Unlike
      // read_named_values, this does not test for finite values.
      if (eq == std::string::npos || eq == 0 || vend == p.c_str() + eq + 1 || *vend != '\0') {
        ok = false;
        break;
      }
      m[p.substr(0, eq)] = v;
    }
    if (!ok) continue;
    // A later line with the same index replaces the earlier one as a whole; the two are not
    // merged.
    out[i] = std::move(m);
    if (found) (*found)[i] = true;
  }
  return out;
}

// The spelling must match the table's keys exactly. A name no row holds reads as 0 throughout,
// counts as constant and silently drops out of the model.
const char k_free_offtopic_features[] =
    "word_hit|keyword_hit|all_word_hit|lcs|meteor|tf_idf_word_hit|cn_weight_word_hit|speeking_speed|word_ave_wpp";

svc_model fit_free_offtopic(const std::vector<std::map<std::string, double>>& table) {
  // Holds pointers into table instead of copies, so table must stay unchanged while they are in
  // use.
  std::vector<const std::map<std::string, double>*> rows;
  for (const auto& r : table)
    if (r.count("answer_kind")) rows.push_back(&r);
  auto value = [](const std::map<std::string, double>& r, const std::string& f) {
    const auto it = r.find(f);
    return it == r.end() ? 0.0 : it->second;
  };
  std::vector<std::string> names;
  const std::string all = k_free_offtopic_features;
  // For the last name bar becomes the length of the list, so the next start lies past it and the
  // loop ends. The test for empty rows protects rows[0] below.
  for (std::size_t from = 0, bar; from <= all.size() && !rows.empty(); from = bar + 1) {
    bar = all.find('|', from);
    if (bar == std::string::npos) bar = all.size();
    const std::string f = all.substr(from, bar - from);
    bool moves = false;
    for (const auto* r : rows) moves = moves || value(*r, f) != value(*rows[0], f);
    if (moves) names.push_back(f);
  }
  std::vector<std::vector<double>> x;
  std::vector<bool> on;
  for (const auto* r : rows) {
    std::vector<double> v;
    for (const std::string& f : names) v.push_back(value(*r, f));
    x.push_back(std::move(v));
    on.push_back(r->at("answer_kind") != 1.0);
  }
  return fit_svc(names, x, on, k_kernel_rbf, 1.0, 0.02);
}

std::string free_offtopic_file(const svc_model& m) {
  return svc_file("rej_svm_free", "Off-topic check of free answers: RBF support-vector classifier fitted on real and synthetic answers", m);
}

std::string free_offtopic_section(const std::string& table_text) {
  std::vector<bool> found;
  // The number of line ends serves as the table size, so an index at or above it is skipped: three
  // lines admit 0 to 2. Entries left empty have no "answer_kind" and drop out of the fit and the
  // figures.
  const auto rows = read_rej_table(table_text, static_cast<std::size_t>(std::count(table_text.begin(), table_text.end(), '\n')), &found);
  const svc_model m = fit_free_offtopic(rows);
  // The digests tie the figures below to the exact table and model text they were computed from.
  std::vector<std::pair<std::string, std::string>> keys{{"table_digest", digest(table_text)},
                                                        {"rej_svm_free.txt", digest(free_offtopic_file(m))}};
  // kind 0 right, 1 another prompt's, 2 partly right
  auto figures = [&](const std::string& rule, int synthetic, auto off) {
    // n counts the answers of each kind and k those the rule flags.
    int n[3] = {0, 0, 0}, k[3] = {0, 0, 0};
    for (const auto& r : rows) {
      // The presence of the "synthetic" key decides, not its value.
      if (!r.count("answer_kind") || (r.count("synthetic") ? 1 : 0) != synthetic) continue;
      const int kind = static_cast<int>(r.at("answer_kind"));
      if (kind < 0 || kind > 2) continue;
      ++n[kind];
      k[kind] += off(r);
    }
    const std::string who = rule + (synthetic ? "_synthetic" : "_real");
    auto share = [](int a, int b) { return std::to_string(a) + " of " + std::to_string(b); };
    keys.emplace_back(who + "_right_rejected", share(k[0], n[0]));
    // The partly right line appears only when there are such answers; the other two are written
    // even as "0 of 0".
    if (n[2]) keys.emplace_back(who + "_partly_right_rejected", share(k[2], n[2]));
    keys.emplace_back(who + "_other_found", share(k[1], n[1]));
  };
  for (int synthetic = 0; synthetic < 2; ++synthetic) {
    figures("model", synthetic, [&](const std::map<std::string, double>& r) {
      std::vector<double> v;
      for (const std::string& f : m.names) v.push_back(r.count(f) ? r.at(f) : 0.0);
      return m.value(v) <= 0.0;
    });
    // A row without "oov_share" counts as not flagged but still adds to the total. A key is built
    // from rule, source and kind, such as "heard_outside_all_real_right_rejected".
    for (const double cut : {0.5, 1.0})
      figures(cut < 1.0 ? "heard_outside_at_least_half" : "heard_outside_all", synthetic,
              [&](const std::map<std::string, double>& r) { return r.count("oov_share") && r.at("oov_share") >= cut; });
  }
  return manifest_section("free answers off-topic", keys);
}

}  // namespace scorefit
