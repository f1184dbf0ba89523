/*
 * Creates a file and blocks its removal for as long as the object lives. The constructor picks the
 * means by effective user and records either the expected error text or the reason for failing;
 * the destructor reverses it.
 */
#include "unremovable.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "content_tree.h"

namespace lumora::serve_test {
namespace {

bool setImmutable(const std::filesystem::path& file, bool on) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  // Starts from the flags just read, so the file's other attributes are kept.
  flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

Unremovable::Unremovable(std::filesystem::path file) : file_(std::move(file)) {
  writeText(file_, "stuck");
  // Root is not held back by folder permissions, so it needs the immutable flag instead.
  if (::geteuid() == 0) {
    immutable_ = setImmutable(file_, true);
    if (immutable_) {
      why_ = std::strerror(EPERM);
    } else {
      whyNot_ = std::string("cannot make a file immutable here: ") + std::strerror(errno);
    }
    return;
  }
  if (::chmod(file_.parent_path().c_str(), 0500) == 0) {
    why_ = std::strerror(EACCES);
  } else {
    whyNot_ = std::string("cannot take write permission from a folder: ") + std::strerror(errno);
  }
}

Unremovable::~Unremovable() {
  if (immutable_) setImmutable(file_, false);
  if (::geteuid() != 0) ::chmod(file_.parent_path().c_str(), 0700);
}

}  // namespace lumora::serve_test
