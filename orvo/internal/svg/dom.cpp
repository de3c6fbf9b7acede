/*
 * Turns a token stream into an element tree. parseXML pulls one token at a time and keeps a stack
 * of open elements, whose top receives the next child or style text. Each element is owned by its
 * parent's kids, or by the tree for the root, while the stack and parent pointers only borrow it.
 * Both successful exits go through finishDOM, so the cascade runs on a tree whose root is named
 * svg.
 */
#include "orvo/internal/svg/dom.h"

#include <algorithm>
#include <cctype>

#include "orvo/internal/svg/cascade.h"
#include "orvo/internal/svg/xml_tokenizer.h"

namespace orvo::svg {

const std::string* elem::attr(std::string_view key) const {
  auto it = attrs.find(key);
  return it == attrs.end() ? nullptr : &it->second;
}

std::string charsetReader(std::string_view label, std::string_view rest) {
  std::string lowered(label);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lowered != "cp1252" && lowered != "latin1" && lowered != "latin-1" &&
      lowered != "iso-8859-1" && lowered != "windows-1252") {
    return std::string(rest);
  }
  // Every byte is the code point of the same value, Windows labels included.
  std::string out;
  out.reserve(rest.size() * 2);
  for (char c : rest) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
      continue;
    }
    // 0xE9, for example, becomes 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
    out.push_back(static_cast<char>(0xC0 | (b >> 6)));
    out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
  }
  return out;
}

base::Result<dom> parseXML(std::string_view data) {
  xmlTokenizer tokens(data, charsetReader);
  dom tree;
  std::vector<elem*> stack;
  int skipDepth = 0;
  int count = 0;
  for (;;) {
    base::Result<xmlToken> tok = tokens.next();
    if (!tok) return base::Fail(base::Wrap(tok.error(), "svg"));
    switch (tok->kind) {
      case TokenKind::kDone:
        return finishDOM(std::move(tree));
      case TokenKind::kStart: {
        // A start inside a dropped subtree only raises skipDepth, so that its end is absorbed
        // below instead of popping a kept element. Dropped elements are not counted.
        if (skipDepth > 0 || stack.size() >= static_cast<size_t>(kMaxDepth)) {
          ++skipDepth;
          break;
        }
        if (++count > kMaxElements) return base::Fail(ErrTooManyElements());
        auto e = std::make_unique<elem>();
        e->name = std::move(tok->name.local);
        for (xmlAttr& a : tok->attrs) {
          if (!a.name.space.empty()) {
            // Of namespaced attributes only href counts, and a plain href wins.
            if (a.name.local != "href" || e->attrs.contains("href")) continue;
            e->attrs.emplace("href", std::move(a.value));
            continue;
          }
          e->attrs.insert_or_assign(std::move(a.name.local), std::move(a.value));
        }
        // Taken before e is moved from; it stays valid as kids grows, because that moves the
        // unique_ptrs and not the elements.
        elem* raw = e.get();
        if (stack.empty()) {
          if (!tree.root) tree.root = std::move(e);
        } else {
          e->parent = stack.back();
          stack.back()->kids.push_back(std::move(e));
        }
        stack.push_back(raw);
        break;
      }
      case TokenKind::kEnd:
        if (skipDepth > 0) {
          --skipDepth;
          break;
        }
        stack.pop_back();
        // Whatever follows the root's end is never read.
        if (stack.empty()) return finishDOM(std::move(tree));
        break;
      case TokenKind::kText:
        // While skipping, the stack's top is still the deepest kept element, so without the
        // skipDepth test a dropped child's text could be added to it.
        if (skipDepth == 0 && !stack.empty() && stack.back()->name == "style") {
          stack.back()->text += tok->text;
        }
        break;
    }
  }
}

base::Result<dom> finishDOM(dom tree) {
  if (!tree.root || tree.root->name != "svg") return base::Fail(ErrNoSVGElement());
  cascade(tree);
  return tree;
}

}  // namespace orvo::svg
