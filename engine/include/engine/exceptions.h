// The engine's exceptions.
//
// EGeneralError is the general failure (a file that cannot be opened, an
// unknown archive version); EArchiver and its descendants are the archive
// failures the error policy knows; EAbort is the silent abort that ends an
// operation the user cancelled and that no front end reports.
#pragma once

#include <stdexcept>
#include <string>

namespace zindora {

class EGeneralError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EArchiver : public EGeneralError {
 public:
  using EGeneralError::EGeneralError;
};
class EArchiverUncompress : public EArchiver {
 public:
  using EArchiver::EArchiver;
};
class EArchiverBadCRC : public EArchiver {
 public:
  using EArchiver::EArchiver;
};
class EArchiverBadKey : public EArchiver {
 public:
  using EArchiver::EArchiver;
};
class EArchiverCompress : public EArchiver {
 public:
  using EArchiver::EArchiver;
};

// The user cancelled; the operation ends quietly.
class EAbort : public std::exception {
 public:
  [[nodiscard]] const char* what() const noexcept override { return "Operation aborted"; }
};

}  // namespace zindora
