// The stroke generator for round joins: AGG's stroke outline, with round joins and caps drawn
// by rotation instead of a sine and cosine per point, their points pushed out so that the arc
// polygon strays as far outside the circle as inside it.
#pragma once

#include <agg_math_stroke.h>
#include <agg_vertex_sequence.h>

namespace corvane::raster {

/// A vertex generator for `agg::conv_adaptor_vcgen`, equal to `agg::vcgen_stroke` with round
/// joins and the inner join `inner_jag`, except for the points of its round joins and caps.
class RoundStroker {
 public:
  RoundStroker();
  RoundStroker(const RoundStroker&) = delete;
  RoundStroker& operator=(const RoundStroker&) = delete;

  void line_cap(agg::line_cap_e cap) { math_.line_cap(cap); }
  void width(double w);
  void approximation_scale(double scale);
  /// Round arcs with their points on the circle, at the angles and through the functions
  /// `agg::vcgen_stroke` uses, instead of by rotation and pushed out (for tests).
  void points_on_circle(bool on) { on_circle_ = on; }

  // Vertex generator interface.
  void remove_all();
  void add_vertex(double x, double y, unsigned cmd);

  // Vertex source interface.
  void rewind(unsigned path_id);
  unsigned vertex(double* x, double* y);

  using Points = agg::pod_bvector<agg::point_d, 6>;

  /// The points of a round arc around (x, y) from offset (dx1, dy1) to offset (dx2, dy2) of the
  /// same length, turning by `turn` radians (counter-clockwise when positive), with steps of at
  /// most `step` radians: both ends exactly, the points between pushed out so that the chords
  /// dip inside the circle as far as the points stand outside it.
  static void arc(Points& out, double x, double y, double dx1, double dy1, double dx2, double dy2,
                  double turn, double step);

 private:
  enum class Status {
    Initial,
    Ready,
    Cap1,
    Cap2,
    Outline1,
    CloseFirst,
    Outline2,
    Out,
    EndPoly1,
    EndPoly2,
    Stop
  };

  void join(const agg::vertex_dist& v0, const agg::vertex_dist& v1, const agg::vertex_dist& v2,
            double len1, double len2);
  void cap(const agg::vertex_dist& v0, const agg::vertex_dist& v1, double len);
  void update_step();
  // A round join's arc around (x, y) between two offsets, or a round cap's half turn.
  void arc_at(double x, double y, double dx1, double dy1, double dx2, double dy2, bool half_turn);

  agg::math_stroke<Points> math_;
  agg::vertex_sequence<agg::vertex_dist, 6> src_;
  Points out_;
  double width_ = 0.5;  // signed half width
  double scale_ = 1.0;  // approximation scale
  double step_ = 0.0;   // largest angle of an arc step
  bool closed_ = false;
  bool on_circle_ = false;
  Status status_ = Status::Initial;
  Status prev_status_ = Status::Initial;
  unsigned src_vertex_ = 0;
  unsigned out_vertex_ = 0;
};

}  // namespace corvane::raster
