// quelmar-devsim: one simulated device on 127.0.0.1 for demos and manual tests.
// Usage: quelmar-devsim [port [user [password]]]; prints the port, runs until SIGINT/SIGTERM.
#include "devsim/devsim.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>

int main(int argc, char **argv)
{
    unsigned long ulPort = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 8082;
    const char *pszUser = argc > 2 ? argv[2] : "admin";
    const char *pszPassword = argc > 3 ? argv[3] : "admin123";
    if (ulPort > 65535 || argc > 4) {
        std::fprintf(stderr, "usage: %s [port [user [password]]]\n", argv[0]);
        return 2;
    }

    // Blocked before the server's threads start, so that only sigwait below sees them.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    devsim::Device dev(pszUser, pszPassword);
    dev.SetObserver([](const devsim::Request &req) {
        std::fprintf(stderr, "%s %s -> %d\n", req.method.c_str(), req.uri.c_str(), req.status);
    });
    dev.SetRecording(false);
    if (!dev.Start(static_cast<uint16_t>(ulPort))) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%lu\n", ulPort);
        return 1;
    }
    std::printf("%u\n", dev.Port());
    std::fflush(stdout);

    int nSig = 0;
    sigwait(&set, &nSig);
    dev.Stop();
    return 0;
}
