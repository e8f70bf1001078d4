// The Python Scene object: a core scene, its open groups and the shared/exclusive access flag.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <atomic>
#include <vector>

#include "core/scene.h"

namespace corvane::py {

/// What a Python `Scene` holds besides its object header.
struct SceneState {
  Scene scene;
  std::vector<Group> open_groups;  ///< begun and not yet ended, outermost first
  /// Access flag: the number of shared holders, or -1 while a builder holds it exclusively.
  std::atomic<int> access{0};
};

/// The Python object.
struct SceneObject {
  PyObject_HEAD SceneState state;
};

/// Creates the `Scene` type (once per process) and returns a new reference to it.
PyObject* scene_type_create(PyObject* module);
/// True when `obj` is a `Scene` instance.
bool is_scene(PyObject* obj);
/// The state of a `Scene` instance (checked by the caller).
SceneState& scene_state(PyObject* obj);

/// Shared access for a measuring call or a render; held across releases of the interpreter lock.
class SharedAccess {
 public:
  /// Fails with "Already mutably borrowed" while a builder holds the scene.
  explicit SharedAccess(PyObject* scene);
  ~SharedAccess();
  SharedAccess(const SharedAccess&) = delete;
  SharedAccess& operator=(const SharedAccess&) = delete;
  SharedAccess(SharedAccess&& other) noexcept : state_(other.state_) { other.state_ = nullptr; }

  const SceneState& state() const { return *state_; }
  const Scene& scene() const { return state_->scene; }

 private:
  SceneState* state_;
};

/// Exclusive access for a builder.
class ExclusiveAccess {
 public:
  /// Fails with "Already borrowed" while the scene is read or built elsewhere.
  explicit ExclusiveAccess(PyObject* scene);
  ~ExclusiveAccess();
  ExclusiveAccess(const ExclusiveAccess&) = delete;
  ExclusiveAccess& operator=(const ExclusiveAccess&) = delete;

  SceneState& state() { return *state_; }

 private:
  SceneState* state_;
};

/// Appends `node` to the innermost open group, or to the end of the scene's nodes.
void push_node(SceneState& state, Node node);

}  // namespace corvane::py
