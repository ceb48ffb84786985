// QUELMAR_Cleanup with devices still logged in, passages flowing and one device that has
// stopped answering (its keep-alive and a host call are waiting on it when Cleanup starts).
//
//   cleanup_bench [devices=100] [rounds=3]
//
// The library's figure is Cleanup's time in that state; the baseline is Cleanup's time in
// the same state with every device answering, measured in the same run. Target: 1.5 s.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "QUELMARSDK.h"
#include "devsim/devsim.h"
#include "event_test_util.h"
#include "src/sigleObject.h"
#include "src/test_hooks.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *kKeepAlivePath = "/KEPO/V1.0/System/Security/KeepAlive";
constexpr const char *kLedAudioPath = "/KEPO/V1.0/System/Publishing/VqLedAudio";
constexpr double kTargetSeconds = 1.5;

void OnVehicle(void *, VehicleInfoData *, void *) {}

void *Login(devsim::Device &dev)
{
    DeviceInfo stInfo = {};
    void *lpUserID = QUELMAR_Login("127.0.0.1", dev.Port(), "admin", "admin123", &stInfo);
    if (lpUserID != nullptr)
        QUELMAR_SetVehicleInfoCallBack(lpUserID, OnVehicle, nullptr);
    return lpUserID;
}

// One round: nDevices logins to one simulated device, one more to a second that goes silent
// (when bSilent), passages posted meanwhile; the seconds QUELMAR_Cleanup takes.
double CleanupSeconds(int nDevices, bool bSilent)
{
    devsim::Device many, silent;
    for (devsim::Device *pDev : {&many, &silent}) {
        pDev->SetAuthMode(devsim::AuthMode::DigestLenient);
        pDev->SetRecording(false);
        pDev->Start();
    }
    ns_Marobi::setKeepAlivePeriodForTest(500);
    QUELMAR_Init();
    for (int i = 0; i < nDevices; ++i)
        Login(many);
    void *lpSilent = Login(silent);
    if (bSilent) {
        silent.SetRecording(true);
        silent.AddOverride("*", kKeepAlivePath, devsim::Override::Silence(30000));
        silent.AddOverride("*", kLedAudioPath, devsim::Override::Silence(30000));
        silent.WaitFor("PUT", kKeepAlivePath, 1, 5000);
    }
    std::atomic<bool> bStop{false};
    std::thread poster([&] {
        const std::string strBody = evt::VehicleBody("B1", 1, {evt::GoodPicture(evt::Picture(50000, 1))});
        while (!bStop.load())
            many.PostToSubscriber(evt::kStructurePath, strBody, 2000);
    });
    std::thread caller([&] {
        uint32_t dwLevel = 0;
        QUELMAR_GetLEDAudioLevel(lpSilent, &dwLevel);   // waits on the silent device when it is
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const Clock::time_point tStart = Clock::now();
    QUELMAR_Cleanup();
    const double dSeconds = std::chrono::duration<double>(Clock::now() - tStart).count();
    bStop.store(true);
    poster.join();
    caller.join();
    many.Stop();
    silent.Stop();
    return dSeconds;
}

} // namespace

int main(int argc, char **argv)
{
    const int nDevices = argc > 1 ? atoi(argv[1]) : 100;
    const int nRounds = argc > 2 ? atoi(argv[2]) : 3;
    QUELMAR_SetWriteLogFlag(0);
    printf("cleanup_bench: %d devices logged in, passages flowing, %d rounds\n", nDevices, nRounds);
    double dWorst = 0, dWorstBase = 0;
    for (int r = 0; r < nRounds; ++r) {
        const double dSilent = CleanupSeconds(nDevices, true);
        const double dBase = CleanupSeconds(nDevices, false);
        printf("round %d: one device silent %.3f s, every device answering (baseline) %.3f s\n", r + 1, dSilent,
               dBase);
        dWorst = dSilent > dWorst ? dSilent : dWorst;
        dWorstBase = dBase > dWorstBase ? dBase : dWorstBase;
    }
    printf("worst: library %.3f s, baseline %.3f s, ratio %.2f, target %.1f s: %s\n", dWorst, dWorstBase,
           dWorstBase > 0 ? dWorst / dWorstBase : 0.0, kTargetSeconds, dWorst < kTargetSeconds ? "met" : "NOT met");
    return dWorst < kTargetSeconds ? 0 : 1;
}
