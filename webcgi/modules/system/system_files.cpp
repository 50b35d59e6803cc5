// Files others write (see system_files.h).
#include "system_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int open_regular_file(const std::string &host_path)
{
    // O_NOFOLLOW makes the open fail when the path's last component is a symbolic link.
    const int fd = open(host_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    // Checking the open descriptor rather than the path tests the very file that will be read.
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        return -1;
    }
    return fd;
}

size_t read_up_to(int fd, void *buffer, size_t size)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, static_cast<char *>(buffer) + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means end of file and a negative result means another error; both stop with the
        // bytes gathered so far.
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    return got;
}
