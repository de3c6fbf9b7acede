#pragma once

// The stand-in's UserNotifications: the current notification centre with its
// delegate, the authorization request (answered from a policy the test
// sets), requests recorded as delivered, removals of delivered and pending
// ones, and the content, sound, request and attachment classes the program
// builds, and the content's update from a message intent that makes it a
// communication notification. As on macOS, the centre calls its completion blocks and its
// delegate on threads of its own: here a new thread per call, which the
// calling function waits for, so the program's hop to the main thread is
// exercised while tests stay deterministic.
//
//   SetNotificationsAllowed(false);       // the user said no
//   HoldAuthorizationAnswer(true);        // the answer waits for the test
//   ... the program shows notifications ...
//   AnswerAuthorization();                // now the blocks run
//   DeliveredNotifications();             // what reached the user
//
// Thread contract: the test functions on the test's thread; the classes are
// thread-safe as UserNotifications is.

#include <cstdint>
#include <string>
#include <vector>

namespace standin::appkit {

// What a request carried when the centre accepted it.
struct DeliveredNotification {
  std::string identifier;
  std::string title;
  std::string subtitle;  // empty when none was set
  std::string body;
  std::string threadIdentifier;  // empty when none was set
  bool sound = false;
  std::vector<std::string> attachments;  // file paths, as they were named
  // A communication notification's sender and conversation, from the
  // intent its content was updated with; all empty for a plain one.
  std::string senderName;
  std::string senderID;
  std::string conversation;
  std::vector<std::uint8_t> avatar;  // the sender's image data
};

// Whether the user allows notifications (the default). Refused, the
// authorization answers no and every request fails with the system's error
// of domain "UNErrorDomain", code 1.
void SetNotificationsAllowed(bool allowed);

// While held, an authorization request waits for AnswerAuthorization.
void HoldAuthorizationAnswer(bool held);
// Answers the held authorization requests (on another thread, waited for).
void AnswerAuthorization();
// How many authorization requests reached the centre.
int AuthorizationRequests();

// The accepted requests still delivered, in the order accepted.
std::vector<DeliveredNotification> DeliveredNotifications();
// The removal calls, in order: "delivered:ID", "pending:ID", "all delivered",
// "all pending".
std::vector<std::string> NotificationRemovals();

// The user answers a delivered notification: its response reaches the
// centre's delegate on another thread (waited for). False when no
// notification has that identifier or there is no delegate.
bool RespondToNotification(const std::string& identifier, const std::string& action);

// Forgets every request, removal, answer and setting (between tests).
void ResetNotifications();

}  // namespace standin::appkit
