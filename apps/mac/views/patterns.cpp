/*
 * Compiles all ten patterns together, into one struct, on the first call of any accessor, and
 * hands out references into it. The accessors and compilePatterns go through compiledTextPatterns,
 * whose local static lets one thread do the work while others wait. A bad pattern therefore stops
 * the program whichever one is asked for first.
 */
#include "apps/mac/views/patterns.h"

#include <re2/re2.h>

#include <string>
#include <string_view>

#include "base/error.h"

namespace kuvo::mac {

namespace {

// The designated initialisers below must keep this member order. RE2 cannot be copied, so each
// member is built in place.
struct compiledPatterns {
  RE2 repoLine;
  RE2 linkLine;
  RE2 headingLine;
  RE2 count;
  RE2 claudeModel;
  RE2 reply;
  RE2 replyAlternative;
  RE2 terminalName;
  RE2 programPath;
  RE2 hostAlias;
};

// RE2 would log a failed compile by itself; the check after construction reports it instead.
RE2::Options patternOptions() {
  RE2::Options options;
  options.set_log_errors(false);
  return options;
}

const compiledPatterns& compiledTextPatterns() {
  // Never deleted, so the references stay valid even while the process is shutting down.
  static const compiledPatterns* patterns = [] {
    const RE2::Options o = patternOptions();
    auto* p = new compiledPatterns{
        .repoLine =
            {R"(^(?:[-*]\s+)?\**([A-Za-z0-9_.-]+/[A-Za-z0-9_.-]+)\**\s*(?:[（(]([^）)]*)[）)])?\s*$)",
             o},
        .linkLine = {R"(^(?:[-*]\s+)?<?(https?://\S+?)>?$)", o},
        .headingLine = {R"(^(?:#+\s*)?\*\*([^*]+)\*\*$|^#+\s+(.+)$)", o},
        .count = {R"(\+?([0-9][0-9,]*))", o},
        .claudeModel =
            {R"(^(?:claude-)?(opus|sonnet|haiku|fable)(?:-(\d+)(?:-(\d{1,2}))?)?(?:-\d{8})?$)", o},
        .reply = {"回[：:]?[ \\t]*[「『]([^「」『』\\n]{1,80})[」』]", o},
        .replyAlternative = {"^[ \\t]*(?:或者|或|、|/|／)[ \\t]*[「『]([^「」『』\\n]{1,80})[」』]",
                             o},
        .terminalName = {R"(^[a-z][a-z0-9_-]{0,31}$)", o},
        .programPath = {R"(^/[A-Za-z0-9._/-]+$)", o},
        .hostAlias = {R"(^[A-Za-z0-9][A-Za-z0-9._-]{0,62}$)", o},
    };
    // A new member must join this list too, or its failure to compile goes unreported.
    for (const RE2* re :
         {&p->repoLine, &p->linkLine, &p->headingLine, &p->count, &p->claudeModel, &p->reply,
          &p->replyAlternative, &p->terminalName, &p->programPath, &p->hostAlias}) {
      if (!re->ok()) base::Fatal("kuvo: pattern " + re->pattern() + ": " + re->error());
    }
    return p;
  }();
  return *patterns;
}

}  // namespace

const RE2& repoLinePattern() { return compiledTextPatterns().repoLine; }
const RE2& linkLinePattern() { return compiledTextPatterns().linkLine; }
const RE2& headingLinePattern() { return compiledTextPatterns().headingLine; }
const RE2& countPattern() { return compiledTextPatterns().count; }
const RE2& claudeModelPattern() { return compiledTextPatterns().claudeModel; }
const RE2& replyPattern() { return compiledTextPatterns().reply; }
const RE2& replyAlternativePattern() { return compiledTextPatterns().replyAlternative; }
const RE2& terminalNamePattern() { return compiledTextPatterns().terminalName; }
const RE2& programPathPattern() { return compiledTextPatterns().programPath; }
const RE2& hostAliasPattern() { return compiledTextPatterns().hostAlias; }

// Called only for the effect of the first use.
void compilePatterns() { compiledTextPatterns(); }

}  // namespace kuvo::mac
