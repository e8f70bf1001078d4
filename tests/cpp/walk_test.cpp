// The shared scene walk: painting order, composed transforms, group hooks and skipped groups.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/walk.h"

namespace corvane {
namespace {

PathNode path_at(double x) {
  PathNode p;
  p.path.move_to({x, 0});
  return p;
}

Group group_of(AffineMatrix t, std::vector<Node> children, float opacity = 1.0f) {
  Group g;
  g.transform = t;
  g.children = std::move(children);
  g.opacity = opacity;
  return g;
}

// path 1; group A (translate 10) { path 2; group B (scale 2) { path 3 }; path 4 }; path 5
std::vector<Node> nested() {
  std::vector<Node> inner_b;
  inner_b.emplace_back(path_at(3));
  std::vector<Node> inner_a;
  inner_a.emplace_back(path_at(2));
  inner_a.emplace_back(group_of({2, 0, 0, 2, 0, 0}, std::move(inner_b), 0.5f));
  inner_a.emplace_back(path_at(4));
  std::vector<Node> nodes;
  nodes.emplace_back(path_at(1));
  nodes.emplace_back(group_of({1, 0, 0, 1, 10, 0}, std::move(inner_a)));
  nodes.emplace_back(path_at(5));
  return nodes;
}

// Logs every hook as "<kind> <x of the first point or the group's opacity> @ <mapped x>".
struct Recorder {
  std::vector<std::string> log;
  bool skip_translucent = false;

  static std::string num(double v) { return std::to_string(static_cast<int>(v * 10)); }
  void leaf(const Node& node, const AffineMatrix& t) {
    const Point p = std::get<PathNode>(node).path.points()[0];
    log.push_back("leaf " + num(p.x) + " @ " + num(t.apply(p).x));
  }
  bool enter(const Group& g, const AffineMatrix& t) {
    log.push_back("enter " + num(g.opacity) + " @ " + num(t.apply({1, 0}).x));
    return !(skip_translucent && g.opacity < 1.0f);
  }
  void leave(const Group& g, const AffineMatrix& t) {
    log.push_back("leave " + num(g.opacity) + " @ " + num(t.apply({1, 0}).x));
  }
};

TEST(walk_test, nodes_come_in_painting_order_with_composed_transforms) {
  const std::vector<Node> nodes = nested();
  Recorder r;
  // The starting transform is applied outside every group's own.
  walk_nodes(nodes, AffineMatrix{3, 0, 0, 1, 0, 0}, r);
  const std::vector<std::string> expected = {
      "leaf 10 @ 30",    // 3·1
      "enter 10 @ 330",  // 3·(1 + 10)
      "leaf 20 @ 360",   // 3·(2 + 10)
      "enter 5 @ 360",   // 3·(2·1 + 10)
      "leaf 30 @ 480",   // 3·(2·3 + 10)
      "leave 5 @ 360",   // the same transform as its enter
      "leaf 40 @ 420",   // 3·(4 + 10): the inner scale no longer applies
      "leave 10 @ 330", "leaf 50 @ 150",
  };
  EXPECT_EQ(r.log, expected);
}

TEST(walk_test, a_refused_group_skips_its_children_and_its_leave) {
  const std::vector<Node> nodes = nested();
  Recorder r;
  r.skip_translucent = true;
  walk_nodes(nodes, AffineMatrix{}, r);
  const std::vector<std::string> expected = {
      "leaf 10 @ 10",  "enter 10 @ 110", "leaf 20 @ 120", "enter 5 @ 120",
      "leaf 40 @ 140", "leave 10 @ 110", "leaf 50 @ 50",
  };
  EXPECT_EQ(r.log, expected);
}

TEST(walk_test, group_hooks_are_optional) {
  struct Leaves {
    std::vector<double> xs;
    void leaf(const Node& node, const AffineMatrix& t) {
      xs.push_back(t.apply(std::get<PathNode>(node).path.points()[0]).x);
    }
  } leaves;
  walk_nodes(nested(), AffineMatrix{}, leaves);
  EXPECT_EQ(leaves.xs, (std::vector<double>{1, 12, 16, 14, 5}));
}

}  // namespace
}  // namespace corvane
