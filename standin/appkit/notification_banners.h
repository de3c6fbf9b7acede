#pragma once

// On an X display, each notification the centre delivers shows as a banner
// at the top right of the screen, below the menu-bar strip, named after its
// title; a click answers it as the user's click on a Mac's banner does (the
// default action reaches the centre's delegate) and dismisses it. Removing a
// delivered notification takes its banner away. Offscreen there are no
// banners; tests answer notifications with RespondToNotification.
//
// Thread contract: Show and Hide on any thread; the input on the main thread.

#include <string>
#include <vector>

#include "standin/appkit/user_notifications.h"
#include "standin/appkit/x11_input.h"

namespace standin::appkit {

inline constexpr char kDefaultActionIdentifier[] =
    "com.apple.UNNotificationDefaultActionIdentifier";

// Shows a banner for the delivered notification, in place of an older one
// with its identifier; nothing without a display.
void ShowNotificationBanner(const DeliveredNotification& notification);
// Takes away the banners of these identifiers, or every banner (all).
void HideNotificationBanners(const std::vector<std::string>& identifiers, bool all);

// Takes the X input meant for a banner; false for input of other windows.
bool NotificationBannerInput(const XInput& input);

}  // namespace standin::appkit
