// A camera's vehicle passages while hostile peers are held on the listener (one trickling,
// 500 idle, one sending garbage): latency from the last byte sent to the host's callback,
// beside the same passages to the same listener with no hostile peer, in the same run.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "QUELMARSDK.h"
#include "devsim/devsim.h"
#include "event_test_util.h"
#include "listener_peers.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t PICTURE_BYTES = 100 * 1024;
constexpr double GOAL_MS = 50.0;
// A passage every 30 ms: a run spans more than the 5 s a connection is given, so the idle
// peers' deadlines fall due, and they reconnect, while passages are measured.
constexpr int PACE_MS = 30;

struct Delivery {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<Clock::time_point> at;   // by the index in the plate
    size_t nDelivered = 0;
};

void QUELMAR_CALL OnVehicle(void *, VehicleInfoData *p, void *pUser)
{
    const Clock::time_point t = Clock::now();
    Delivery *d = static_cast<Delivery *>(pUser);
    const int nIndex = atoi(p->PlateAttributeInfo.szPlateNo + 1);
    std::lock_guard<std::mutex> lock(d->mutex);
    if (nIndex >= 0 && static_cast<size_t>(nIndex) < d->at.size())
        d->at[static_cast<size_t>(nIndex)] = t;
    ++d->nDelivered;
    d->cv.notify_all();
}

struct Figures {
    double dMedian = 0;
    double dP99 = 0;
    size_t nLost = 0;
};

// Posts the passages one after another as cameras do, each on its own connection, and
// measures from the moment its last byte was handed to the socket.
Figures Measure(uint16_t wPort, const std::vector<std::string> &requests, Delivery &delivery)
{
    std::vector<Clock::time_point> sent(requests.size());
    {
        std::lock_guard<std::mutex> lock(delivery.mutex);
        delivery.at.assign(requests.size(), Clock::time_point());
        delivery.nDelivered = 0;
    }
    for (size_t i = 0; i < requests.size(); ++i) {
        const int fd = lpeer::Connect(wPort);
        if (fd < 0 || !lpeer::SendAll(fd, requests[i])) {
            fprintf(stderr, "camera could not post\n");
            exit(1);
        }
        sent[i] = Clock::now();
        char buf[512];
        while (recv(fd, buf, sizeof(buf), 0) > 0) {
        }
        close(fd);
        std::this_thread::sleep_until(sent[i] + std::chrono::milliseconds(PACE_MS));
    }
    std::unique_lock<std::mutex> lock(delivery.mutex);
    delivery.cv.wait_for(lock, std::chrono::seconds(30), [&] { return delivery.nDelivered >= requests.size(); });
    Figures f;
    std::vector<double> latency;
    for (size_t i = 0; i < requests.size(); ++i) {
        if (delivery.at[i] == Clock::time_point()) {
            ++f.nLost;
            continue;
        }
        latency.push_back(std::chrono::duration<double, std::milli>(delivery.at[i] - sent[i]).count());
    }
    if (latency.empty())
        return f;
    std::sort(latency.begin(), latency.end());
    f.dMedian = latency[latency.size() / 2];
    f.dP99 = latency[std::min(latency.size() - 1, latency.size() * 99 / 100)];
    return f;
}

void PrintUptime(const char *pszWhen)
{
    std::unique_ptr<FILE, int (*)(FILE *)> p(popen("uptime", "r"), pclose);
    char szLine[256] = "";
    if (p && fgets(szLine, sizeof(szLine), p.get()) != nullptr)
        printf("uptime %s: %s", pszWhen, szLine);
}

} // namespace

int main(int argc, char **argv)
{
    const int nCount = argc > 1 ? atoi(argv[1]) : 200;
    const int nRuns = argc > 2 ? atoi(argv[2]) : 3;
    const std::string strLogDir = (std::filesystem::temp_directory_path() / "quelmar-listener-bench").string();
    std::filesystem::create_directories(strLogDir);
    QUELMAR_SetLogPath(strLogDir.c_str());
    QUELMAR_Init();

    devsim::Device dev;
    if (!dev.Start()) {
        fprintf(stderr, "simulated device did not start\n");
        return 1;
    }
    DeviceInfo info{};
    void *h = QUELMAR_Login("127.0.0.1", dev.Port(), "admin", "admin123", &info);
    if (h == nullptr) {
        fprintf(stderr, "login failed: %d\n", QUELMAR_GetLastError());
        return 1;
    }
    Delivery delivery;
    QUELMAR_SetVehicleInfoCallBack(h, OnVehicle, &delivery);
    const uint16_t wPort = dev.SubscriberPort();

    const std::string strScene = evt::Picture(PICTURE_BYTES, 1);
    const std::string strPlate = evt::Picture(PICTURE_BYTES, 2);
    std::vector<std::string> requests;
    for (int i = 0; i < nCount; ++i) {
        char szPlate[16];
        snprintf(szPlate, sizeof(szPlate), "L%06d", i);
        requests.push_back(evt::HttpRequest(
            evt::kStructurePath,
            evt::VehicleBody(szPlate, 1, {evt::GoodPicture(strScene, 1), evt::GoodPicture(strPlate)})));
    }
    printf("listener_bench: %d vehicle passages of %zu bytes per run, one every %d ms, %d runs, loopback\n",
           nCount, requests[0].size(), PACE_MS, nRuns);
    PrintUptime("at start");
    Measure(wPort, std::vector<std::string>(requests.begin(), requests.begin() + 5), delivery);   // warm-up

    bool bGoal = true;
    for (int nRun = 1; nRun <= nRuns; ++nRun) {
        const Figures quiet = Measure(wPort, requests, delivery);
        Figures held;
        int nHeld = 0;
        int nDrops = 0;
        {
            lpeer::Peer trickle(lpeer::Kind::Trickle, wPort);
            lpeer::Peer idle(lpeer::Kind::Silent, wPort, 500);
            lpeer::Peer garbage(lpeer::Kind::Garbage, wPort);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            held = Measure(wPort, requests, delivery);
            nHeld = trickle.Connected() + idle.Connected() + garbage.Connected();
            nDrops = trickle.Drops() + idle.Drops() + garbage.Drops();
        }
        printf("run %d: held peers %d (1 trickling, 500 idle, 1 garbage), cut at their deadline and back: %d\n", nRun,
               nHeld, nDrops);
        printf("  library, hostile peers held:  last byte -> callback median %.2f ms, p99 %.2f ms, lost %zu\n",
               held.dMedian, held.dP99, held.nLost);
        printf("  baseline, no hostile peer:    last byte -> callback median %.2f ms, p99 %.2f ms, lost %zu\n",
               quiet.dMedian, quiet.dP99, quiet.nLost);
        printf("  ratio held / quiet: median %.2f, p99 %.2f; goal p99 < %.0f ms: %s\n", held.dMedian / quiet.dMedian,
               held.dP99 / quiet.dP99, GOAL_MS, held.dP99 < GOAL_MS && held.nLost == 0 ? "met" : "MISSED");
        bGoal = bGoal && held.dP99 < GOAL_MS && held.nLost == 0;
    }
    PrintUptime("at end");

    QUELMAR_Logout(h);
    dev.Stop();
    QUELMAR_Cleanup();
    std::filesystem::remove_all(strLogDir);
    return bGoal ? 0 : 2;
}
