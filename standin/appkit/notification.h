#pragma once

// Foundation's notification centres as the stand-in keeps them (the default
// centre, the distributed one and the workspace's), NSNotification, and
// key-value observing as far as the program registers observers: observers
// are recorded per object and key path, and NotifyKeyPath delivers a change
// as AppKit would after the value changed.
//
// Thread contract: posting and registering are thread-safe; observers run
// on the posting thread with no lock held.

#include <string>
#include <string_view>

#include "standin/darwin/types.h"

namespace standin::appkit {

using darwin::Id;

// A new (+1) notification.
Id NewNotification(std::string_view name, Id object);

// The shared centres.
Id DefaultCenter();
Id DistributedCenter();
Id WorkspaceCenter();

// Sends every observer of name (and of object, or of any object) its selector
// with a new notification, in registration order.
void PostNotification(Id center, std::string_view name, Id object);

// Tells every observer of object's keyPath that it changed
// (observeValueForKeyPath:ofObject:change:context:).
void NotifyKeyPath(Id object, std::string_view keyPath);
// How many observers object's keyPath has.
int KeyPathObservers(Id object, std::string_view keyPath);

}  // namespace standin::appkit
