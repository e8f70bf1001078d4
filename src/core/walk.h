// The walk over a scene's nodes that every backend shares: painting order, groups entered and
// left, each node with the product of the transforms of the groups around it.
#pragma once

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
template <class Visitor>
void walk_nodes(const std::vector<Node>& nodes, const AffineMatrix& transform, Visitor& visitor) {
  for (const Node& node : nodes) {
    const auto* group = std::get_if<Group>(&node);
    if (!group) {
      visitor.leaf(node, transform);
      continue;
    }
    const AffineMatrix inner = transform * group->transform;
    if constexpr (requires { visitor.enter(*group, inner); }) {
      if (!visitor.enter(*group, inner)) continue;
    }
    walk_nodes(group->children, inner, visitor);
    if constexpr (requires { visitor.leave(*group, inner); }) visitor.leave(*group, inner);
  }
}

}  // namespace corvane
