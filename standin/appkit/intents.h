#pragma once

// The stand-in's Intents classes, as far as communication notifications use
// them: a person handle, a person with a name and an avatar image, the
// send-message intent that names the sender and the conversation, and the
// interaction whose donation the system completes on a thread of its own.
// The Intents framework itself opens through the library table
// (standin/darwin/libraries.h), where a test can hide it; with the task's
// communication entitlement (standin/darwin/security.h) both decide whether
// the program may send communication notifications.
//
//   HoldDonations(true);     // donations wait for the test
//   ... the program shows a notification with a sender ...
//   FinishDonations();       // now their completions run
//
// Thread contract: the test functions on the test's thread; the classes are
// thread-safe.

namespace standin::appkit {

// While held, a donation's completion waits for FinishDonations.
void HoldDonations(bool held);
// Completes the held donations without error (on another thread, waited
// for); how many there were.
int FinishDonations();
// How many interactions were donated since the last reset.
int DonatedInteractions();
// Forgets held donations and counts (between tests).
void ResetDonations();

}  // namespace standin::appkit
