#include "apps/mac/internal/features/features.h"

#include <gtest/gtest.h>

#include "apps/mac/internal/zibapi/errors.h"
#include "orvo/i18n/catalog.h"

namespace kuvo::features {
namespace {

base::Error reply(int status, std::string code) {
  return zibapi::NewEngineError(zibapi::Error{.Status = status, .Code = std::move(code)});
}

TEST(FailureKindTest, ClassifiesInOrder) {
  struct Case {
    const char* name;
    base::Error err;
    const char* kind;
  };
  const Case cases[] = {
      {"no error", base::Error{}, "unknown"},
      {"plugin down", reply(502, "plugin-down"), "down"},
      {"502 with another code", reply(502, "busy"), "api"},
      {"plugin timeout", reply(504, "plugin-timeout"), "timeout"},
      {"504 with another code", reply(504, ""), "api"},
      {"404 with a code", reply(404, "plugin-down"), "missing"},
      {"404 wrapped", base::Wrap(reply(404, ""), "load"), "missing"},
      {"other status", reply(500, "oops"), "api"},
      {"transport wrapping malformed",
       zibapi::NewTransportError(base::Wrap(zibapi::ErrMalformedResponse(), "read")),
       "unreachable"},
      {"malformed with a detail", base::WithDetail(zibapi::ErrMalformedResponse(), "not an object"),
       "bad-answer"},
      {"same text but another value", base::Error::New("zibapi: malformed response"), "unknown"},
      {"plain error", base::Error::New("boom"), "unknown"},
  };
  for (const Case& c : cases) EXPECT_EQ(FailureKind(c.err), c.kind) << c.name;
}

std::string gLocale;
std::string currentLocale() { return gLocale; }

TEST(LangTest, EnglishOnlyForEnLocales) {
  orvo::i18n::SetLocaleFunc(nullptr);
  EXPECT_EQ(Lang(), "zh-Hans") << "no locale function";
  orvo::i18n::SetLocaleFunc(&currentLocale);
  struct Case {
    const char* locale;
    const char* lang;
  };
  const Case cases[] = {{"en-GB", "en"},       {"en", "en"},      {"e", "zh-Hans"},
                        {"", "zh-Hans"},       {"fr", "zh-Hans"}, {"ja", "zh-Hans"},
                        {"zh-Hans", "zh-Hans"}};
  for (const Case& c : cases) {
    gLocale = c.locale;
    EXPECT_EQ(Lang(), c.lang) << c.locale;
  }
  orvo::i18n::SetLocaleFunc(nullptr);
}

}  // namespace
}  // namespace kuvo::features
