#pragma once
// The error of the host's file operations. Its text is what the interface
// shows as is, so it carries the system's own wording.
#include <stdexcept>
#include <string>

namespace zindra {

class FileStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws FileStoreError with the system's description of `errorNumber`, for
// instance "Permission denied (os error 13)".
[[noreturn]] void throwOsError(int errorNumber);

}  // namespace zindra
