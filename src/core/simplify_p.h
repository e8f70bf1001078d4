// The line simplifier: runs of mapped points written into a path, thinned as they arrive.
#pragma once

#include <cstddef>

#include "core/scene.h"
#include "mapping_ring_p.h"

namespace corvane::detail {

/// The simplifier's current stretch: its origin and its direction d, with |d|².
struct Stretch {
  Point origin;
  double dx = 0, dy = 0, dd = 0;
};

// Batches hold MIN_LANES to LANES points, a multiple of four.
constexpr std::size_t LANES = 16;
constexpr std::size_t MIN_LANES = 4;

struct BatchMeasure;

/// Receives mapped points a block at a time and writes each run of usable points as a subpath
/// straight into the path; an unusable point ends the run. The simplifier needs only the
/// current stretch and its side maxima, so a run is never buffered: the output equals
/// simplifying the whole run and then emitting it.
class RunWriter {
 public:
  /// Simplifies with threshold `t` when `simplify` and t > 0; otherwise keeps every point.
  RunWriter(Path& path, bool simplify, double t);

  /// Takes the next `m` points.
  void add(Mapped pts, std::size_t m);

  /// Ends the run: the last point is always kept (a two-point run is never simplified).
  void flush();

  /// The simplifier's state between two points.
  struct State {
    std::size_t count = 0;
    Stretch stretch;
    Point prev, last_out;
    bool has_dir = false;
    // The running maxima of the squared sideways distance on either side.
    double max_left = 0, max_right = 0;
    std::size_t lanes = LANES;  // points per batch
  };
  /// Where a simplifying writer stands between two points: its state and how much it wrote.
  struct Checkpoint {
    State state;
    std::size_t verbs = 0, points = 0;
  };
  Checkpoint checkpoint() const;
  /// Whether this writer, standing at the same point of the same input as the writer that
  /// took `at`, writes from there on exactly what that writer wrote after it: their states
  /// agree in everything the simplifier reads.
  bool agrees_with(const Checkpoint& at) const;
  /// Continues as `other`, which took `at`: appends what it wrote after `at` and takes its
  /// state. For a writer that `agrees_with(at)`.
  void take_over(const RunWriter& other, const Checkpoint& at);

 private:
  void flush(State& st);
  void add_simplified(Mapped pts, std::size_t m);
  bool step(State& st, Point p);
  bool ends_stretch(double& max_left, double& max_right, double across, double perp2) const;
  bool strays(double left, double right) const;
  void turn(State& st, Point p);
  void aim(State& st, Point to) const;
  std::size_t take_batch(State& st, Mapped pts, std::size_t avail);
  static void resize_batches(State& st, std::size_t taken, std::size_t lanes);
  std::size_t end_stretch_in(State& st, Mapped pts, const BatchMeasure& bm);

  Path& path_;
  const bool simplify_;
  const double t_;
  const double t2_;
  const double t2_low_, t2_high_;  // t² with the margins of `strays`
  const bool shortcuts_;
  State st_;
};

}  // namespace corvane::detail
