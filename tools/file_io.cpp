// formtool's file plumbing: writes that replace a file whole or go in place, links followed,
// inputs opened without waiting, and the mode of what is written.
#include "tools/file_io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The permission bits the file at path is to have after a replace: those it has, or for a new
// file those the umask leaves of 0666, as open(O_CREAT) would give it.
mode_t mode_for(const std::string &path)
{
    struct stat st = {};
    if (::stat(path.c_str(), &st) == 0)
        return st.st_mode & 0777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Closes fd; a close that fails turns a success into a failure with its errno.
bool close_keeping(int fd, bool ok)
{
    int saved = errno;
    if (::close(fd) != 0 && ok)
        return false;
    errno = saved;
    return ok;
}

} // namespace

bool file_io_write_all(int fd, const std::string &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool file_io_follow_links(std::string *path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st = {};
        if (::lstat(path->c_str(), &st) != 0)
            return errno == ENOENT;
        if (!S_ISLNK(st.st_mode))
            return true;
        std::vector<char> target(PATH_MAX);
        ssize_t n = ::readlink(path->c_str(), target.data(), target.size());
        if (n < 0)
            return false;
        if (static_cast<std::size_t>(n) == target.size()) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::string link(target.data(), static_cast<std::size_t>(n));
        std::size_t slash = path->rfind('/');
        if (!link.empty() && link[0] != '/' && slash != std::string::npos)
            link = path->substr(0, slash + 1) + link;
        *path = link;
    }
    errno = ELOOP;
    return false;
}

bool file_io_replace(const std::string &path, const std::string &bytes)
{
    const mode_t mode = mode_for(path);
    std::string temp = path + ".tmpXXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0)
        return false;
    bool ok = close_keeping(fd, file_io_write_all(fd, bytes) && fchmod(fd, mode) == 0);
    if (ok && std::rename(name.data(), path.c_str()) == 0)
        return true;
    int saved = errno;
    std::remove(name.data());
    errno = saved;
    return false;
}

bool file_io_write(const std::string &path, const std::string &bytes)
{
    struct stat st = {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // Opened through its links, which also finds what a link of /proc names (/dev/stdout).
        int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        return fd >= 0 && close_keeping(fd, file_io_write_all(fd, bytes));
    }
    std::string target = path;
    return file_io_follow_links(&target) && file_io_replace(target, bytes);
}

int file_io_open_input(const std::string &path, std::string *problem)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *problem = std::string("cannot open: ") + std::strerror(errno);
        return -1;
    }
    struct stat st = {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *problem = "not a regular file";
        ::close(fd);
        return -1;
    }
    return fd;
}

bool file_io_read(const std::string &path, std::size_t max, std::string *text, std::string *problem)
{
    int fd = file_io_open_input(path, problem);
    if (fd < 0)
        return false;
    text->clear();
    char buffer[65536];
    while (text->size() <= max) {
        std::size_t want = std::min(sizeof buffer, max + 1 - text->size());
        ssize_t n = ::read(fd, buffer, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *problem = std::string("cannot read: ") + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        text->append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}
