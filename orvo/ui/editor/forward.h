/*
 * Forward declarations let headers name editor types without including their definitions.
 */
#pragma once

namespace orvo::editor {

struct Token;
class Tokenizer;
struct lexer;
struct lexString;
struct Theme;
struct TokenStyle;

}  // namespace orvo::editor
