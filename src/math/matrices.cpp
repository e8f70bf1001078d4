// Matrices and cases: a grid of cells centred on the math axis, in its environment's delimiters.
#include <algorithm>

#include "layout_p.h"
#include "math/layout.h"

namespace corvane::math {

// Maps an environment name to its left and right delimiters and whether cells are left-aligned.
// "cases" has a left brace, '.' (no delimiter) on the right, and left-aligned cells. Any other
// name gets a default-constructed style.
EnvironmentStyle environment_style(std::string_view name) {
  if (name == "pmatrix") return {U'(', U')', false};
  if (name == "bmatrix") return {U'[', U']', false};
  if (name == "Bmatrix") return {U'{', U'}', false};
  if (name == "vmatrix") return {U'|', U'|', false};
  if (name == "Vmatrix") return {0x2016, 0x2016, false};
  if (name == "cases") return {U'{', U'.', true};
  return {};
}

Layout make_matrix(const FaceSet& faces, std::vector<std::vector<Layout>> rows,
                   const EnvironmentStyle& env, float size) {
  std::size_t cols = 0;
  // The column count is the longest row's length; shorter rows leave their trailing columns empty.
  for (const auto& row : rows) cols = std::max(cols, row.size());
  Layout body;
  if (cols > 0) {
    // Each column is as wide as its widest cell, and each row as tall as its tallest ascent and
    // deepest descent.
    std::vector<float> col_w(cols, 0.0f), row_a(rows.size(), 0.0f), row_d(rows.size(), 0.0f);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      for (std::size_t j = 0; j < rows[i].size(); ++j) {
        col_w[j] = std::max(col_w[j], rows[i][j].width);
        row_a[i] = std::max(row_a[i], rows[i][j].ascent);
        row_d[i] = std::max(row_d[i], rows[i][j].descent);
      }
    }
    // Gaps and padding scale with size: at size 10, columns are 6 apart, rows 3.5 apart, with 1.6
    // of padding on each side.
    const float col_gap = 0.6f * size, row_gap = 0.35f * size, pad = 0.16f * size;
    const float a = axis_height(faces, size);
    float h = static_cast<float>(rows.size() - 1) * row_gap;
    for (std::size_t i = 0; i < rows.size(); ++i) h += row_a[i] + row_d[i];
    float w = 2.0f * pad + static_cast<float>(cols - 1) * col_gap;
    for (float cw : col_w) w += cw;

    // y grows downward, so the grid of height h is centred on the axis with its top at -a - h/2.
    // Example: a = 2.5 and h = 20 give top -12.5, ascent 12.5 and descent 7.5.
    float top = -a - h / 2.0f;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const float baseline = top + row_a[i];
      float x = pad;
      for (std::size_t j = 0; j < rows[i].size(); ++j) {
        Layout& cell = rows[i][j];
        // Cells are centred in their column unless the style left-aligns them.
        const float dx = env.left_aligned ? 0.0f : (col_w[j] - cell.width) / 2.0f;
        place(body.draws, std::move(cell), x + dx, baseline);
        x += col_w[j] + col_gap;
      }
      top += row_a[i] + row_d[i] + row_gap;
    }
    body.width = w;
    body.ascent = a + h / 2.0f;
    // The descent is clamped at zero when the grid is shorter than twice the axis height.
    body.descent = std::max(h / 2.0f - a, 0.0f);
  }
  // The grid is returned bare only when both sides are '.'. With one side '.', as in cases,
  // make_delim still receives '.' for that side.
  if (env.left == U'.' && env.right == U'.') return body;
  return make_delim(faces, std::move(body), env.left, env.right, size);
}

}  // namespace corvane::math
