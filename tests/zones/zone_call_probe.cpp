// Makes one file call the way an ordinary program does, for the hook tests (run with and without
// the hook library): prints the call's result and the errno it left, having set errno to EDOM
// before, so an errno that a successful call should not touch shows too.
//   zone_call_probe <op> <args...>
//   unlink P | remove P | unlinkat DIR NAME | rename OLD NEW | renameat2 OLD NEW FLAGS |
//   otrunc P | fopen P | creat P | truncate P LEN | ftruncate P LEN |
//   unlink-later FIRST GO SECOND: unlinks FIRST, waits (up to 20 s) until GO exists, unlinks SECOND
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string op = argv[1];
    long rc = -2;
    int err = 0;
    auto run = [&](auto call) {
        errno = EDOM;
        rc = static_cast<long>(call());
        err = errno;
    };
    if (op == "unlink-later" && argc > 4) {
        if (unlink(argv[2]) != 0) return 3;
        for (int i = 0; i < 20000 && access(argv[3], F_OK) != 0; ++i) usleep(1000);
        run([&] { return unlink(argv[4]); });
    } else if (op == "unlink") {
        run([&] { return unlink(argv[2]); });
    } else if (op == "remove") {
        run([&] { return remove(argv[2]); });
    } else if (op == "unlinkat" && argc > 3) {
        const int dir = open(argv[2], O_RDONLY | O_DIRECTORY);
        run([&] { return unlinkat(dir, argv[3], 0); });
    } else if (op == "rename" && argc > 3) {
        run([&] { return rename(argv[2], argv[3]); });
    } else if (op == "renameat2" && argc > 4) {
        const unsigned flags = static_cast<unsigned>(std::atoi(argv[4]));
        run([&] { return renameat2(AT_FDCWD, argv[2], AT_FDCWD, argv[3], flags); });
    } else if (op == "otrunc") {
        run([&] {
            const int fd = open(argv[2], O_WRONLY | O_TRUNC);
            const int saved = errno;
            if (fd >= 0) close(fd);
            errno = saved;
            return fd >= 0 ? 0 : -1;
        });
    } else if (op == "fopen") {
        run([&] {
            FILE* f = fopen(argv[2], "w");
            const int saved = errno;
            if (f) fclose(f);
            errno = saved;
            return f ? 0 : -1;
        });
    } else if (op == "creat") {
        run([&] {
            const int fd = creat(argv[2], 0644);
            const int saved = errno;
            if (fd >= 0) close(fd);
            errno = saved;
            return fd >= 0 ? 0 : -1;
        });
    } else if (op == "truncate" && argc > 3) {
        run([&] { return truncate(argv[2], std::atol(argv[3])); });
    } else if (op == "ftruncate" && argc > 3) {
        const int fd = open(argv[2], O_RDWR);
        run([&] { return ftruncate(fd, std::atol(argv[3])); });
    } else {
        return 2;
    }
    std::printf("%ld %d\n", rc, err);
    return 0;
}
