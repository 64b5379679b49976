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

// The cause given for a read-only target.
inline constexpr const char* kReadOnlyFile = "Read-only file";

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
//
// An existing file that is read-only (no write permission for this user, or
// no write bit at all, so that it is refused to root too) is refused with
// "Read-only file" and left alone, unless replace_read_only is set; the new
// contents then keep its read-only mode.
std::optional<std::string> store_file(const std::string& path, std::span<const char> bytes,
                                      bool replace_read_only = false);

// What store_file would refuse before writing anything (a missing folder, a
// target that is not a regular file or is read-only), so that a caller can
// say so before spending time on the contents; none when nothing stands in
// the way yet.
std::optional<std::string> target_problem(const std::string& path, bool replace_read_only = false);

// Whether an existing regular file is read-only in the sense above: no write
// bit for anyone (judged by the bits, since root may write to any file), or
// no write permission for the user the program runs as.
bool read_only_file(const std::string& path);

// For the whole process, from its start: a file-size limit makes a write fail
// with "File too large" instead of killing the process (SIGXFSZ ignored), and
// SIGINT, SIGTERM and SIGHUP remove the temporary file being written, if any,
// before the process ends by the signal as it would have. A signal that was
// ignored when the process started stays ignored.
void guard_writes_against_signals();

} // namespace virelle::exporting
