#pragma once

namespace tandrel {

// Copies what a file or folder carries beside its content and rights: the user's extended
// attributes and its access control lists (ACLs; a folder's default ACL too). Security labels
// and capabilities stay behind, as the copy belongs to whoever runs the program. 0, or the
// errno of the first that the destination did not take (ENOTSUP where its file system keeps
// none); the others are copied all the same.
int copyAttributes(int from, int to);

}  // namespace tandrel
