#pragma once

// Inline children of a text element. Elements built inside a text (texts,
// links, anything with a text style) take no part in box layout: their texts
// are appended to the parent's to form one paragraph, shaped once, and each
// child's own style becomes the style of its runs. After layout every
// inline child learns where its text landed, one rectangle per line
// fragment, so that it can be hit, focused, ringed and exposed like any
// element.
//
//   ui::Text(ctx, "Read the ").Children([&] {
//     ui::Link(ctx, "docs", url);
//     ui::Text(ctx, ".");
//   });
//
// Thread contract: main (UI) thread only, inside a frame.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "orvo/ui/textbuf/span.h"

namespace orvo::ui {

class Painter;
struct node;

// Whether e is an inline child (its parent is a text element).
bool isInlineChild(const node& e);
// Composes e's text from its own text and the texts of its children, and
// gives each child its rune range; a hidden child gets an empty range where
// its text would have been. Called when e's children have been built.
void inlineText(node& e);
// The runs of e's paragraph: its own runs, then each visible child's runs
// over the child's style; kept in e's span cache.
std::vector<Span> inlineSpans(node& e);
// The style child sets itself, as a span, and the factor it is dimmed by
// (0 invisible, 0.5 disabled unless undimmed, times its opacity).
std::pair<Span, float> spanStyle(const node& child);
// The span with every colour's alpha multiplied by f.
Span faded(const Span& s, float f);
// run with the fields it leaves unset taken from style.
Span over(const Span& run, const Span& style);
// Sets the fragments and boxes of e's inline descendants from root's
// layout; base is the offset of e's text in root's.
void placeInline(node& root, node& e, int64_t base);
// The inline children of e that get an accessibility node of their own,
// for the tree to add under e's node: every child that is shown, not hidden
// from accessibility and has a fragment, when ownNode says it takes a node
// (an exposed element that is not static text, or exposed static text that
// is clickable or focusable: a link); otherwise its own inline children are
// looked at the same way. The text of children without a node stays part of
// e's accessible text.
void accessInline(const node& e, const std::function<bool(const node& child)>& ownNode,
                  const std::function<void(const node& child)>& add);
// The rule ownNode applies, given whether accessibility exposes the child and
// whether its role is static text.
bool inlineOwnsNode(const node& child, bool exposed, bool staticText);
// The composed text without the texts of children hidden from
// accessibility, and the ranges cut (start, end) in text order.
std::string accessText(const node& e);
std::vector<std::pair<int64_t, int64_t>> accessCuts(const node& e);
// Fills the rich-text slot that merges inline children into spans.
void installInlineText();

}  // namespace orvo::ui
