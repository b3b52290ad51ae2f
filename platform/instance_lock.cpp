// The single-instance lock file and the raise-request socket beside it.
// Owns the lock's file descriptor and the listening socket of this process.
#include "platform/instance_lock.h"

#include "platform/big5.h"
#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

static int lock_fd = -1;
static int raise_fd = -1;
static std::string raise_path;
static pid_t raise_owner = 0; // a forked child never removes its parent's socket

// The lock's name as a file name: UTF-8, with '/' made harmless.
static std::string lock_base_path(const char *name)
{
    std::string file = big5_to_utf8(name);
    for (char &c : file)
        if (c == '/')
            c = '_';
    if (file.empty() || file == "." || file == "..")
        file = "game";
    return get_runtime_dir() + "/" + file;
}

static int make_socket_address(const std::string &path, sockaddr_un *address)
{
    memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof address->sun_path)
        return 0;
    memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return 1;
}

static void send_raise_request(const std::string &path)
{
    sockaddr_un address;
    if (!make_socket_address(path, &address))
        return;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sendto(fd, "raise", 5, MSG_DONTWAIT, (const sockaddr *)&address, sizeof address);
    close(fd);
}

// Only the lock's holder gets here, so a socket file left by a crashed run can
// be removed safely.
static void open_raise_socket(const std::string &path)
{
    sockaddr_un address;
    if (!make_socket_address(path, &address))
        return;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    unlink(path.c_str());
    if (bind(fd, (const sockaddr *)&address, sizeof address) != 0) {
        close(fd);
        return;
    }
    raise_fd = fd;
    raise_path = path;
    raise_owner = getpid();
}

int acquire_instance_lock(const char *name)
{
    release_instance_lock();
    std::string base = lock_base_path(name);
    int fd = open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Without a lock file the game still runs, as a single instance cannot be told.
    if (fd < 0)
        return INSTANCE_FIRST;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        close(fd);
        if (error != EWOULDBLOCK)
            return INSTANCE_FIRST;
        send_raise_request(base + ".raise");
        return INSTANCE_SECOND;
    }
    lock_fd = fd;
    open_raise_socket(base + ".raise");
    return INSTANCE_FIRST;
}

void release_instance_lock()
{
    if (raise_fd >= 0) {
        close(raise_fd);
        if (raise_owner == getpid())
            unlink(raise_path.c_str());
        raise_fd = -1;
        raise_path.clear();
    }
    // The lock file stays: removing it could let two runs lock different files.
    if (lock_fd >= 0) {
        close(lock_fd);
        lock_fd = -1;
    }
}

int take_raise_request()
{
    if (raise_fd < 0)
        return 0;
    int got = 0;
    char buffer[16];
    while (recv(raise_fd, buffer, sizeof buffer, MSG_DONTWAIT) >= 0)
        got = 1;
    return got;
}
