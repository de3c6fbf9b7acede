#pragma once

// Channel streams values from a bound method to the page that called it,
// while the call runs. A method takes `orvo::Channel<T>*` as a parameter; the
// page passes a channel it made, and each Send reaches the page as one value:
//
//   base::Error Watch(orvo::Channel<Progress>* progress) {
//     for (int i = 0; i <= 100; i += 10)
//       if (base::Error err = progress->Send({.Percent = i}); err) return err;  // page left
//     return {};
//   }
//
// Send waits while a fixed amount of sent data is unacknowledged by the page
// (never on the main thread). The channel closes when the method returns (the
// page then sees its end before the reply), when the page closes it, or when
// the page goes away; Send then fails with "orvo: channel closed". A Channel
// that the bridge did not make (a default-constructed one) fails every Send
// and ignores Close.
//
// Thread contract: Send and Close may be called from any thread.

#include <memory>
#include <string>
#include <utility>

#include "base/error.h"
#include "orvo/internal/tsgen/codec.h"
#include "orvo/internal/tsgen/describe.h"

namespace orvo {

BASE_DEFINE_ERROR(ErrChannelClosed, "orvo: channel closed");

// The application side of an open channel; the window layer implements it.
class channelSink {
 public:
  virtual ~channelSink() = default;
  // Sends one value already written as JSON.
  virtual base::Error send(std::string json) = 0;
  // Closes from the application side; the page sees the end.
  virtual void closeFromApp() = 0;
};

template <class T>
class Channel {
 public:
  Channel() = default;

  base::Error Send(const T& value) {
    if (c == nullptr) return ErrChannelClosed();
    base::Result<std::string> json = tsgen::Encode(tsgen::TypeOf<T>(), &value);
    if (!json) {
      return base::Error::Wrapping("orvo: cannot encode channel value: " + json.error().Message(),
                                   json.error());
    }
    return c->send(std::move(*json));
  }
  void Close() {
    if (c != nullptr) c->closeFromApp();
  }

  // Attaches the channel the call opened (the bridge's channel parameter hook).
  void init(std::shared_ptr<channelSink> sink) { c = std::move(sink); }
  static const tsgen::Type* valueType() { return tsgen::TypeOf<T>(); }

 private:
  std::shared_ptr<channelSink> c;
};

namespace tsgen::detail {

template <class T>
struct Describe<Channel<T>> {
  static void fill(Type& t) {
    t.Kind = Kind::Struct;
    t.IsChannel = true;
    t.Name = "orvo.Channel[" + TypeOf<T>()->Name + "]";
  }
};

}  // namespace tsgen::detail

}  // namespace orvo
