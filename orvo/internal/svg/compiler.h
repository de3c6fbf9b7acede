#pragma once

// compiler turns the cascaded element tree into a render tree. It resolves
// use, symbol, gradients, clip paths and masks (each definition compiled once
// and shared), turns nested viewports into a transform plus a rectangular
// clip, and converts percentages and units to user units against the viewport
// in force. Compilation never fails: broken references, invalid geometry and
// an exhausted node budget make the element concerned contribute nothing.
//
// One compiler serves one parse; it is not shared between threads.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "orvo/internal/svg/render_tree.h"
#include "orvo/internal/svg/style.h"
#include "orvo/internal/svg/values.h"

namespace orvo::svg {

// The elements that draw a shape of their own.
bool isShapeName(std::string_view name);

struct elem;

// Elements (and clip children looked at) that one document may compile.
inline constexpr int kNodeBudget = 131072;
// Outline points that the strokes of one document may keep from draw to
// draw; strokes beyond are outlined at every draw.
inline constexpr int64_t kOutlinePointBudget = int64_t{1} << 18;
// Gradient href chains are followed this far.
inline constexpr int kMaxGradientChain = 32;
// Elements, clip paths and masks compiled inside one another, however they
// are reached (nesting, use, clip-path and mask references). Deeper content
// yields nothing, so that reference chains cannot exhaust the stack here or
// when drawing.
inline constexpr int kMaxCompileDepth = 512;

// What the compiler makes of a document.
struct compiled {
  std::shared_ptr<renderTree> tree;
  // Absent when the root is not displayed.
  const node* root = nullptr;
  vec::box view;
  aspect par;
  double w = 0;
  double h = 0;
  // Some paint or stop takes the caller's colour.
  bool current = false;
};

class compiler {
 public:
  explicit compiler(const elem& root);

  compiled doc();

  const node* elem(const struct elem& e, const style& parent);
  void group(node& n, const struct elem& e, const style& st);
  void finish(node& n, const style& st);
  const node* viewport(const struct elem& e, const style& st, double x, double y, double w,
                       double h);
  bool use(node& n, const struct elem& e, const style& st);
  vec::path shapePath(const struct elem& e);
  // rx and ry, each counted when valid and not negative; one alone serves
  // for both.
  void radii(const struct elem& e, double refX, double refY, double* rx, double* ry);
  double length(const struct elem& e, std::string_view name, double reference, double def);
  struct paint paint(const paintSpec& spec, const style& st);
  const struct gradient* gradient(const struct elem& e);
  std::vector<stop> stops(const struct elem& e);
  const clipDef* clipRef(const std::string& id);
  const node* clipKid(const struct elem& e, const style& parent, int depth);
  const maskDef* maskRef(const std::string& id);
  const style& domStyle(const struct elem& e);
  double diag() const;

 private:
  const node* keep(node&& n);
  const node* compileElem(const struct elem& e, const style& parent);
  const shape* shapeOf(const struct elem& e, const style& st);
  // Lets the shape keep its stroke's outline from draw to draw when no part
  // of it depends on the scale it is drawn at and the budget allows.
  void keepOutline(struct shape& s);
  const clipDef* compileClip(const struct elem& e);
  const maskDef* compileMask(const struct elem& e);
  const struct elem* byID(std::string_view id) const;

  const struct elem& root_;
  std::unordered_map<std::string_view, const struct elem*> ids_;
  std::unordered_map<const struct elem*, style> styles_;
  std::unordered_map<const struct elem*, const struct gradient*> grads_;
  std::unordered_map<const struct elem*, const clipDef*> clips_;
  std::unordered_map<const struct elem*, const maskDef*> masks_;
  std::vector<const struct elem*> using_;
  int budget_ = kNodeBudget;
  int64_t outlinePointsLeft_ = kOutlinePointBudget;
  int depth_ = 0;
  double vw_ = 0;
  double vh_ = 0;
  bool current_ = false;
  std::shared_ptr<renderTree> tree_;
};

// The id an element's href names ("#id"), or empty.
std::string hrefID(const elem& e);
// An absolute length; percentages count as absent.
std::optional<double> absLength(std::string_view text);

}  // namespace orvo::svg
