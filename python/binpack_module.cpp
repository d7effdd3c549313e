// The compiled half of the Python module binpack (binpack._binpack): the library's reading and
// bounded packing, and the picture, over plain Python lists. python/binpack/__init__.py builds
// the module's documented interface on these.
//
// The search runs without the GIL. While it runs, its progress callback takes the GIL back for
// a moment every few milliseconds to let Python handle signals: a KeyboardInterrupt raised there
// stops the search through its stop token and is raised again once pack returns.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "binpack/binpack.h"
#include "draw/assignment_text.h"
#include "draw/svg_picture.h"

namespace py = pybind11;

namespace {

// A Python iterable of integers (anything with __index__) as int32 values. Values outside
// int32 raise ValueError, as does any other value the library rejects; what is no integer at
// all raises TypeError.
std::vector<std::int32_t> int32_list(const py::iterable& values, const char* what) {
  std::vector<std::int32_t> out;
  for (const py::handle value : values) {
    py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!index) throw py::error_already_set();
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
    if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
    if (overflow != 0 || v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max()) {
      throw py::value_error(std::string(what) + " outside 1 .. 2147483647: " +
                            py::str(value).cast<std::string>());
    }
    out.push_back(static_cast<std::int32_t>(v));
  }
  return out;
}

const char* outcome_name(binpack::Outcome outcome) {
  switch (outcome) {
    case binpack::Outcome::exact:
      return "exact";
    case binpack::Outcome::deadline:
      return "deadline";
    case binpack::Outcome::stopped:
      return "interrupted";
  }
  return "unknown";
}

py::dict statistics_dict(const binpack::Statistics& s) {
  py::dict closed;
  for (const binpack::Closure& c : s.closed_by) closed[py::str(std::string(c.name))] = c.nodes;
  py::dict d;
  d["attempts"] = s.attempts;
  d["drops"] = s.drops;
  d["nodes"] = s.nodes;
  d["backtracks"] = s.backtracks;
  d["exact_searches"] = s.exact_searches;
  d["greedy_places"] = s.greedy_places;
  d["dominance_cuts"] = s.dominance_cuts;
  d["symmetry_skips"] = s.symmetry_skips;
  d["repeated_failures"] = s.repeated_failures;
  d["closed_by"] = closed;
  d["elapsed"] = std::chrono::duration<double>(s.elapsed).count();
  return d;
}

// (outcome, bins or None, dropped, statistics) for the instance, within `time_limit` seconds.
py::tuple solve(const py::iterable& capacities, const py::iterable& sizes,
                const std::optional<double>& time_limit) {
  binpack::Instance instance{int32_list(capacities, "a capacity"), int32_list(sizes, "a size")};
  binpack::PackOptions options;
  if (time_limit) {
    if (!(*time_limit >= 0.0) || std::isinf(*time_limit)) {
      throw py::value_error("time_limit must be a finite number of seconds, 0 or more");
    }
    const auto limit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::min(*time_limit, 1e9)));
    options.deadline = std::chrono::steady_clock::now() + limit;
  }
  std::stop_source interrupt;
  options.stop = interrupt.get_token();
  bool interrupted = false;
  options.progress_interval = std::chrono::milliseconds(2);
  options.progress = [&](const binpack::Progress&) {
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0) {  // the handler's exception stays set until pack returns
      interrupted = true;
      interrupt.request_stop();
    }
  };
  binpack::PackResult result;
  {
    py::gil_scoped_release released;
    result = binpack::pack(instance, options);
  }
  if (interrupted) throw py::error_already_set();
  py::object bins = py::none();
  if (result.exact()) bins = py::cast(result.bins);
  return py::make_tuple(outcome_name(result.outcome), bins, py::cast(result.dropped),
                        statistics_dict(result.statistics));
}

// (True, capacities, sizes), or (False, reason, offset, value index, message).
py::tuple parse(const py::object& text) {
  std::string bytes;
  if (py::isinstance<py::bytes>(text)) {
    bytes = text.cast<std::string>();
  } else if (py::isinstance<py::str>(text)) {
    bytes = text.cast<std::string>();  // UTF-8
  } else {
    throw py::type_error("parse() takes str or bytes");
  }
  binpack::ParseError error;
  std::optional<binpack::Instance> instance;
  {
    py::gil_scoped_release released;
    instance = binpack::parse_instance(bytes, error);
  }
  if (instance) return py::make_tuple(true, py::cast(instance->capacities), py::cast(instance->sizes));
  if (error.reason == binpack::ParseError::Reason::out_of_memory) throw std::bad_alloc();
  const char* reason = "";
  switch (error.reason) {
    case binpack::ParseError::Reason::ended_early:
      reason = "ended_early";
      break;
    case binpack::ParseError::Reason::not_a_number:
      reason = "not_a_number";
      break;
    case binpack::ParseError::Reason::below_one:
      reason = "below_one";
      break;
    case binpack::ParseError::Reason::too_large:
      reason = "too_large";
      break;
    case binpack::ParseError::Reason::out_of_memory:
      break;
  }
  return py::make_tuple(false, reason, error.offset, error.value_index, binpack::describe(error));
}

// The picture of an assignment, checked as binpack-draw checks what it reads.
std::string svg(const py::iterable& capacities, const py::iterable& sizes,
                const py::iterable& bins) {
  const binpack::Instance instance{int32_list(capacities, "a capacity"),
                                   int32_list(sizes, "a size")};
  const std::vector<std::int32_t> given = int32_list(bins, "a bin");
  std::vector<std::int32_t> checked;
  const auto positive = [](const std::vector<std::int32_t>& values) {
    return !values.empty() && std::all_of(values.begin(), values.end(), [](std::int32_t v) { return v >= 1; });
  };
  if (!positive(instance.capacities) || !positive(instance.sizes) ||
      !binpack::draw::read_assignment(binpack::format_assignment(given), instance.capacities,
                                      instance.sizes, checked)) {
    throw py::value_error("not an instance with an assignment of its items to its bins");
  }
  return binpack::draw::svg_picture(instance.capacities, instance.sizes, checked);
}

}  // namespace

PYBIND11_MODULE(_binpack, m) {
  m.doc() = "The compiled part of binpack; use the binpack package instead.";
  m.def("solve", &solve, py::arg("capacities"), py::arg("sizes"), py::arg("time_limit"));
  m.def("parse", &parse, py::arg("text"));
  m.def("svg", &svg, py::arg("capacities"), py::arg("sizes"), py::arg("bins"));
  m.def("format_assignment", [](const py::iterable& bins) {
    return binpack::format_assignment(int32_list(bins, "a bin"));
  });
  m.attr("VERSION") = BINPACK_VERSION_STRING;
}
