#pragma once

// Points, sizes and rectangles of the headless window system, in points with the origin at the bottom
// left (y grows upwards), as the windows and views of the platform measure them.

#include <ostream>

namespace appkit {

// A position. Plain value.
struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// An extent. Plain value.
struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// An axis-aligned rectangle given by its bottom-left corner and its size. Plain value.
struct Rect {
  Point origin;
  Size size;

  Rect() = default;
  Rect(Point origin, Size size) : origin(origin), size(size) {}
  Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}

  // The empty rectangle at the origin.
  static Rect zero() { return Rect(); }

  double minX() const { return origin.x; }
  double minY() const { return origin.y; }
  double maxX() const { return origin.x + size.width; }
  double maxY() const { return origin.y + size.height; }
  double width() const { return size.width; }
  double height() const { return size.height; }
  // The same size at the origin: the rectangle a view's subviews are laid out in.
  Rect bounds() const { return Rect(Point{}, size); }

  friend bool operator==(const Rect&, const Rect&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Size& size) {
  return out << "{" << size.width << ", " << size.height << "}";
}

inline std::ostream& operator<<(std::ostream& out, const Rect& rect) {
  return out << "{{" << rect.origin.x << ", " << rect.origin.y << "}, " << rect.size << "}";
}

}  // namespace appkit
