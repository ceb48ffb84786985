// Vehicle passages with two 200 KB pictures each, posted back to back over loopback by one
// client: events per second reaching the host's callback and the latency from the first
// byte sent to the callback; the same bytes to a TCP sink that only reads them, in rounds
// that alternate with the library's, and to a second sink that asks for the receive buffer
// the listener asks for. Then a passage over 1 MiB posted in turns from a plain socket and
// by libcurl, whose latencies must match.
// Usage: event_bench [passages]   (3000 by default: a few hundred take well under a second,
// and one stall of the machine then moves the figure by a tenth)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <curl/curl.h>

#include "QUELMARSDK.h"
#include "base/marobi_func.h"
#include "devsim/devsim.h"
#include "src/eventServer_thread.h"
#include "devsim/direct_curl.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t PICTURE_BYTES = 200 * 1024;
constexpr const char *STRUCTURE_PATH = "/KEPO/V1.0/System/Event/Notification/Structure";

std::string Base64(const std::string &strBytes)
{
    std::string strText(strBytes.size() / 3 * 4 + 8, '\0');
    int n = ns_Marobi::Base64Encode(reinterpret_cast<const uint8_t *>(strBytes.data()),
                                    static_cast<uint32_t>(strBytes.size()), &strText[0]);
    strText.resize(static_cast<size_t>(n));
    return strText;
}

std::string RandomBytes(size_t n, unsigned nSeed)
{
    std::string s(n, '\0');
    srand(nSeed);
    for (char &c : s)
        c = static_cast<char>(rand() & 0xff);
    return s;
}

// One notification as a camera sends it: request line, headers, JSON with the pictures; its
// plate "B000000" is numbered in place before each send.
std::string Notification(const std::string &strScene, const std::string &strPlate)
{
    std::string strBody = std::string("{\"Reference\":\"bench\",\"DeviceID\":\"CAM-1\",\"NotificationType\":1,"
                                      "\"TimeStamp\":1700000000,\"StructureInfo\":{\"ObjInfo\":{\"VehicleNum\":1,"
                                      "\"VehicleInfoList\":[{\"Position\":\"1,2,3,4\",\"TriggerType\":1,"
                                      "\"PlateAttributeInfo\":{\"PlateNo\":\"") +
                          "B000000" +
                          "\",\"Color\":2,\"Type\":1}}]},\"ImageNum\":2,\"ImageInfoList\":["
                          "{\"Index\":1,\"Type\":1,\"Format\":1,\"Width\":1920,\"Height\":1080,\"Size\":" +
                          std::to_string(strScene.size()) + ",\"Data\":\"" + Base64(strScene) +
                          "\"},{\"Index\":2,\"Type\":2,\"Format\":1,\"Width\":400,\"Height\":120,\"Size\":" +
                          std::to_string(strPlate.size()) + ",\"Data\":\"" + Base64(strPlate) + "\"}]}}";
    return "POST " + std::string(STRUCTURE_PATH) +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json;charset=UTF-8\r\nContent-Length: " +
           std::to_string(strBody.size()) + "\r\n\r\n" + strBody;
}

