#pragma once

// Affine is the transform of ops and glyphs in the display list: a 2D affine
// map in pixels with an optional projective row. As a matrix acting on column
// vectors (x, y, 1):
//
//   | A  C  X |
//   | B  D  Y |
//   | G  H  1 |
//
// `Set` false means the identity whatever the other fields hold, and every
// producer returns the unset value (all zero) instead of an identity matrix,
// so an unset transform and the identity never differ. An op's transform maps
// its local pixels to frame pixels. Affine is a value; safe anywhere.

#include <optional>

#include "orvo/internal/scene/geometry.h"

namespace orvo::scene {

struct Affine {
  float A = 0;
  float B = 0;
  float C = 0;
  float D = 0;
  float X = 0;
  float Y = 0;
  float G = 0;
  float H = 0;
  bool Set = false;

  // The translation when the transform is set, its linear part is the
  // identity and it has no projective row; nullopt otherwise.
  std::optional<Vec2> Translation() const;
  // Set with a non-zero projective row.
  bool Perspective() const { return Set && (G != 0 || H != 0); }
  // The homogeneous weight 1 + G x + H y (1 when unset).
  float W(float x, float y) const;
  // Maps a local point to the frame; with perspective the weight is kept at
  // 1e-6 or more, so points behind the horizon never flip sign.
  Vec2 Point(float x, float y) const;
  // Maps a vector anchored at `point`.
  Vec2 VectorAt(Vec2 point, Vec2 vector) const;
  // A transform given in points as one in pixels: translation times scale,
  // projective row divided by it.
  Affine Pixels(float scale) const;
  // The product applying `other` first and then this transform.
  Affine Mul(const Affine& other) const;
  // The inverse; nullopt when the transform cannot be inverted or the result
  // does not fit 32-bit floats. The unset transform is its own inverse.
  std::optional<Affine> Inverse() const;
  // The axis-aligned bounds of the mapped rect. A rect reaching behind the
  // perspective horizon gives the fixed huge rect (-1e6, -1e6, 2e6, 2e6).
  scene::Rect Bounds(const scene::Rect& rect) const;
  // Set and not a pure translation: shapes change, not only their place.
  bool Reshapes() const;

  bool operator==(const Affine&) const = default;
};

// A translation by (x, y); unset for (0, 0).
Affine Translation(float x, float y);
// A scaling by (sx, sy); unset for (1, 1).
Affine Scaling(float sx, float sy);
// A rotation by degrees, clockwise on screen (y down); multiples of 90 are
// exact and whole turns are unset.
Affine Rotation(double degrees);

}  // namespace orvo::scene
