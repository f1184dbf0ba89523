// Folders with an access-control list on the way to the temporary folder. The
// attacker is a local user (daemon) whom a folder's list, or a group the list
// names, lets write there: root refuses the folder, naming daemon and the
// list, and takes a folder whose list, within its mask, lets no one but root
// change it. Each row is also tried as daemon, who renames an entry of root's
// in the listed folder exactly where the rule says they can.
#include <gtest/gtest.h>

#include <endian.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "content_tree.h"
#include "lumora-serve/access_list.h"
#include "lumora-serve/folder_trust.h"
#include "lumora-serve/owned_fd.h"
#include "lumora-serve/private_folder.h"
#include "subprocess.h"
#include "test_user.h"
#include "test_support.h"

namespace lumora::serve_test {
namespace {

using namespace std::chrono_literals;
using serve::AclEntry;
using serve::OwnedFd;

std::string entryBytes(std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
  const posix_acl_xattr_entry e{htole16(tag), htole16(perm), htole32(id)};
  return {reinterpret_cast<const char*>(&e), sizeof e};
}

bool number(const std::string& s) { return s.find_first_not_of("0123456789") == std::string::npos; }

// A list in setfacl's short form ("u::rwx,u:daemon:r-x,g::r-x,m::rwx,o::r-x")
// as the kernel's xattr value; a qualifier is a name or a number.
std::string aclValue(const std::string& text) {
  const posix_acl_xattr_header h{htole32(POSIX_ACL_XATTR_VERSION)};
  std::string value(reinterpret_cast<const char*>(&h), sizeof h);
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    const auto first = item.find(':');
    const auto last = item.rfind(':');
    const std::string kind = item.substr(0, first);
    const std::string who = item.substr(first + 1, last - first - 1);
    const std::string rwx = item.substr(last + 1);
    const std::uint16_t perm = (rwx[0] == 'r' ? ACL_READ : 0) | (rwx[1] == 'w' ? ACL_WRITE : 0) |
                               (rwx[2] == 'x' ? ACL_EXECUTE : 0);
    auto id = static_cast<std::uint32_t>(ACL_UNDEFINED_ID);
    std::uint16_t tag = kind == "m" ? ACL_MASK : ACL_OTHER;
    if (kind == "u") {
      tag = who.empty() ? ACL_USER_OBJ : ACL_USER;
      if (!who.empty()) id = number(who) ? std::stoul(who) : ::getpwnam(who.c_str())->pw_uid;
    } else if (kind == "g") {
      tag = who.empty() ? ACL_GROUP_OBJ : ACL_GROUP;
      if (!who.empty()) id = number(who) ? std::stoul(who) : ::getgrnam(who.c_str())->gr_gid;
    }
    value += entryBytes(tag, perm, id);
  }
  return value;
}

// --- the rule, as root and as daemon

struct AclCase {
  const char* name;
  const char* listOn;  // "u/t", the temporary folder, or "u", the folder it is in
  const char* list;    // the access list of listOn
  const char* who;     // who the refusal names, exactly; nullptr: accepted
  mode_t mode = 0755;  // t's before the list is set, which sets its rwx bits
  bool attackersGroup = false;  // t's group is daemon's
  bool viaTempBase = false;     // checked through openTempBase too
};

void PrintTo(const AclCase& c, std::ostream* os) { *os << c.name; }

// base/u/t, root's, with the row's list set, and a file of root's in the
// listed folder for daemon to try to rename.
class FolderTrustAcl : public ::testing::TestWithParam<AclCase> {
 public:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the folder rule is root's: these tests need root";
    const auto a = userNamed(Attacker);
    if (::access(SetPriv, X_OK) != 0 || !a) GTEST_SKIP() << "needs " << SetPriv << " and a user " << Attacker;
    attacker = *a;
    const AclCase& c = GetParam();
    base = folder(std::filesystem::canonical(dir.path()), 0755);
    folder(base / "u", 0755);
    tmp = folder(base / "u" / "t", c.mode, 0, c.attackersGroup ? attacker.gid : 0);
    listed = base / c.listOn;
    writeText(listed / "kept", "root's");
    const std::string value = aclValue(c.list);
    if (::setxattr(listed.c_str(), "system.posix_acl_access", value.data(), value.size(), 0) != 0) {
      if (errno == ENOTSUP) GTEST_SKIP() << "the file system of " << listed << " keeps no access-control lists";
      FAIL() << "cannot set " << c.list << " on " << listed << ": " << std::strerror(errno);
    }
  }
  // Whether daemon, from a process of their own, can rename root's file aside.
  bool attackerRenames() const {
    std::vector<std::string> args = asUser(attacker);
    args.insert(args.end(), {"/bin/mv", "-T", (listed / "kept").string(), (listed / "aside").string()});
    Subprocess mv(SetPriv, args, base / "attacker.txt");
    return mv.wait(30s) == 0;
  }
  testing::TempDir dir;
  std::filesystem::path base;
  std::filesystem::path tmp;
  std::filesystem::path listed;
  User attacker;
};

