#pragma once
// Replacing a file's contents so that nothing is lost: the bytes go to a new
// temporary file beside the target, every byte written and flushed to the
// disk, and only then does the temporary take the target's name. Any failure
// leaves the old file as it was and removes the temporary.
//
// Paths are bytes as the operating system takes them (no text conversion),
// so a name in any encoding is written exactly where it says.

#include <optional>
#include <span>
#include <string>

namespace virelle::exporting {

// The cause of a failure in the operating system's words ("No space left on
// device", "Permission denied", "File too large") or ours where its words
// would mislead ("Folder does not exist", "Not a regular file (a named
// pipe)"); none when the file was stored.
//
// A target that is a symbolic link is followed: the file it leads to gets
// the new contents and the link stays. A target that exists and is not a
// regular file (a folder, a named pipe, a device, a socket) is refused and
// left alone. A replaced file keeps its permissions; a new one gets those
// the process's umask allows.
std::optional<std::string> store_file(const std::string& path, std::span<const char> bytes);

// What store_file would refuse before writing anything (a missing folder, a
// target that is not a regular file), so that a caller can say so before
// spending time on the contents; none when nothing stands in the way yet.
std::optional<std::string> target_problem(const std::string& path);

} // namespace virelle::exporting