int Connect(uint16_t wPort)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(wPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const std::string &s)
{
    for (size_t nSent = 0; nSent < s.size();) {
        ssize_t n = send(fd, s.data() + nSent, s.size() - nSent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        nSent += static_cast<size_t>(n);
    }
    return true;
}

void ReadUntilClosed(int fd)
{
    char buf[4096];
    while (recv(fd, buf, sizeof(buf), 0) > 0) {
    }
}

// The request both sides are sent, numbered in place before each send. One buffer, as a
// camera sends from: with a string per request, whichever side sent a round first paid for
// reading it cold from memory (several times the other side's cost of the same send).
class NumberedRequest {
public:
    NumberedRequest(const std::string &strScene, const std::string &strPlate)
        : m_strText(Notification(strScene, strPlate)), m_nPlateAt(m_strText.find("\"B000000\"") + 2)
    {
    }
    // The JSON body alone, in the same buffer, for a client that writes its own head.
    const char *Body() const { return m_strText.c_str() + m_strText.find("\r\n\r\n") + 4; }
    size_t BodySize() const { return m_strText.size() - (m_strText.find("\r\n\r\n") + 4); }
    const std::string &For(size_t nIndex)
    {
        char sz[8];
        snprintf(sz, sizeof(sz), "%06zu", nIndex % 1000000);
        memcpy(&m_strText[m_nPlateAt], sz, 6);
        return m_strText;
    }
    size_t Size() const { return m_strText.size(); }

private:
    std::string m_strText;
    size_t m_nPlateAt;
};

// One request per connection, numbered nFrom to nTo - 1: connect, send, wait for the peer to
// close. Returns the moment of each first byte.
std::vector<Clock::time_point> PostAll(uint16_t wPort, NumberedRequest &request, size_t nFrom, size_t nTo,
                                       bool bHalfClose)
{
    std::vector<Clock::time_point> first(nTo - nFrom);
    for (size_t i = nFrom; i < nTo; ++i) {
        const std::string &strText = request.For(i);
        int fd = Connect(wPort);
        if (fd < 0) {
            fprintf(stderr, "connect failed\n");
            exit(1);
        }
        first[i - nFrom] = Clock::now();
        SendAll(fd, strText);
        if (bHalfClose)
            shutdown(fd, SHUT_WR);
        ReadUntilClosed(fd);
        close(fd);
    }
    return first;
}

// One request posted by libcurl, as a camera built on it posts: for a body over 1 MiB it
// sends "Expect: 100-continue" and holds the body back until the listener's interim answer.
bool CurlPost(CURL *pCurl, uint16_t wPort, NumberedRequest &request, size_t nIndex, Clock::time_point &tFirst)
{
    request.For(nIndex);
    const std::string strUrl = "http://127.0.0.1:" + std::to_string(wPort) + STRUCTURE_PATH;
    curl_slist *pHeaders = curl_slist_append(nullptr, "Content-Type: application/json;charset=UTF-8");
    curl_easy_reset(pCurl);
    devsim::GoDirect(pCurl);
    curl_easy_setopt(pCurl, CURLOPT_URL, strUrl.c_str());
    curl_easy_setopt(pCurl, CURLOPT_HTTPHEADER, pHeaders);
    curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, request.Body());
    curl_easy_setopt(pCurl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.BodySize()));
    curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, +[](char *, size_t n, size_t m, void *) { return n * m; });
    curl_easy_setopt(pCurl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(pCurl, CURLOPT_TIMEOUT_MS, 10000L);
    tFirst = Clock::now();
    const CURLcode rc = curl_easy_perform(pCurl);
    curl_slist_free_all(pHeaders);
    return rc == CURLE_OK;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The baseline: accepts and reads each connection to its end, nothing else; with
// nRecvBuffer, each connection asks for that receive buffer first.
class Sink {
public:
    explicit Sink(int nRecvBuffer = 0)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr));
        listen(m_fd, 100);
        socklen_t nLen = sizeof(addr);
        getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &nLen);
        m_wPort = ntohs(addr.sin_port);
        m_thread = std::thread([this, nRecvBuffer] {
            std::vector<char> buf(1 << 20);
            for (;;) {
                int fd = accept(m_fd, nullptr, nullptr);
                if (fd < 0 || m_bStop)
                    break;
                if (nRecvBuffer > 0)
                    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &nRecvBuffer, sizeof(nRecvBuffer));
                while (recv(fd, buf.data(), buf.size(), 0) > 0) {
                }
                close(fd);
            }
        });
    }
    ~Sink()
    {
        m_bStop = true;
        close(Connect(m_wPort));
        m_thread.join();
        close(m_fd);
    }
    uint16_t Port() const { return m_wPort; }

private:
    int m_fd;
    uint16_t m_wPort = 0;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

