// Scene graph nodes: the iterative teardown of nested groups.
#include "core/scene.h"

namespace corvane {

Node::~Node() {
  auto* group = std::get_if<Group>(this);
  if (!group || group->children.empty()) return;
  // Every descendant is moved into one flat list before it is destroyed, so each destructor
  // that runs sees a group without children.
  std::vector<Node> pending = std::move(group->children);
  while (!pending.empty()) {
    Node node = std::move(pending.back());
    pending.pop_back();
    if (auto* inner = std::get_if<Group>(&node)) {
      for (Node& child : inner->children) pending.push_back(std::move(child));
      inner->children.clear();
    }
  }
}

}  // namespace corvane