TEST_P(FolderTrustAcl, NamesWhomTheListLetsWriteAndTakesAFolderItLetsNoOneElse) {
  const AclCase& c = GetParam();
  const OwnedFd fd(::open(tmp.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(fd);
  const auto other = serve::otherWriter(fd.get(), 0);
  if (c.who) {
    ASSERT_TRUE(other) << "taken";
    EXPECT_EQ(other->folder, listed.string());
    EXPECT_EQ(other->who, c.who);
  } else {
    EXPECT_FALSE(other) << other->folder << " can be changed by " << other->who;
  }

  if (c.viaTempBase && c.who) {
    try {
      serve::openTempBase("TMPDIR", tmp.string(), 0);
      ADD_FAILURE() << tmp << " was taken";
    } catch (const std::runtime_error& e) {
      const std::string said = e.what();
      EXPECT_NE(said.find("the temporary folder " + tmp.string() + " (TMPDIR) is not root's alone: " +
                          listed.string() + " can be changed by " + c.who),
                std::string::npos)
          << said;
    }
  } else if (c.viaTempBase) {
    const serve::TempBase got = serve::openTempBase("TMPDIR", tmp.string(), 0);
    EXPECT_TRUE(got.fd);
    EXPECT_EQ(got.path, tmp);
  }

  EXPECT_EQ(attackerRenames(), c.who != nullptr) << Attacker << " can do other than the rule says";
}

constexpr const char* ListedUser = "daemon (an access-control list lets them write, and it is not sticky)";

INSTANTIATE_TEST_SUITE_P(
    Lists, FolderTrustAcl,
    ::testing::Values(
        AclCase{"named_user_writes", "u/t", "u::rwx,u:daemon:rwx,g::r-x,m::rwx,o::r-x", ListedUser, 0755, false, true},
        // The mask limits every named entry and the owning group.
        AclCase{"writers_beyond_the_mask", "u/t", "u::rwx,u:daemon:rwx,g::rwx,m::r-x,o::r-x", nullptr, 0755, false,
                true},
        // The mode's group bits (0775) are the mask, which lets no one else write.
        AclCase{"mask_writes_but_no_entry_does", "u/t", "u::rwx,u:daemon:r-x,g::r-x,m::rwx,o::r-x", nullptr},
        AclCase{"owning_group_writes", "u/t", "u::rwx,g::rwx,g:root:r-x,m::rwx,o::r-x",
                "the group daemon (it is group-writable, and not sticky)", 0755, true},
        AclCase{"named_group_writes", "u/t", "u::rwx,g::r-x,g:daemon:rwx,m::rwx,o::r-x",
                "the group daemon (an access-control list lets it write, and it is not sticky)"},
        // An entry for the owner is not looked at: the owner's own bits are.
        AclCase{"named_owner_writes", "u/t", "u::rwx,u:root:rwx,g::r-x,m::rwx,o::r-x", nullptr},
        AclCase{"named_user_writes_in_a_sticky_folder", "u/t", "u::rwx,u:daemon:rwx,g::r-x,m::rwx,o::r-x", nullptr,
                01755},
        AclCase{"named_user_writes_in_the_folder_above", "u", "u::rwx,u:daemon:rwx,g::r-x,m::rwx,o::r-x", ListedUser,
                0755, false, true}),
    [](const auto& p) { return std::string(p.param.name); });

// --- the value the kernel keeps, which a file system checks before it keeps it

struct ValueCase {
  const char* name;
  std::function<std::string()> value;
  bool valid;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class FolderTrustAclValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(FolderTrustAclValue, TakesOnlyAListOfTheKernelsForm) {
  const ValueCase& c = GetParam();
  EXPECT_EQ(serve::parseAccessList(c.value()).has_value(), c.valid);
}

const std::string Valid = "u::rwx,g::r-x,g:4242:rwx,m::r-x,o::r--";

INSTANTIATE_TEST_SUITE_P(
    Values, FolderTrustAclValue,
    ::testing::Values(
        ValueCase{"without_named_entries_or_mask", [] { return aclValue("u::rwx,g::r-x,o::r-x"); }, true},
        ValueCase{"another_version",
                  [] {
                    std::string v = aclValue(Valid);
                    v[0] = 1;
                    return v;
                  },
                  false},
        ValueCase{"part_of_an_entry",
                  [] {
                    std::string v = aclValue(Valid);
                    v.pop_back();
                    return v;
                  },
                  false},
        ValueCase{"no_header", [] { return std::string(); }, false},
        ValueCase{"no_entries", [] { return aclValue(""); }, false},
        ValueCase{"unknown_tag", [] { return aclValue(Valid) + entryBytes(0x40, ACL_WRITE, 1); }, false},
        ValueCase{"named_entry_without_mask", [] { return aclValue("u::rwx,u:root:rwx,g::r-x,o::r-x"); }, false},
        ValueCase{"two_masks", [] { return aclValue("u::rwx,g::r-x,g:root:rwx,m::r-x,m::rwx,o::r-x"); }, false},
        ValueCase{"no_owning_group", [] { return aclValue("u::rwx,g:root:rwx,m::r-x,o::r-x"); }, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(FolderTrustAclEntries, ReadsEachEntrysTagPermissionAndId) {
  const auto got = serve::parseAccessList(aclValue(Valid));
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 5u);
  const AclEntry& named = (*got)[2];
  EXPECT_EQ(named.tag, ACL_GROUP);
  EXPECT_EQ(named.perm, ACL_READ | ACL_WRITE | ACL_EXECUTE);
  EXPECT_EQ(named.id, 4242u);
  EXPECT_EQ((*got)[3].tag, ACL_MASK);
  EXPECT_EQ((*got)[3].perm, ACL_READ | ACL_EXECUTE);
  EXPECT_EQ((*got)[4].perm, ACL_READ);
}

}  // namespace
}  // namespace lumora::serve_test
