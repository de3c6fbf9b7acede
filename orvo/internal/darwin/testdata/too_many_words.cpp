// Sends that pass one argument word more than the message-send entries carry,
// and a float where only words travel (built by the CompileCheck test; with
// KUVO_WITHIN_LIMITS they pass exactly the most allowed, and words, and build).
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_block.h"

// expect-error: orvo: send takes at most 10 argument words
// expect-error: orvo: sendSuper takes at most 8 argument words
// expect-error: orvo: callBlock takes at most 7 argument words
// expect-error: orvo: send passes words only; floats and records need sendTyped

#if defined(KUVO_WITHIN_LIMITS)
#define ONE_WORD_MORE
#define NOT_A_WORD 1
#else
#define ONE_WORD_MORE , 11
#define NOT_A_WORD 0.5
#endif

namespace orvo::darwin {

void tooManyWords(Id obj, Sel cmd) {
  send(obj, "a:b:c:d:e:f:g:h:i:j:", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 ONE_WORD_MORE);
  sendSuper(obj, "OrVoView", cmd, 1, 2, 3, 4, 5, 6, 7, 8 ONE_WORD_MORE);
  callBlock(obj, 1, 2, 3, 4, 5, 6, 7 ONE_WORD_MORE);
  send(obj, "setAlphaValue:", NOT_A_WORD);
}

}  // namespace orvo::darwin
