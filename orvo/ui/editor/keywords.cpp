/*
 * Maps a language name to lists of words tagged with a token kind, and turns those lists into a
 * lookup table. Each language has a constant array of entries, and kKeywordLanguages ties that
 * array to its name. keywordTexts finds the array by exact name; keywordTable runs its entries in
 * order through words() and stores the results in one wordTable. The order inside an array
 * therefore matters wherever two entries share a word. The arrays are compile-time constants, so
 * the spans handed out stay valid for the whole run.
 */
#include "orvo/ui/editor/keywords.h"

#include <array>
#include <utility>

namespace orvo::editor {
namespace {

using K = TokenKind;

// The compiler joins the literal pieces, so each piece but the last has to end in a space. Without
// it "export" and "extends" would fuse into one word, exportextends, and both keywords would be
// lost. The same rule holds for the other lists here.
constexpr std::string_view kJsKeywords =
    "async await break case catch class const continue debugger default delete do else export "
    "extends finally for from function get if import in instanceof let new of return set static "
    "super switch this throw try typeof var void while with yield as";
constexpr std::string_view kJsConstants = "true false null undefined NaN Infinity";
// Function and Set differ only in case from the keywords function and set, so these lists rely on
// words being kept apart by case.
constexpr std::string_view kJsTypes =
    "Array Boolean Date Error Function JSON Map Math Number Object Promise Proxy Reflect RegExp "
    "Set "
    "String Symbol WeakMap WeakSet BigInt console window document globalThis";

// Shared by C and C++, so a word added here changes both languages.
constexpr std::string_view kCKeywords =
    "auto break case const continue default do else enum extern for goto if inline register "
    "restrict return sizeof static struct switch typedef union volatile while _Alignas _Alignof "
    "_Atomic _Bool _Generic _Noreturn _Static_assert _Thread_local";
// Besides the built-in types this holds library names such as size_t and FILE. C++ takes bool from
// here and does not list it again.
constexpr std::string_view kCTypes =
    "char double float int long short signed unsigned void size_t ssize_t int8_t int16_t int32_t "
    "int64_t uint8_t uint16_t uint32_t uint64_t bool FILE";
constexpr std::string_view kCConstants = "NULL true false";

// Built-in functions and values are predeclared names in Go, not keywords, so len gets Function
// and nil gets Constant. The four entries share no word, so their order has no effect.
constexpr keywordText kGo[] = {
    {K::Keyword,
     "break case chan const continue default defer else fallthrough for func go goto if import "
     "interface map package range return select struct switch type var"},
    {K::Type,
     "any bool byte comparable complex64 complex128 error float32 float64 int int8 int16 int32 "
     "int64 rune string uint uint8 uint16 uint32 uint64 uintptr"},
    {K::Constant, "true false nil iota"},
    {K::Function,
     "append cap clear close complex copy delete imag len make max min new panic print println "
     "real recover"},
};

constexpr keywordText kJavaScript[] = {
    {K::Keyword, kJsKeywords},
    {K::Constant, kJsConstants},
    {K::Type, kJsTypes},
};

// The word void arrives first as a Keyword through kJsKeywords and again as a Type in the last
// entry. The later one wins, so void is a Type in TypeScript but stays a Keyword in JavaScript.
// Moving the last entry to the front would undo that.
constexpr keywordText kTypeScript[] = {
    {K::Keyword, kJsKeywords},
    {K::Constant, kJsConstants},
    {K::Type, kJsTypes},
    {K::Keyword,
     "abstract declare enum implements interface keyof namespace private protected public readonly "
     "type infer is satisfies override module"},
    {K::Type, "any boolean never number object string symbol unknown void bigint"},
};

constexpr keywordText kJson[] = {
    {K::Constant, "true false null"},
};

// The table goes by spelling alone. Names that are only conventions, such as self and cls, and
// words that are keywords only in some positions, such as match and case, therefore have one fixed
// kind.
constexpr keywordText kPython[] = {
    {K::Keyword,
     "and as assert async await break class continue def del elif else except finally for from "
     "global if import in is lambda nonlocal not or pass raise return try while with yield match "
     "case"},
    {K::Constant, "True False None NotImplemented Ellipsis __name__ __file__"},
    {K::Type,
     "int float str bytes bool list dict set tuple object type complex frozenset bytearray range "
     "Exception"},
    {K::Function, "print len open isinstance super self cls"},
};

// Some, None, Ok and Err are enum variants in Rust and are listed as Constant, while Option and
// Result, the enums they belong to, are Type.
constexpr keywordText kRust[] = {
    {K::Keyword,
     "as async await break const continue crate dyn else enum extern fn for if impl in let loop "
     "match mod move mut pub ref return self Self static struct super trait type unsafe use where "
     "while yield"},
    {K::Type,
     "bool char f32 f64 i8 i16 i32 i64 i128 isize str u8 u16 u32 u64 u128 usize String Vec Option "
     "Result Box"},
    {K::Constant, "true false None Some Ok Err"},
};

constexpr keywordText kC[] = {
    {K::Keyword, kCKeywords},
    {K::Type, kCTypes},
    {K::Constant, kCConstants},
};

// The C lists come first and the additions follow. The Objective-C words, such as @interface,
// self, nil and YES, belong here because languages.cpp gives the .m and .mm extensions to C++.
constexpr keywordText kCpp[] = {
    {K::Keyword, kCKeywords},
    {K::Type, kCTypes},
    {K::Constant, kCConstants},
    {K::Keyword,
     "alignas alignof and asm catch class concept consteval constexpr constinit co_await co_return "
     "co_yield decltype delete dynamic_cast explicit export friend mutable namespace new noexcept "
     "not operator or private protected public reinterpret_cast requires static_assert static_cast "
     "template this thread_local throw try typeid typename using virtual xor override final "
     "@interface @implementation @end @property self"},
    {K::Type, "wchar_t char8_t char16_t char32_t std string vector map"},
    {K::Constant, "nullptr nil YES NO"},
};

constexpr keywordText kJava[] = {
    {K::Keyword,
     "abstract assert break case catch class const continue default do else enum extends final "
     "finally for goto if implements import instanceof interface native new package private "
     "protected public return static strictfp super switch synchronized this throw throws "
     "transient try volatile while var record sealed permits yield"},
    {K::Type, "boolean byte char double float int long short void String Object Integer"},
    {K::Constant, "true false null"},
};

// Many of these, such as data, file, field and value-like modifiers, may also be ordinary names in
// Kotlin. They still have the Keyword kind here, since an entry carries no context.
constexpr keywordText kKotlin[] = {
    {K::Keyword,
     "as break class continue do else for fun if in interface is object package return super this "
     "throw try typealias typeof val var when while by catch constructor delegate dynamic field "
     "file finally get import init param property receiver set setparam where actual abstract "
     "annotation companion const crossinline data enum expect external final infix inline inner "
     "internal lateinit noinline open operator out override private protected public reified "
     "sealed suspend tailrec vararg"},
    {K::Constant, "true false null"},
    {K::Type, "Any Boolean Byte Char Double Float Int Long Nothing Short String Unit"},
};

// Null the type and null the constant differ only in case and must both be present.
constexpr keywordText kScala[] = {
    {K::Keyword,
     "abstract case catch class def derives do else end enum export extends extension final "
     "finally for forSome given if implicit import inline lazy match new object opaque override "
     "package private protected return sealed super then this throw trait transparent try type "
     "using val var while with yield"},
    {K::Type,
     "Any AnyRef AnyVal Boolean Byte Char Double Float Int Long Nothing Null Short String Unit"},
    {K::Constant, "true false null None Some Nil"},
};

constexpr keywordText kSwift[] = {
    {K::Keyword,
     "associatedtype class deinit enum extension fileprivate func import init inout internal let "
     "open operator private precedencegroup protocol public rethrows static struct subscript "
     "typealias var break case catch continue default defer do else fallthrough for guard if in "
     "repeat return throw switch where while as is try await async throws some any self Self super "
     "actor nonisolated isolated mutating nonmutating override weak unowned lazy final required "
     "convenience"},
    {K::Constant, "true false nil"},
    {K::Type, "Int Double Float String Bool Character Array Dictionary Set Optional Void"},
};

// In Dart's lists void and dynamic are types, whereas JavaScript's list has void as a keyword.
constexpr keywordText kDart[] = {
    {K::Keyword,
     "abstract as assert async await base break case catch class const continue covariant default "
     "deferred do else enum export extends extension external factory final finally for get hide "
     "if implements import in interface is late library mixin new on operator part required "
     "rethrow return sealed set show static super switch sync this throw try typedef var when "
     "while with yield"},
    {K::Type,
     "bool double dynamic int num void Never Null Object String List Map Set Iterable Future "
     "FutureOr Stream Function Record Symbol Type"},
    {K::Constant, "true false null"},
};

constexpr keywordText kCSharp[] = {
    {K::Keyword,
     "abstract as base break case catch checked class const continue default delegate do else "
     "enum event explicit extern finally fixed for foreach goto if implicit in interface internal "
     "is lock namespace new operator out override params private protected public readonly ref "
     "return sealed sizeof stackalloc static struct switch this throw try typeof unchecked unsafe "
     "using virtual volatile while async await var get set init record when where yield"},
    {K::Type,
     "bool byte char decimal double float int long object sbyte short string uint ulong ushort "
     "void dynamic"},
    {K::Constant, "true false null"},
};

// The Function entry mixes shell builtins such as cd and read with separate programs such as grep
// and git; both get the same kind.
constexpr keywordText kShell[] = {
    {K::Keyword,
     "if then else elif fi case esac for select while until do done in function time coproc "
     "return exit break continue local export declare readonly unset shift source alias eval exec "
     "set trap"},
    {K::Function,
     "echo printf cd pwd test read mkdir rm cp mv ls cat grep sed awk find xargs sudo chmod chown "
     "curl git go bun npm"},
};

// Only the listed spellings count: True is present, but TRUE and Yes are not. The tilde is YAML's
// short form of null and the one entry without letters.
constexpr keywordText kYaml[] = {
    {K::Constant, "true false null yes no on off True False Null ~"},
};

// These words also serve .ini, .cfg and .conf files, which languages.cpp assigns to TOML.
constexpr keywordText kToml[] = {
    {K::Constant, "true false"},
};

// The word null is listed among the keywords and again as a Constant, and ends up as a Constant
// because that entry comes later. All words are in lower case to go with foldCase, which the SQL
// lexer sets, so a new word belongs here in lower case too.
constexpr keywordText kSql[] = {
    {K::Keyword,
     "select from where and or not insert into values update set delete create table drop alter "
     "add column index view as on join left right inner outer full cross group by order having "
     "limit offset union all distinct case when then else end is null in exists between like "
     "primary key foreign references default unique check constraint begin commit rollback "
     "transaction if returning with recursive asc desc trigger function procedure replace "
     "temporary temp database schema grant revoke cascade conflict do nothing using natural "
     "explain analyze pragma vacuum"},
    {K::Type,
     "int integer bigint smallint tinyint real float double decimal numeric text varchar char "
     "boolean bool date time timestamp blob json jsonb uuid serial"},
    {K::Constant, "true false null"},
};

// R is case-sensitive, so TRUE is a constant and true is not listed.
constexpr keywordText kR[] = {
    {K::Keyword, "if else repeat while function for in next break return"},
    {K::Constant, "TRUE FALSE NULL NA NA_integer_ NA_real_ NA_complex_ NA_character_ Inf NaN"},
    {K::Function, "library require source print cat paste paste0 stop warning message invisible"},
};

// The entry defined? contains a question mark, which the Ruby lexer's identChars also lists.
// Methods that read like declarations, such as require and attr_reader, are entered as keywords.
constexpr keywordText kRuby[] = {
    {K::Keyword,
     "alias and begin break case class def defined? do else elsif end ensure for if in module "
     "next not or redo rescue retry return self super then undef unless until when while yield "
     "require require_relative attr_accessor attr_reader attr_writer private protected public"},
    {K::Constant, "true false nil"},
};

constexpr keywordText kLua[] = {
    {K::Keyword,
     "and break do else elseif end for function goto if in local not or repeat return then until "
     "while"},
    {K::Constant, "true false nil"},
};

// PHP accepts these constants in any case, but the table holds just the all-lower and all-upper
// spellings, so Null is not in it.
constexpr keywordText kPhp[] = {
    {K::Keyword,
     "abstract and array as break callable case catch class clone const continue declare default "
     "do echo else elseif empty enddeclare endfor endforeach endif endswitch endwhile extends "
     "final finally fn for foreach function global goto if implements include include_once "
     "instanceof insteadof interface isset list match namespace new or print private protected "
     "public readonly require require_once return static switch throw trait try unset use var "
     "while xor yield"},
    {K::Constant, "true false null TRUE FALSE NULL"},
};

// Instructions are listed in capitals only, so a lower-case from has no entry.
constexpr keywordText kDockerfile[] = {
    {K::Keyword,
     "FROM AS RUN CMD LABEL MAINTAINER EXPOSE ENV ADD COPY ENTRYPOINT VOLUME USER WORKDIR ARG "
     "ONBUILD STOPSIGNAL HEALTHCHECK SHELL"},
};

// The entry .PHONY starts with a dot, one of the characters in the Makefile lexer's identChars.
constexpr keywordText kMakefile[] = {
    {K::Keyword, "ifeq ifneq ifdef ifndef else endif include define endef export override .PHONY"},
};

constexpr keywordText kProtobuf[] = {
    {K::Keyword,
     "syntax package import option message enum service rpc returns repeated optional required "
     "oneof map reserved extend extensions to max stream public weak"},
    {K::Type,
     "double float int32 int64 uint32 uint64 sint32 sint64 fixed32 fixed64 sfixed32 sfixed64 bool "
     "string bytes"},
    {K::Constant, "true false"},
};

constexpr keywordText kGraphQL[] = {
    {K::Keyword,
     "query mutation subscription fragment on type interface union enum input scalar schema "
     "extend implements directive repeatable"},
    {K::Type, "Int Float String Boolean ID"},
    {K::Constant, "true false null"},
};

// Zig's type is itself a type, so it stands in the Type entry, unlike in the Rust and Go lists,
// where type is a keyword.
constexpr keywordText kZig[] = {
    {K::Keyword,
     "addrspace align allowzero and anyframe anytype asm async await break callconv catch "
     "comptime const continue defer else enum errdefer error export extern fn for if inline "
     "linksection noalias noinline nosuspend opaque or orelse packed pub resume return struct "
     "suspend switch test threadlocal try union unreachable usingnamespace var volatile while"},
    {K::Type,
     "i8 u8 i16 u16 i32 u32 i64 u64 i128 u128 isize usize f16 f32 f64 f80 f128 bool void noreturn "
     "type anyerror comptime_int comptime_float"},
    {K::Constant, "true false null undefined"},
};

// Names here must equal the strings that languages.cpp passes to keywordTable, including case.
// CSS, HTML, XML, Markdown and Diff have no row, as their tokenizers are made without a keyword
// table. The spans point at the arrays above and copy nothing.
constexpr std::pair<std::string_view, std::span<const keywordText>> kKeywordLanguages[] = {
    {"Go", kGo},
    {"JavaScript", kJavaScript},
    {"TypeScript", kTypeScript},
    {"JSON", kJson},
    {"Python", kPython},
    {"Rust", kRust},
    {"C", kC},
    {"C++", kCpp},
    {"Java", kJava},
    {"Kotlin", kKotlin},
    {"Scala", kScala},
    {"Swift", kSwift},
    {"Dart", kDart},
    {"C#", kCSharp},
    {"Shell", kShell},
    {"YAML", kYaml},
    {"TOML", kToml},
    {"SQL", kSql},
    {"R", kR},
    {"Ruby", kRuby},
    {"Lua", kLua},
    {"PHP", kPhp},
    {"Dockerfile", kDockerfile},
    {"Makefile", kMakefile},
    {"Protobuf", kProtobuf},
    {"GraphQL", kGraphQL},
    {"Zig", kZig},
};

}  // namespace

// Scans the rows in order and compares names exactly, so "Go" is found while "go" and the alias
// "golang" are not.
std::span<const keywordText> keywordTexts(std::string_view language) {
  for (const auto& [name, texts] : kKeywordLanguages) {
    if (name == language) return texts;
  }
  // An unknown name gives an empty span, not an error, so a misspelt language shows up only as a
  // lexer with no known words.
  return {};
}

// Collects the words of all entries into one table. An unknown language gives an empty table,
// because the loop then has nothing to visit.
wordTable keywordTable(std::string_view language) {
  wordTable table;
  for (const keywordText& t : keywordTexts(language)) {
    // Plain assignment is what lets a later entry replace the kind of an earlier one; an insert
    // that keeps existing keys would leave SQL's null as a Keyword.
    for (auto& [word, kind] : words({t.kind, t.text})) table[word] = kind;
  }
  return table;
}

}  // namespace orvo::editor
