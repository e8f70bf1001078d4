// One-dimensional Gaussian kernel density estimate on a grid.
#include <cmath>

#include "data/data.h"

namespace corvane::data {

std::vector<double> gaussian_kde(std::span<const double> samples, std::span<const double> grid,
                                 double bandwidth) {
  std::vector<double> out(grid.size(), 0.0);
  const std::size_t n = samples.size();
  if (n == 0) return out;

  // Population statistics, summed in order; a non-finite sample poisons them on purpose.
  const double count = static_cast<double>(n);
  double sum = 0.0;
  for (const double x : samples) sum += x;
  const double mean = sum / count;
  double squares = 0.0;
  for (const double x : samples) squares += (x - mean) * (x - mean);
  const double sigma = std::sqrt(squares / count);

  double h = bandwidth;
  if (!(h > 0.0)) {
    h = sigma * std::pow(count, -0.2);  // Scott's rule
    if (!(h > 0.0)) h = 1.0;            // all samples equal, or NaN
  }
  const double c = 1.0 / (count * h * 2.5066282746310002);

  for (std::size_t j = 0; j < grid.size(); ++j) {
    const double g = grid[j];
    double total = 0.0;
    for (const double x : samples) {
      const double z = (g - x) / h;
      total += std::exp(-0.5 * z * z);
    }
    // A bandwidth so small that the factor overflows: dividing keeps a point far from every
    // sample at 0 (instead of inf times 0) and a point on one at inf.
    out[j] = std::isinf(c) ? total / (count * h * 2.5066282746310002) : c * total;
  }
  return out;
}

}  // namespace corvane::data
