// Stands in for a running launcher in the tests of stopping launcher processes: it says
// "ready" once it is set up, then waits to be signalled.
//
//   launcher-standin [--ignore-term] [--user UID]
//
// --ignore-term ignores SIGTERM, so only SIGKILL ends it; --user drops to that user (and its
// group of the same number) first, which needs root.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ignore-term") == 0) {
            std::signal(SIGTERM, SIG_IGN);
        } else if (std::strcmp(argv[i], "--user") == 0 && i + 1 < argc) {
            const auto user = static_cast<uid_t>(std::strtoul(argv[++i], nullptr, 10));
            if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) {
                std::fprintf(stderr, "cannot become user %u: %s\n", unsigned(user), std::strerror(errno));
                return 1;
            }
        } else {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    std::puts("ready");
    std::fflush(stdout);
    for (;;)
        pause();
}
