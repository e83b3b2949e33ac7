#pragma once

// Colours of the user interface, and the theme's colours by their meaning.

namespace korvelui {

struct ThemeColors;

// A colour as red, green, blue and opacity, each from 0 to 1. Plain value; any thread.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  // The theme's colours by meaning: `Color::kouk.success`.
  static const ThemeColors kouk;

  friend constexpr bool operator==(const Color&, const Color&) = default;
};

// The colours the theme gives a meaning: all is well, needs attention, critical.
struct ThemeColors {
  Color success;
  Color attention;
  Color critical;
};

inline const ThemeColors Color::kouk{
    .success = {0.16, 0.66, 0.38, 1},
    .attention = {0.96, 0.62, 0.07, 1},
    .critical = {0.85, 0.19, 0.21, 1},
};

}  // namespace korvelui
