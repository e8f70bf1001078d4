// The one table that says what the module registers and in which order.
#include "py/registry.h"

#include <deque>
#include <string>

#include "py/scene_object.h"

namespace corvane::py {

namespace {

// Module functions, in registration order.
const Entry* const FUNCTIONS[] = {
    nullptr,  // placeholder so the table is never empty; skipped below
};

// Scene methods, in the order of the class's method table.
const Entry* const SCENE_METHODS[] = {
    &ADD_PATH,
    &BEGIN_GROUP,
    &END_GROUP,
    &TO_SVG,
};

// Doc strings live as long as the process: "<signature>\n--\n\n<description>".
const char* doc_string(const Entry& e) {
  static std::deque<std::string> docs;
  docs.push_back(std::string(e.signature) + "\n--\n\n" + e.description);
  return docs.back().c_str();
}

const char* name_of(const Entry& e) {
  static std::deque<std::string> names;
  const std::string sig = e.signature;
  names.push_back(sig.substr(0, sig.find('(')));
  return names.back().c_str();
}

template <std::size_t N>
std::vector<PyMethodDef> build(const Entry* const (&entries)[N]) {
  std::vector<PyMethodDef> defs;
  for (const Entry* e : entries) {
    if (!e) continue;
    defs.push_back({name_of(*e), e->function, e->flags, doc_string(*e)});
  }
  return defs;
}

}  // namespace

std::vector<PyMethodDef> scene_method_table() {
  auto defs = build(SCENE_METHODS);
  defs.push_back({nullptr, nullptr, 0, nullptr});
  return defs;
}

std::vector<PyMethodDef> module_function_table() { return build(FUNCTIONS); }

const std::vector<ClassEntry>& module_classes() {
  static const std::vector<ClassEntry> classes = {
      {"Scene", &scene_type_create},
  };
  return classes;
}

}  // namespace corvane::py
