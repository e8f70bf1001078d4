// The walk over a scene's nodes that every backend shares: painting order, groups entered and
// left, each node with the product of the transforms of the groups around it.
#pragma once

#include <cstddef>
#include <vector>

#include "core/scene.h"

namespace corvane {

/// Visits `nodes` and the children of their groups in painting order (depth first), starting
/// under `transform`. `visitor` provides:
///
/// - `void leaf(const Node& node, const AffineMatrix& t)` for every node that is not a group,
///   with `t` the product of `transform` and the transforms of all enclosing groups;
/// - optionally `bool enter(const Group& group, const AffineMatrix& t)`, before a group's
///   children, with `t` the transform its clip and children are drawn under (the enclosing
///   transform times `group.transform`). Returning false skips the children and `leave`: a
///   backend sets up the group's clip and opacity here (an SVG `<g>`, a PDF `q … cm`, a raster
///   clip mask or opacity layer);
/// - optionally `void leave(const Group& group, const AffineMatrix& t)`, after the children of
///   an entered group, with the same `t`: the backend undoes what `enter` set up (`</g>`, `Q`,
///   compositing the layer).
///
/// The walk keeps its own stack of open groups, so nesting depth is bounded by memory, not by
/// the thread's stack.
template <class Visitor>
void walk_nodes(const std::vector<Node>& nodes, const AffineMatrix& transform, Visitor& visitor) {
  // One open level: the nodes being visited, the next one, and the group they belong to (none
  // at the top) with the transform its children are drawn under.
  struct Level {
    const std::vector<Node>* nodes;
    std::size_t next;
    const Group* group;
    AffineMatrix transform;
  };
  std::vector<Level> open{{&nodes, 0, nullptr, transform}};
  while (!open.empty()) {
    Level& level = open.back();
    if (level.next == level.nodes->size()) {
      const Group* group = level.group;
      const AffineMatrix inner = level.transform;
      open.pop_back();
      if constexpr (requires { visitor.leave(*group, inner); }) {
        if (group) visitor.leave(*group, inner);
      }
      continue;
    }
    const Node& node = (*level.nodes)[level.next++];
    const auto* group = std::get_if<Group>(&node);
    if (!group) {
      visitor.leaf(node, level.transform);
      continue;
    }
    const AffineMatrix inner = level.transform * group->transform;
    if constexpr (requires { visitor.enter(*group, inner); }) {
      if (!visitor.enter(*group, inner)) continue;
    }
    open.push_back({&group->children, 0, group, inner});  // `level` is not used after this
  }
}

}  // namespace corvane
