// The extended attributes a file keeps when a save replaces it by a new
// file: its access control list and the attributes users and programs put
// on it. A rename would leave them on the old file, so they are copied
// onto the new one before it takes the old one's place.
#pragma once

namespace kestrune {

// Makes the extended attributes of `to` those of `from`: every attribute of
// `from` is set on `to` (the access ACL, system.posix_acl_access, and the
// user.*, trusted.* and security.* ones), and those `to` has that `from`
// lacks (an ACL the new file took from its folder's default) are removed.
// The SELinux label (security.selinux) is the system's to give a new file
// and is left to it. A file system without extended attributes has none
// to keep. False with errno set when one could not be read, set or
// removed; `to` is then to be thrown away.
bool copyExtendedAttributes(int from, int to);

}  // namespace kestrune
