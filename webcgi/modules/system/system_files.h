// Files of the maintenance and log requests that others write (the configuration tool's export,
// the core daemon's log export): opened only when they are regular files, never through a link
// planted in their place, and read whole.
#pragma once
#include <cstddef>
#include <string>

// A regular file at a host path, opened for reading; -1 when it is missing, a link or no regular file.
int open_regular_file(const std::string &host_path);
// Reads up to `size` bytes, as many reads as it takes; the bytes read (fewer at the end of the
// file or on an error).
size_t read_up_to(int fd, void *buffer, size_t size);
