// INPersonHandle, INImage, INPerson, INSendMessageIntent and INInteraction.

#include "standin/appkit/intents.h"

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "standin/appkit/install.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/block.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/message.h"
#include "standin/darwin/runtime.h"

namespace standin::appkit {
namespace {

using darwin::ClassBuilder;
using darwin::ClassRec;
using darwin::Hold;
using darwin::Id;
using darwin::Send;
using darwin::Word;

// A donation takes one of two paths: with held false its completion runs inside the donate call,
// with held true the block waits in the list, which owns one reference to it.
struct Donations {
  std::mutex mu;  // guards everything below
  bool held = false;
  int donated = 0;
  std::vector<Id> waiting;  // copied completion blocks
};

Donations& donations() {
  // Allocated and not deleted, so no destructor runs at exit while another thread may still use
  // the mutex.
  static auto* d = new Donations();
  return *d;
}

// Runs the completion on a thread of the system's, as Intents does, and
// waits for it.
void complete(Id block) {
  // Takes over the caller's reference to the block. The new thread gets its own pool, so objects
  // the completion autoreleases are drained before the thread ends. The zero argument is a nil
  // error, meaning success.
  std::thread t([block] {
    void* pool = darwin::PoolPush();
    darwin::InvokeBlock<void(Id)>(block, Id{0});
    darwin::PoolPop(pool);
  });
  // The join must come before the release, or the block could go away while running. Because this
  // blocks, callers must not hold the mutex: a completion that donates again would deadlock.
  t.join();
  darwin::BlockRelease(block);
}

Id initHandle(darwin::Object& self, Id value, Word type) {
  Send<void>(self.AsId(), "setValue:", value);
  Send<void>(self.AsId(), "setType:", type);
  return self.AsId();
}

// The autorelease balances the reference from alloc, so the caller gets an object it doesn't own.
Id imageWithData(ClassRec& cls, Id data) {
  Id image = Send<Id>(Send<Id>(cls.AsId(), "alloc"), "init");
  Send<void>(image, "setImageData:", data);
  darwin::Autorelease(image);
  return image;
}

// The unnamed parameters are ignored but must stay, since they keep the later arguments in the
// positions the selector gives them.
Id initPerson(darwin::Object& self, Id handle, Id, Id displayName, Id image, Id,
              Id customIdentifier, Word isMe, Word) {
  Send<void>(self.AsId(), "setPersonHandle:", handle);
  Send<void>(self.AsId(), "setDisplayName:", displayName);
  Send<void>(self.AsId(), "setImage:", image);
  Send<void>(self.AsId(), "setCustomIdentifier:", customIdentifier);
  Send<void>(self.AsId(), "setIsMe:", isMe);
  return self.AsId();
}

Id initIntent(darwin::Object& self, Id, Word, Id content, Id, Id conversation, Id, Id sender, Id) {
  Send<void>(self.AsId(), "setContent:", content);
  Send<void>(self.AsId(), "setConversationIdentifier:", conversation);
  Send<void>(self.AsId(), "setSender:", sender);
  return self.AsId();
}

Id initInteraction(darwin::Object& self, Id intent, Id) {
  Send<void>(self.AsId(), "setIntent:", intent);
  return self.AsId();
}

void donate(darwin::Object&, Id block) {
  // Copied before the lock is taken, since a block may live on the caller's stack and a held one
  // outlives this call.
  Id copied = block == 0 ? 0 : Send<Id>(block, "copy");
  {
    std::lock_guard lock(donations().mu);
    // Counts donations without a completion too, held or not.
    ++donations().donated;
    if (donations().held) {
      if (copied != 0) donations().waiting.push_back(copied);
      return;
    }
  }
  if (copied != 0) complete(copied);
}

}  // namespace

// Passing false doesn't run the blocks already waiting; they stay until FinishDonations or
// ResetDonations.
void HoldDonations(bool held) {
  std::lock_guard lock(donations().mu);
  donations().held = held;
}

// With three donations held, one of them without a completion, this returns 2 while
// DonatedInteractions gives 3.
int FinishDonations() {
  std::vector<Id> waiting;
  {
    std::lock_guard lock(donations().mu);
    // The list is emptied under the lock and run outside it. If a completion donates while the
    // hold is still on, its block joins the fresh list and waits for the next call.
    waiting = std::exchange(donations().waiting, {});
  }
  for (Id block : waiting) complete(block);
  return static_cast<int>(waiting.size());
}

int DonatedInteractions() {
  std::lock_guard lock(donations().mu);
  return donations().donated;
}

void ResetDonations() {
  std::vector<Id> waiting;
  {
    std::lock_guard lock(donations().mu);
    waiting = std::exchange(donations().waiting, {});
    donations().held = false;
    donations().donated = 0;
  }
  // These completions are dropped without being called; only their references are given back.
  for (Id block : waiting) darwin::BlockRelease(block);
}

// The hold option decides what a setter does with an object: strings and data are copied, other
// objects retained. The init functions go through these setters, so ownership is settled here.
void DefineIntents(darwin::Runtime& rt) {
  ClassBuilder<darwin::Object>(rt, "INPersonHandle", "NSObject")
      .Property<Word>({.name = "value", .hold = Hold::Copy})
      .Property<Word>({.name = "type"})
      .Method<&initHandle>("initWithValue:type:");
  ClassBuilder<darwin::Object>(rt, "INImage", "NSObject")
      .Property<Word>({.name = "imageData", .hold = Hold::Copy})
      .ClassMethod<&imageWithData>("imageWithImageData:");
  ClassBuilder<darwin::Object>(rt, "INPerson", "NSObject")
      .Property<Word>({.name = "personHandle", .hold = Hold::Retain})
      .Property<Word>({.name = "displayName", .hold = Hold::Copy})
      .Property<Word>({.name = "image", .hold = Hold::Retain})
      .Property<Word>({.name = "customIdentifier", .hold = Hold::Copy})
      .Property<Word>({.name = "isMe"})
      .Method<&initPerson>(
          "initWithPersonHandle:nameComponents:displayName:image:contactIdentifier:"
          "customIdentifier:isMe:suggestionType:");
  ClassBuilder<darwin::Object>(rt, "INSendMessageIntent", "NSObject")
      .Property<Word>({.name = "content", .hold = Hold::Copy})
      .Property<Word>({.name = "conversationIdentifier", .hold = Hold::Copy})
      .Property<Word>({.name = "sender", .hold = Hold::Retain})
      .Method<&initIntent>(
          "initWithRecipients:outgoingMessageType:content:speakableGroupName:"
          "conversationIdentifier:serviceName:sender:attachments:");
  ClassBuilder<darwin::Object>(rt, "INInteraction", "NSObject")
      .Property<Word>({.name = "intent", .hold = Hold::Retain})
      .Property<Word>({.name = "direction"})
      .Method<&initInteraction>("initWithIntent:response:")
      .Method<&donate>("donateInteractionWithCompletion:");
}

}  // namespace standin::appkit