struct Delivery {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<Clock::time_point> at;
    size_t nDelivered = 0;
    size_t nBadPictures = 0;
    std::atomic<size_t> nPictureBytes{PICTURE_BYTES};   // what each picture must decode to
};

void QUELMAR_CALL OnVehicle(void *, VehicleInfoData *p, void *pUser)
{
    const Clock::time_point t = Clock::now();
    Delivery *d = static_cast<Delivery *>(pUser);
    int nIndex = atoi(p->PlateAttributeInfo.szPlateNo + 1);
    const size_t nBytes = d->nPictureBytes.load();
    bool bWhole = p->udwImageNum == 2 && p->ImageInfoList[0].Size == nBytes && p->ImageInfoList[1].Size == nBytes;
    std::lock_guard<std::mutex> lock(d->mutex);
    if (nIndex >= 0 && static_cast<size_t>(nIndex) < d->at.size())
        d->at[static_cast<size_t>(nIndex)] = t;
    d->nBadPictures += bWhole ? 0 : 1;
    ++d->nDelivered;
    d->cv.notify_all();
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char **argv)
{
    const int nCount = argc > 1 ? atoi(argv[1]) : 3000;
    const std::string strLogDir = (std::filesystem::temp_directory_path() / "quelmar-event-bench").string();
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
    delivery.at.resize(static_cast<size_t>(nCount));
    QUELMAR_SetVehicleInfoCallBack(h, OnVehicle, &delivery);
    const uint16_t wListener = dev.SubscriberPort();

    const std::string strScene = RandomBytes(PICTURE_BYTES, 1);
    const std::string strPlate = RandomBytes(PICTURE_BYTES, 2);
    NumberedRequest request(strScene, strPlate);
    printf("event_bench: %d vehicle notifications of %zu bytes (two pictures of %zu bytes), one client, loopback\n",
           nCount, request.Size(), PICTURE_BYTES);

    // Warm-up: the first connections and allocations are not what is measured. Its numbers
    // lie beyond the measured ones.
    const size_t nWarmFrom = static_cast<size_t>(nCount);
    PostAll(wListener, request, nWarmFrom, nWarmFrom + 5, false);
    {
        std::unique_lock<std::mutex> lock(delivery.mutex);
        delivery.cv.wait_for(lock, std::chrono::seconds(10), [&] { return delivery.nDelivered >= 5; });
        delivery.nDelivered = 0;
    }

    // The library's rounds and the sink's alternate, so that a change of load on the
    // machine falls on both alike.
    constexpr int ROUNDS = 10;
    Sink sink;
    Sink wideSink(ns_Marobi::ALARM_WIDE_RECV_BUFFER);
    PostAll(sink.Port(), request, nWarmFrom, nWarmFrom + 5, true);
    PostAll(wideSink.Port(), request, nWarmFrom, nWarmFrom + 5, true);
    std::vector<double> latency;
    double dLibSeconds = 0;
    double dSinkSeconds = 0;
    double dWideSeconds = 0;
    for (int r = 0; r < ROUNDS; ++r) {
        const size_t nFrom = static_cast<size_t>(nCount) * r / ROUNDS;
        const size_t nTo = static_cast<size_t>(nCount) * (r + 1) / ROUNDS;
        const std::vector<Clock::time_point> first = PostAll(wListener, request, nFrom, nTo, false);
        std::unique_lock<std::mutex> lock(delivery.mutex);
        delivery.cv.wait_for(lock, std::chrono::seconds(60), [&] { return delivery.nDelivered >= nTo; });
        if (delivery.nDelivered < nTo || delivery.nBadPictures != 0) {
            fprintf(stderr, "only %zu of %zu delivered, %zu with pictures not whole\n", delivery.nDelivered, nTo,
                    delivery.nBadPictures);
            return 1;
        }
        Clock::time_point tLast = first.front();
        for (size_t i = nFrom; i < nTo; ++i) {
            latency.push_back(Ms(delivery.at[i] - first[i - nFrom]));
            tLast = std::max(tLast, delivery.at[i]);
        }
        lock.unlock();
        dLibSeconds += Ms(tLast - first.front()) / 1000.0;

        const Clock::time_point t0 = Clock::now();
        PostAll(sink.Port(), request, nFrom, nTo, true);
        const Clock::time_point t1 = Clock::now();
        dSinkSeconds += Ms(t1 - t0) / 1000.0;
        PostAll(wideSink.Port(), request, nFrom, nTo, true);
        dWideSeconds += Ms(Clock::now() - t1) / 1000.0;
    }
    std::sort(latency.begin(), latency.end());
    const double dLibRate = nCount / dLibSeconds;
    const double dMedian = latency[latency.size() / 2];
    const double dP99 = latency[std::min(latency.size() - 1, latency.size() * 99 / 100)];
    const double dSinkRate = nCount / dSinkSeconds;
    const double dWideRate = nCount / dWideSeconds;

    printf("library (listener -> parse -> report thread -> callback): %.1f events/s\n", dLibRate);
    printf("  latency first byte sent -> callback: median %.2f ms, p99 %.2f ms\n", dMedian, dP99);
    printf("plain TCP sink, same bytes, read and dropped:           %.1f notifications/s\n", dSinkRate);
    printf("ratio library / sink: %.3f\n", dLibRate / dSinkRate);
    printf("sink asking for the listener's %d KiB receive buffer: %.1f notifications/s, ratio library / it: %.3f\n",
           ns_Marobi::ALARM_WIDE_RECV_BUFFER / 1024, dWideRate, dLibRate / dWideRate);

    // A passage over 1 MiB, posted in turns from a plain socket and by libcurl: the
    // callback's latency must not depend on the client.
    constexpr size_t LARGE_PICTURE = 600 * 1024;
    constexpr size_t LARGE_EACH = 10;
    NumberedRequest large(RandomBytes(LARGE_PICTURE, 3), RandomBytes(LARGE_PICTURE, 4));
    delivery.nPictureBytes.store(LARGE_PICTURE);
    const size_t nLargeFrom = nWarmFrom + 5;
    {
        std::lock_guard<std::mutex> lock(delivery.mutex);
        delivery.at.resize(nLargeFrom + 2 * LARGE_EACH);
        delivery.nDelivered = 0;
    }
    CURL *pCurl = curl_easy_init();
    devsim::GoDirect(pCurl);
    std::vector<double> plainMs;
    std::vector<double> curlMs;
    for (size_t i = 0; i < 2 * LARGE_EACH; ++i) {
        const size_t nIndex = nLargeFrom + i;
        Clock::time_point tFirst;
        if (i % 2 == 0) {
            tFirst = PostAll(wListener, large, nIndex, nIndex + 1, false).front();
        } else if (!CurlPost(pCurl, wListener, large, nIndex, tFirst)) {
            fprintf(stderr, "libcurl post failed\n");
            return 1;
        }
        std::unique_lock<std::mutex> lock(delivery.mutex);
        if (!delivery.cv.wait_for(lock, std::chrono::seconds(10), [&] { return delivery.nDelivered >= i + 1; }) ||
            delivery.nBadPictures != 0) {
            fprintf(stderr, "large passage %zu not delivered whole\n", i);
            return 1;
        }
        (i % 2 == 0 ? plainMs : curlMs).push_back(Ms(delivery.at[nIndex] - tFirst));
    }
    curl_easy_cleanup(pCurl);
    printf("passage of %zu bytes (two pictures of %zu bytes), latency to callback, median of %zu each:\n",
           large.Size(), LARGE_PICTURE, LARGE_EACH);
    printf("  plain socket %.2f ms, libcurl (Expect: 100-continue) %.2f ms, difference %.2f ms\n", Median(plainMs),
           Median(curlMs), Median(curlMs) - Median(plainMs));

    QUELMAR_Logout(h);
    dev.Stop();
    QUELMAR_Cleanup();
    std::filesystem::remove_all(strLogDir);
    return 0;
}
