// Sends that pass one argument word more than the message-send entries carry
// (built by the CompileCheck test; with KUVO_WITHIN_LIMITS they pass exactly
// the most allowed, and build).
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_block.h"

// expect-error: orvo: send takes at most 10 argument words
// expect-error: orvo: sendSuper takes at most 8 argument words
// expect-error: orvo: callBlock takes at most 7 argument words

#if defined(KUVO_WITHIN_LIMITS)
#define ONE_WORD_MORE
#else
#define ONE_WORD_MORE , 11
#endif

namespace orvo::darwin {

void tooManyWords(Id obj, Sel cmd) {
  send(obj, "a:b:c:d:e:f:g:h:i:j:", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 ONE_WORD_MORE);
  sendSuper(obj, "OrVoView", cmd, 1, 2, 3, 4, 5, 6, 7, 8 ONE_WORD_MORE);
  callBlock(obj, 1, 2, 3, 4, 5, 6, 7 ONE_WORD_MORE);
}

}  // namespace orvo::darwin
