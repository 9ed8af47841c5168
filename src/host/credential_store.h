#pragma once
// The system's credential store, where the user's keys are kept. One item per
// secret name (the account) under the application's service name.
#include <memory>
#include <optional>
#include <string>

namespace zindra {

inline constexpr const char* credentialService = "app.zindra.desktop";

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // The value of the item, or nullopt when there is none or the store cannot
  // be reached.
  virtual std::optional<std::string> lookup(const std::string& account) = 0;
  // Creates the item or replaces its value; false when the store could not
  // be reached or refused the item.
  virtual bool store(const std::string& account, const std::string& value) = 0;
  // Deletes the item (one that does not exist is no error); false when the
  // store could not be reached or refused.
  virtual bool clear(const std::string& account) = 0;
};

// The credential store of this platform. Each platform's back end defines it
// in its own file.
std::unique_ptr<CredentialStore> systemCredentialStore();

}  // namespace zindra
