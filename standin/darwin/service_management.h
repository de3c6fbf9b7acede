#pragma once

// ServiceManagement's login-item service of the main application
// (SMAppService's mainAppService) with a status the test scripts. The class
// is absent, as on systems before it, until a test makes it present; its
// registration then moves the status to what the test chose (enabled by
// default), or fails with the test's error text; unregistering leaves it not
// registered.
//
// Thread contract: thread-safe.

#include <cstdint>
#include <string>

namespace standin::darwin {

inline constexpr std::int64_t kServiceNotRegistered = 0;
inline constexpr std::int64_t kServiceEnabled = 1;
inline constexpr std::int64_t kServiceRequiresApproval = 2;
inline constexpr std::int64_t kServiceNotFound = 3;

struct LoginItemService {
  std::int64_t status = kServiceNotRegistered;
  // The status a successful registration leaves.
  std::int64_t afterRegister = kServiceEnabled;
  // Non-empty: registering fails with an error of this description.
  std::string registerError;
  int registers = 0;
  int unregisters = 0;
};

// Makes SMAppService present with this state, or (nullptr) absent again.
void SetLoginItemService(const LoginItemService* service);
// The state as the program left it.
LoginItemService CurrentLoginItemService();

}  // namespace standin::darwin
