#include "lumora-serve/owned_fd.h"

#include <unistd.h>

#include <cerrno>

namespace lumora::serve {

OwnedFd::~OwnedFd() {
  // errno stays as the failure that made a caller drop its descriptors.
  const int saved = errno;
  if (fd_ >= 0) ::close(fd_);
  errno = saved;
}

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
  if (this != &other) {
    OwnedFd dropped(fd_);
    fd_ = other.release();
  }
  return *this;
}

}  // namespace lumora::serve
