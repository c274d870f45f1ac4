/*
 * A client of the helper's socket for the integration tests, with a code identity of its own
 * written at build time so that the helper can be told to trust it. It connects to the socket
 * named by its first argument, then relays: bytes on stdin go to the socket, bytes from the socket
 * go to stdout. It exits when the helper closes the connection (status 0) or stdin ends (status 0,
 * closing the connection); status 1 when it cannot connect. Like the application, it first closes
 * every descriptor it inherited beyond the standard three and then, started setgid (secure mode),
 * makes itself non-dumpable, so that no process of its user can attach to it later; otherwise it
 * stays readable to a helper of its own user (unlike the application it leaves a socket on 0 to 2
 * in place, so the helper's own refusal of one is what the tests see).
 * A chunk on stdin that starts with "EXEC " is not relayed: the client execs the program named by
 * the rest of the line as "PROGRAM write-fd - FD", its connection still open on FD, as a trusted
 * program that runs another would.
 */
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

static int write_all(int fd, const char* bytes, size_t length, int flags)
{
    while (length > 0) {
        ssize_t wrote = flags ? send(fd, bytes, length, flags) : write(fd, bytes, length);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return -1;
        bytes += wrote;
        length -= (size_t)wrote;
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 2 || strlen(argv[1]) >= sizeof(((struct sockaddr_un*)0)->sun_path)) {
        fprintf(stderr, "usage: %s SOCKET\n", argv[0]);
        return 2;
    }
    syscall(SYS_close_range, 3U, ~0U, 0U);
    if (getauxval(AT_SECURE) != 0)
        prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    struct sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, argv[1], strlen(argv[1]));
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, (const struct sockaddr*)&address, sizeof address) != 0) {
        perror("connect");
        return 1;
    }

    struct pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {fd, POLLIN, 0}};
    char buffer[4096];
    for (;;) {
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (watched[1].revents != 0) {
            ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return 0;
            if (write_all(STDOUT_FILENO, buffer, (size_t)got, 0) != 0)
                return 1;
        }
        if (watched[0].revents != 0) {
            ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer - 1);
            if (got <= 0) {
                close(fd);
                return 0;
            }
            if (got > 5 && memcmp(buffer, "EXEC ", 5) == 0) {
                buffer[got] = '\0';
                buffer[strcspn(buffer, "\n")] = '\0';
                char descriptor[16];
                snprintf(descriptor, sizeof descriptor, "%d", fd);
                execl(buffer + 5, buffer + 5, "write-fd", "-", descriptor, (char*)NULL);
                return 1;
            }
            if (write_all(fd, buffer, (size_t)got, MSG_NOSIGNAL) != 0)
                return 0;
        }
    }
}
