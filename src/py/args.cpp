// Signature parsing and argument matching for every binding.
#include "py/args.h"

#include "core/errors.h"

namespace corvane::py {

// Example: "name($self, a, b=1.0)" gives function "name", parameter a without a default and b with
// one; "$self" is dropped.
ParsedSignature parse_signature(std::string_view text) {
  ParsedSignature sig;
  const auto open = text.find('(');
  const auto close = text.rfind(')');
  // The last ')' is used, so a default containing parentheses does not cut the list short.
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    throw_internal_error("malformed text signature: " + std::string(text));
  }
  sig.function = std::string(text.substr(0, open));
  std::string_view list = text.substr(open + 1, close - open - 1);
  // Split at top-level commas; defaults may be quoted strings.
  std::size_t start = 0;
  bool quoted = false;
  // The extra pass at i == size flushes the last item; a comma between double quotes does not
  // split.
  for (std::size_t i = 0; i <= list.size(); ++i) {
    if (i < list.size() && list[i] == '"') quoted = !quoted;
    if (i < list.size() && (quoted || list[i] != ',')) continue;
    std::string_view item = list.substr(start, i - start);
    start = i + 1;
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    // Empty items, from "f()" or a trailing comma, and names starting with '$' are not parameters.
    if (item.empty() || item.front() == '$') continue;
    const auto eq = item.find('=');
    // With no '=', substr(0, npos) takes the whole item as the name.
    sig.params.push_back({std::string(item.substr(0, eq)), eq != std::string_view::npos});
  }
  return sig;
}

namespace {

[[noreturn]] void raise_type(const std::string& message) {
  raise(PyExc_TypeError, message);
}

}  // namespace

void match_arguments(const ParsedSignature& sig, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames, PyObject** slots) {
  const auto count = static_cast<Py_ssize_t>(sig.params.size());
  if (nargs > count) {
    raise_type(sig.function + "() takes at most " + std::to_string(count) +
               " positional arguments (" + std::to_string(nargs) + " given)");
  }
  // `slots` must arrive all null: positional values fill the first nargs, keywords follow, and a
  // slot still null means absent.
  for (Py_ssize_t i = 0; i < nargs; ++i) slots[i] = args[i];
  const Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
  for (Py_ssize_t k = 0; k < nkw; ++k) {
    PyObject* key = PyTuple_GET_ITEM(kwnames, k);
    Py_ssize_t size = 0;
    const char* name = PyUnicode_AsUTF8AndSize(key, &size);
    if (!name) raise_current();
    const std::string_view key_name(name, static_cast<std::size_t>(size));
    Py_ssize_t at = 0;
    while (at < count && sig.params[at].name != key_name) ++at;
    if (at == count) {
      raise_type(sig.function + "() got an unexpected keyword argument '" + std::string(key_name) +
                 "'");
    }
    if (slots[at]) {
      raise_type(sig.function + "() got multiple values for argument '" + std::string(key_name) +
                 "'");
    }
    // Under vectorcall the keyword values follow the positional ones in `args`, in kwnames order.
    slots[at] = args[nargs + k];
  }
  for (Py_ssize_t i = 0; i < count; ++i) {
    if (!slots[i] && !sig.params[i].has_default) {
      // The reported position counts from 1.
      raise_type(sig.function + "() missing required argument '" + sig.params[i].name + "' (pos " +
                 std::to_string(i + 1) + ")");
    }
  }
}

void prefix_type_error(const std::string& name) {
  PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  // Normalizing turns a lazily set error into an instance so it can be stringified and chained.
  PyErr_NormalizeException(&type, &value, &traceback);
  if (traceback && value) PyException_SetTraceback(value, traceback);
  Py_XDECREF(type);
  Py_XDECREF(traceback);
  // With no pending value, None becomes the cause and supplies the message text.
  Ref cause = Ref::steal(value ? value : (Py_INCREF(Py_None), Py_None));
  Ref text = Ref::steal(PyObject_Str(cause.get()));
  Ref message = Ref::steal(PyUnicode_FromFormat("argument '%s': %U", name.c_str(), text.get()));
  Ref error = Ref::steal(PyObject_CallOneArg(PyExc_TypeError, message.get()));
  PyException_SetCause(error.get(), cause.release());  // steals the cause
  // The new TypeError becomes the pending exception; convert_named then rethrows to the caller.
  PyErr_SetObject(PyExc_TypeError, error.get());
}

}  // namespace corvane::py
