/*
 * Strokes a polyline as an agg-style vertex source. Round caps and round outer joins are built
 * here, with arc steps sized from the stroke's half width and the approximation scale. Other caps,
 * inner joins and nearly straight outer joins go to the wrapped agg stroke math. add_vertex
 * collects points, and rewind tidies them once per new input. vertex then runs a state machine
 * that walks the source forward and back, fills out_ with each cap or join, and hands its points
 * out one by one. An open path gives one contour; a closed one gives a counter-clockwise outer
 * contour and a clockwise inner one.
 */
#include "round_stroke_p.h"

#include <agg_basics.h>
#include <agg_shorten_path.h>

#include <cmath>
#include <numbers>

namespace corvane::raster {

namespace {

// Arc points beyond this many steps are not drawn one by one (the scale that sets the step is
// bounded far below it).
constexpr double MAX_ARC_STEPS = 1 << 20;

// The number of points strictly inside an arc of `turn` radians in steps of at most `step`.
int inner_points(double turn, double step) {
  // Example: a half turn (π) with a step of 0.95 gives 3.3 steps, so 3 inner points and 4 arcs of
  // π/4, each no longer than the step.
  const double steps = std::fabs(turn) / step;
  if (!(steps >= 1)) return 0;  // also a step that is not a number
  return static_cast<int>(std::min(steps, MAX_ARC_STEPS));
}

}  // namespace

RoundStroker::RoundStroker() {
  math_.line_join(agg::round_join);
  math_.inner_join(agg::inner_jag);  // as the other joins (see stroke_transformed)
  // The step depends on both width_ and scale_, so the constructor and each setter recompute it.
  update_step();
}

void RoundStroker::width(double w) {
  math_.width(w);
  // width_ is the signed half width; its sign decides which side the arcs bulge and their winding.
  width_ = w * 0.5;
  update_step();
}

void RoundStroker::approximation_scale(double scale) {
  math_.approximation_scale(scale);
  scale_ = scale;
  update_step();
}

void RoundStroker::update_step() {
  const double r = std::fabs(width_);
  // This is the angle whose chord, drawn at radius r + 0.125/scale, just touches the circle of
  // radius r. For r = 1 and scale 1 it is 2·acos(1/1.125) ≈ 0.95 rad.
  step_ = std::acos(r / (r + 0.125 / scale_)) * 2;
}

void RoundStroker::arc(Points& out, double x, double y, double dx1, double dy1, double dx2,
                       double dy2, double turn, double step) {
  out.add(agg::point_d(x + dx1, y + dy1));
  const int n = inner_points(turn, step);
  if (n > 0) {
    // For 3 inner points over π, phi = π/4 and k = 2/(1 + cos(π/8)) ≈ 1.04.
    const double phi = turn / (n + 1);
    const double c = std::cos(phi), s = std::sin(phi);
    // Points at the radius k r where the chords between them dip inside the circle as far as
    // the points stand outside it, r (1 - k cos(φ/2)) = (k - 1) r.
    const double k = 2 / (1 + std::cos(phi / 2));
    double vx = dx1 * k, vy = dy1 * k;
    for (int i = 0; i < n; ++i) {
      const double rx = vx * c - vy * s;
      vy = vx * s + vy * c;
      vx = rx;
      out.add(agg::point_d(x + vx, y + vy));
    }
  }
  out.add(agg::point_d(x + dx2, y + dy2));
}

void RoundStroker::arc_at(double x, double y, double dx1, double dy1, double dx2, double dy2,
                          bool half_turn) {
  const double sign = width_ < 0 ? -1.0 : 1.0;
  // on_circle_ picks between two layouts. The default puts the inner points slightly outside the
  // circle (see arc). The other puts them exactly on the circle by stepping angles.
  if (!on_circle_) {
    // Counter-clockwise for a positive width and clockwise for a negative one, in [0, 2π).
    double turn = std::numbers::pi;
    if (!half_turn) {
      // atan2 of the cross and dot products gives the signed angle from the first offset to the
      // second, in (-π, π].
      turn = sign * std::atan2(dx1 * dy2 - dy1 * dx2, dx1 * dx2 + dy1 * dy2);
      if (turn < 0) turn += 2 * std::numbers::pi;
    }
    arc(out_, x, y, dx1, dy1, dx2, dy2, sign * turn, step_);
    return;
  }
  // The angles of the offsets as the width's sign orients them, stepped evenly.
  double a = std::atan2(dy1 * sign, dx1 * sign);
  double span = std::numbers::pi;
  if (!half_turn) {
    double b = std::atan2(dy2 * sign, dx2 * sign);
    if (sign > 0) {
      if (a > b) b += 2 * std::numbers::pi;
      span = b - a;
    } else {
      if (a < b) b -= 2 * std::numbers::pi;
      span = a - b;
    }
  }
  const int n = inner_points(span, step_);
  // A zero span gives n = 0 and da = 0, so only the two end points are emitted.
  const double da = span / (n + 1);
  out_.add(agg::point_d(x + dx1, y + dy1));
  a += sign * da;
  for (int i = 0; i < n; ++i, a += sign * da) {
    out_.add(agg::point_d(x + std::cos(a) * width_, y + std::sin(a) * width_));
  }
  out_.add(agg::point_d(x + dx2, y + dy2));
}

void RoundStroker::join(const agg::vertex_dist& v0, const agg::vertex_dist& v1,
                        const agg::vertex_dist& v2, double len1, double len2) {
  // These are the direction scaled to the half width. The arc is given (dx, -dy), the offset
  // perpendicular to each segment.
  const double dx1 = width_ * (v1.y - v0.y) / len1;
  const double dy1 = width_ * (v1.x - v0.x) / len1;
  const double dx2 = width_ * (v2.y - v1.y) / len2;
  const double dy2 = width_ * (v2.x - v1.x) / len2;
  const double cp = agg::cross_product(v0.x, v0.y, v1.x, v1.y, v2.x, v2.y);
  const double r = std::fabs(width_);
  // Turns on the other side, including collinear ones where cp is 0, are drawn round. A turn
  // toward the offset side goes to the stroke math.
  bool round = !(cp != 0 && (cp > 0) == (width_ > 0));  // the outer side of the turn
  if (round) {
    // Nearly straight on: a single point, as the stroker's join decides.
    const double dx = (dx1 + dx2) / 2, dy = (dy1 + dy2) / 2;
    // The mean of two offsets with angle θ between them has length r·cos(θ/2). With scale 1 and a
    // positive half width, a bend under about 0.088 rad falls below width_/1024 and is treated as
    // straight.
    round = !(scale_ * (r - std::sqrt(dx * dx + dy * dy)) < width_ / 1024.0);
  }
  if (!round) {
    math_.calc_join(out_, v0, v1, v2, len1, len2);
    return;
  }
  // arc_at only appends, so out_ is cleared first.
  out_.remove_all();
  arc_at(v1.x, v1.y, dx1, -dy1, dx2, -dy2, false);
}

void RoundStroker::cap(const agg::vertex_dist& v0, const agg::vertex_dist& v1, double len) {
  if (math_.line_cap() != agg::round_cap) {
    math_.calc_cap(out_, v0, v1, len);
    return;
  }
  const double dx1 = (v1.y - v0.y) / len * width_;
  const double dy1 = (v1.x - v0.x) / len * width_;
  out_.remove_all();
  // The two offsets are opposite, so the half turn sweeps around the end point v0 from one side of
  // the stroke to the other.
  arc_at(v0.x, v0.y, -dx1, dy1, dx1, -dy1, true);
}

void RoundStroker::remove_all() {
  src_.remove_all();
  // Returning to Initial makes the next vertex call rewind and rebuild from the new input.
  closed_ = false;
  status_ = Status::Initial;
}

void RoundStroker::add_vertex(double x, double y, unsigned cmd) {
  // Any new input invalidates the tidied source, so rewind must run again.
  status_ = Status::Initial;
  if (agg::is_move_to(cmd)) {
    // A move_to replaces the last vertex, so consecutive move_tos keep only the last point.
    src_.modify_last(agg::vertex_dist(x, y));
  } else if (agg::is_vertex(cmd)) {
    src_.add(agg::vertex_dist(x, y));
  } else {
    closed_ = agg::get_close_flag(cmd) != 0;
  }
}

void RoundStroker::rewind(unsigned) {
  if (status_ == Status::Initial) {
    // This runs only once after new input. A later rewind while Ready just resets the cursors.
    src_.close(closed_);
    agg::shorten_path(src_, 0.0, closed_ ? 1 : 0);
    // A closed path left with fewer than 3 vertices is stroked as open, with caps.
    if (src_.size() < 3) closed_ = false;
  }
  status_ = Status::Ready;
  src_vertex_ = 0;
  out_vertex_ = 0;
}

unsigned RoundStroker::vertex(double* x, double* y) {
  unsigned cmd = agg::path_cmd_line_to;
  while (!agg::is_stop(cmd)) {
    switch (status_) {
      case Status::Initial:
        rewind(0);
        [[fallthrough]];
      case Status::Ready:
        // Too few points produce no output at all: fewer than 2 for an open path, or 3 for a
        // closed one.
        if (src_.size() < 2u + (closed_ ? 1u : 0u)) {
          cmd = agg::path_cmd_stop;
          break;
        }
        // cmd stays move_to until Out returns the first point. Every later point in this call
        // sequence is a line_to, because cmd starts as line_to on each call.
        status_ = closed_ ? Status::Outline1 : Status::Cap1;
        cmd = agg::path_cmd_move_to;
        src_vertex_ = 0;
        out_vertex_ = 0;
        break;
      case Status::Cap1:
        cap(src_[0], src_[1], src_[0].dist);
        src_vertex_ = 1;
        prev_status_ = Status::Outline1;
        status_ = Status::Out;
        out_vertex_ = 0;
        break;
      case Status::Cap2:
        cap(src_[src_.size() - 1], src_[src_.size() - 2], src_[src_.size() - 2].dist);
        prev_status_ = Status::Outline2;
        status_ = Status::Out;
        out_vertex_ = 0;
        break;
      case Status::Outline1:
        if (closed_) {
          if (src_vertex_ >= src_.size()) {
            prev_status_ = Status::CloseFirst;
            status_ = Status::EndPoly1;
            break;
          }
        } else if (src_vertex_ >= src_.size() - 1) {
          status_ = Status::Cap2;
          break;
        }
        join(src_.prev(src_vertex_), src_.curr(src_vertex_), src_.next(src_vertex_),
             src_.prev(src_vertex_).dist, src_.curr(src_vertex_).dist);
        ++src_vertex_;
        prev_status_ = status_;
        status_ = Status::Out;
        out_vertex_ = 0;
        break;
      case Status::CloseFirst:
        status_ = Status::Outline2;
        cmd = agg::path_cmd_move_to;
        [[fallthrough]];
      case Status::Outline2:
        // The walk back starts from where Outline1 stopped. It joins vertices down to 1 for an
        // open path and down to 0 for a closed one.
        if (src_vertex_ <= (closed_ ? 0u : 1u)) {
          status_ = Status::EndPoly2;
          prev_status_ = Status::Stop;
          break;
        }
        --src_vertex_;
        join(src_.next(src_vertex_), src_.curr(src_vertex_), src_.prev(src_vertex_),
             src_.curr(src_vertex_).dist, src_.prev(src_vertex_).dist);
        prev_status_ = status_;
        status_ = Status::Out;
        out_vertex_ = 0;
        break;
      case Status::Out:
        // Once out_ is drained, control returns to the state that filled it.
        if (out_vertex_ >= out_.size()) {
          status_ = prev_status_;
        } else {
          const agg::point_d& c = out_[out_vertex_++];
          *x = c.x;
          *y = c.y;
          return cmd;
        }
        break;
      case Status::EndPoly1:
        status_ = prev_status_;
        // Closing the forward side; CloseFirst then starts the backward side as a new contour with
        // a move_to.
        return agg::path_cmd_end_poly | agg::path_flags_close | agg::path_flags_ccw;
      case Status::EndPoly2:
        status_ = prev_status_;
        return agg::path_cmd_end_poly | agg::path_flags_close | agg::path_flags_cw;
      case Status::Stop:
        cmd = agg::path_cmd_stop;
        break;
    }
  }
  return cmd;
}

}  // namespace corvane::raster
