// Marker outlines.
#include "core/markers.h"

#include "core/geometry.h"
#include "core/style_names.h"

namespace corvane {

namespace {

// Circles of markers are flattened more coarsely than clip circles: they are small and many.
constexpr double MARKER_CIRCLE_TOLERANCE = 0.2;

// Reserves one command per vertex plus the close and one point per vertex; a triangle, for
// example, takes 4 commands and 3 points. The first vertex starts a new subpath, the others are
// joined by lines.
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

// Only Plus and Cross count as open, because append_marker draws them as unclosed strokes with no
// area to fill.
bool is_open_marker(std::string_view marker) {
  const MarkerShape shape = marker_from_name(marker);
  return shape == MarkerShape::Plus || shape == MarkerShape::Cross;
}

// Appends the outline centred on the origin, with r as its half-extent. Triangles put their apex
// at distance r from the centre and their base at 0.8 r on the other side.
void append_marker(Path& path, std::string_view marker, double r) {
  switch (marker_from_name(marker)) {
    case MarkerShape::TriangleUp:
      closed_polygon(path, {{0, -r}, {0.95 * r, 0.8 * r}, {-0.95 * r, 0.8 * r}});
      return;
    case MarkerShape::TriangleDown:
      closed_polygon(path, {{0, r}, {-0.95 * r, -0.8 * r}, {0.95 * r, -0.8 * r}});
      return;
    case MarkerShape::Square:
      closed_polygon(path, {{-r, -r}, {r, -r}, {r, r}, {-r, r}});
      return;
    case MarkerShape::Diamond:
      closed_polygon(path, {{0, -r}, {0.8 * r, 0}, {0, r}, {-0.8 * r, 0}});
      return;
    case MarkerShape::Plus:
      // Two separate unclosed subpaths, so each bar is only stroked.
      path.move_to({-r, 0});
      path.line_to({r, 0});
      path.move_to({0, -r});
      path.line_to({0, r});
      return;
    case MarkerShape::Cross:
      path.move_to({-r, -r});
      path.line_to({r, r});
      path.move_to({-r, r});
      path.line_to({r, -r});
      return;
    case MarkerShape::Circle:
      // Stays at four arcs while r / 0.2 is below about 5100, that is up to r of about 1020.
      append_circle(path, 0.0, 0.0, r, MARKER_CIRCLE_TOLERANCE);
  }
}

}  // namespace corvane
