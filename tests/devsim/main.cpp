// quelmar-devsim: one simulated device on 127.0.0.1 for demos, manual tests and host
// developers' own tests. quelmar-devsim --help tells its options and its control path.
#include "devsim/devsim.h"
#include "devsim/tool.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>

int main(int argc, char **argv)
{
    devsim::ToolOptions opt;
    std::string strError;
    if (!devsim::ParseToolOptions(argc, argv, opt, strError)) {
        std::fprintf(stderr, "quelmar-devsim: %s (try --help)\n", strError.c_str());
        return 2;
    }
    if (opt.help) {
        std::fputs(devsim::ToolHelp(), stdout);
        return 0;
    }

    // Blocked before the server's threads start, so that only sigwait below sees them.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    devsim::Device dev;
    devsim::Tool tool(dev, opt);
    if (!tool.LoadPictures(strError) || !tool.OpenRecord(strError)) {
        std::fprintf(stderr, "quelmar-devsim: %s\n", strError.c_str());
        return 1;
    }
    dev.SetRecording(false);   // the record goes to --record; a long run keeps nothing
    tool.Start();
    if (!dev.Start(opt.port)) {
        std::fprintf(stderr, "quelmar-devsim: cannot listen on 127.0.0.1:%u\n", unsigned(opt.port));
        return 1;
    }
    std::printf("%u\n", dev.Port());
    std::fflush(stdout);

    int nSig = 0;
    sigwait(&set, &nSig);
    tool.Stop();
    dev.Stop();
    return 0;
}
