// formtool's files: what it writes replaced whole through a temporary file (a failed write leaves
// the old file as it was), written through symbolic links to the file they name, devices and
// pipes written in place; what it reads opened without waiting and only when it is a regular
// file. Owns the mode a written file gets: an existing file's, else the one the umask leaves.
#pragma once

#include <cstddef>
#include <string>

// Writes all of bytes to fd, again after EINTR. false with errno set (EIO for a write of 0).
bool file_io_write_all(int fd, const std::string &bytes);

// The name of the file that a write to *path reaches: symbolic links are followed to the name
// they hold, which need not exist yet. false with errno set when a link cannot be read or the
// links go round (ELOOP).
bool file_io_follow_links(std::string *path);

// Replaces the regular file at path, or makes it, through a temporary file in the same folder.
// The file keeps the permission bits of the file it replaces (set-user-ID, set-group-ID and
// sticky bits dropped); a new file gets 0666 less the umask. false with errno set, and with
// any older file and no temporary file left.
bool file_io_replace(const std::string &path, const std::string &bytes);

// Writes bytes to path: a regular file is replaced whole (file_io_replace), through a symbolic
// link the file it names; anything else (a device, a named pipe) is written in place and stays
// what it is. false with errno set.
bool file_io_write(const std::string &path, const std::string &bytes);

// Opens a file to read without waiting (a named pipe without a writer would stop the tool) and
// refuses anything but a regular file, since a pipe or a device may never end. The descriptor,
// which the caller closes; -1 with *problem set ("cannot open: REASON", "not a regular file").
int file_io_open_input(const std::string &path, std::string *problem);

// Reads at most max + 1 bytes of the file (opened as file_io_open_input does) into *text, so
// that the caller can tell a file longer than max. false with *problem set ("cannot open: ...",
// "not a regular file", "cannot read: REASON") and *text unspecified.
bool file_io_read(const std::string &path, std::size_t max, std::string *text,
                  std::string *problem);
