// Marker outlines.
#include "core/markers.h"

#include "core/geometry.h"

namespace corvane {

namespace {

// Circles of markers are flattened more coarsely than clip circles: they are small and many.
constexpr double MARKER_CIRCLE_TOLERANCE = 0.2;

void closed_polygon(Path& path, std::initializer_list<Point> pts) {
  path.reserve(path.size() + pts.size() + 1, path.points().size() + pts.size());
  bool first = true;
  for (Point p : pts) {
    if (first) {
      path.move_to(p);
      first = false;
    } else {
      path.line_to(p);
    }
  }
  path.close();
}

}  // namespace

bool is_open_marker(std::string_view marker) {
  return marker == "+" || marker == "x";
}

void append_marker(Path& path, std::string_view marker, double r) {
  const char code = marker.size() == 1 ? marker[0] : '\0';
  switch (code) {
    case '^':
      closed_polygon(path, {{0, -r}, {0.95 * r, 0.8 * r}, {-0.95 * r, 0.8 * r}});
      return;
    case 'v':
      closed_polygon(path, {{0, r}, {-0.95 * r, -0.8 * r}, {0.95 * r, -0.8 * r}});
      return;
    case 's':
      closed_polygon(path, {{-r, -r}, {r, -r}, {r, r}, {-r, r}});
      return;
    case 'D':
      closed_polygon(path, {{0, -r}, {0.8 * r, 0}, {0, r}, {-0.8 * r, 0}});
      return;
    case '+':
      path.move_to({-r, 0});
      path.line_to({r, 0});
      path.move_to({0, -r});
      path.line_to({0, r});
      return;
    case 'x':
      path.move_to({-r, -r});
      path.line_to({r, r});
      path.move_to({-r, r});
      path.line_to({r, -r});
      return;
    default:
      append_circle(path, 0.0, 0.0, r, MARKER_CIRCLE_TOLERANCE);
  }
}

}  // namespace corvane
