// Discovery on real interfaces: two network namespaces joined by two veth pairs, the
// library in one and a device in the other, for multicast, broadcast and the address change.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <future>

#include "QUELMARSDK.h"
#include "discovery/DiscoveryO.h"
#include "discovery_peer.h"
#include "log_tail.h"

namespace {

constexpr const char *kNsPrefix = "quelmar-disc-";
// Addresses of the benchmarking block, which no real network routes; interface n of the
// library is 198.18.n.1, the device's end of it 198.18.n.2.
const char *const kLibAddr[] = {"198.18.1.1", "198.18.2.1"};
const char *const kDevAddr[] = {"198.18.1.2", "198.18.2.2"};

bool RunQuiet(const std::string &strCommand)
{
    return system((strCommand + " >/dev/null 2>&1").c_str()) == 0;
}

// Namespaces left by a run of this test that died: their process is gone.
void RemoveStaleNamespaces()
{
    DIR *pDir = opendir("/var/run/netns");
    if (pDir == nullptr)
        return;
    std::vector<std::string> vecStale;
    for (struct dirent *p; (p = readdir(pDir)) != nullptr;) {
        const std::string strName = p->d_name;
        if (strName.rfind(kNsPrefix, 0) != 0)
            continue;
        const pid_t nPid = atoi(strName.c_str() + strName.rfind('-') + 1);
        if (nPid > 0 && kill(nPid, 0) != 0 && errno == ESRCH)
            vecStale.push_back(strName);
    }
    closedir(pDir);
    for (const std::string &strName : vecStale)
        RunQuiet("ip netns del " + strName);
}

// The library's namespace and the device's, joined by two veth pairs; both removed with
// their interfaces when this ends, however the test ended.
class CNetNamespaces {
public:
    // Empty on success, else why namespaces cannot be had here.
    std::string Create()
    {
        if (geteuid() != 0)
            return "network namespaces need root";
        if (!RunQuiet("ip -V"))
            return "iproute2's ip is not installed";
        RemoveStaleNamespaces();
        const std::string strPid = std::to_string(getpid());
        m_strLib = kNsPrefix + std::string("lib-") + strPid;
        m_strDev = kNsPrefix + std::string("dev-") + strPid;
        if (!RunQuiet("ip netns add " + m_strLib))
            return "ip netns add failed: namespaces are not available here";
        m_bLib = true;
        if (!RunQuiet("ip netns add " + m_strDev))
            return "ip netns add failed for the second namespace";
        m_bDev = true;
        const std::string strL = "ip -n " + m_strLib + " ", strD = "ip -n " + m_strDev + " ";
        bool bOk = RunQuiet(strL + "link set lo up") && RunQuiet(strD + "link set lo up");
        for (int i = 0; i < 2 && bOk; ++i) {
            const std::string strLib = "qa" + std::to_string(i), strDev = "qb" + std::to_string(i);
            bOk = RunQuiet(strL + "link add " + strLib + " type veth peer name " + strDev + " netns " + m_strDev) &&
                  RunQuiet(strL + "addr add " + kLibAddr[i] + "/24 dev " + strLib) && RunQuiet(strL + "link set " + strLib + " up") &&
                  RunQuiet(strD + "addr add " + kDevAddr[i] + "/24 dev " + strDev) && RunQuiet(strD + "link set " + strDev + " up");
        }
        if (!bOk)
            return "veth pairs could not be made";
        m_nOwn = open("/proc/thread-self/ns/net", O_RDONLY);
        m_nLibFd = open(("/var/run/netns/" + m_strLib).c_str(), O_RDONLY);
        m_nDevFd = open(("/var/run/netns/" + m_strDev).c_str(), O_RDONLY);
        if (m_nOwn < 0 || m_nLibFd < 0 || m_nDevFd < 0 || setns(m_nLibFd, CLONE_NEWNET) != 0)
            return "setns is refused here";
        setns(m_nOwn, CLONE_NEWNET);
        return "";
    }
    ~CNetNamespaces()
    {
        if (m_nOwn >= 0)
            setns(m_nOwn, CLONE_NEWNET);
        for (int fd : {m_nOwn, m_nLibFd, m_nDevFd})
            if (fd >= 0)
                close(fd);
        // Deleting a namespace deletes the veth ends in it, and with them their peers.
        if (m_bDev)
            RunQuiet("ip netns del " + m_strDev);
        if (m_bLib)
            RunQuiet("ip netns del " + m_strLib);
    }
    // The calling thread, and the threads and sockets it makes from now on, live there.
    void EnterLib() { ASSERT_EQ(setns(m_nLibFd, CLONE_NEWNET), 0); }
    void EnterDev() { ASSERT_EQ(setns(m_nDevFd, CLONE_NEWNET), 0); }
    const std::string &lib() const { return m_strLib; }

private:
    std::string m_strLib, m_strDev;
    bool m_bLib = false, m_bDev = false;
    int m_nOwn = -1, m_nLibFd = -1, m_nDevFd = -1;
};

// The device: one socket on the discovery port of every address, in the multicast group on
// both interfaces, noting each datagram's sender and the destination it was sent to, and
// answering the sender by unicast at once.
class CNsDevice {
public:
    struct Heard {
        std::string strData, strFrom, strTo;
    };
    using Responder = std::function<std::vector<std::string>(const Heard &)>;

    CNsDevice()
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        const int nOn = 1;
        setsockopt(m_fd, IPPROTO_IP, IP_PKTINFO, &nOn, sizeof(nOn));
        struct sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(DISCOVERY_DEVICE_PORT);
        m_bReady = bind(m_fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) == 0;
        for (const char *pszIf : kDevAddr) {
            struct ip_mreq mreq = {};
            mreq.imr_multiaddr.s_addr = inet_addr("239.255.255.250");
            mreq.imr_interface.s_addr = inet_addr(pszIf);
            m_bReady = m_bReady && setsockopt(m_fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof(mreq)) == 0;
        }
    }
    ~CNsDevice()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
        close(m_fd);
    }
    bool ready() const { return m_bReady; }
    void Start() { m_thread = std::thread([this] { Run(); }); }
    void SetResponder(Responder fn)
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_fnRespond = std::move(fn);
    }
    std::vector<Heard> WaitFor(size_t nCount, int nTimeoutMs = 3000)
    {
        std::unique_lock<std::mutex> lock(m_mtx);
        m_cv.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [&] { return m_vecHeard.size() >= nCount; });
        return m_vecHeard;
    }

private:
    void Run()
    {
        std::vector<char> buf(70000);
        while (!m_bStop) {
            struct pollfd pfd = {m_fd, POLLIN, 0};
            if (poll(&pfd, 1, 50) <= 0)
                continue;
            struct sockaddr_in from = {};
            alignas(struct cmsghdr) char aControl[256];
            struct iovec iov = {buf.data(), buf.size()};
            struct msghdr msg = {};
            msg.msg_name = &from;
            msg.msg_namelen = sizeof(from);
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = aControl;
            msg.msg_controllen = sizeof(aControl);
            const ssize_t n = recvmsg(m_fd, &msg, 0);
            if (n < 0)
                continue;
            Heard stHeard{std::string(buf.data(), static_cast<size_t>(n)), inet_ntoa(from.sin_addr), ""};
            for (struct cmsghdr *c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c))
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO)
                    stHeard.strTo = inet_ntoa(reinterpret_cast<struct in_pktinfo *>(CMSG_DATA(c))->ipi_addr);
            Responder fn;
            {
                std::lock_guard<std::mutex> lock(m_mtx);
                m_vecHeard.push_back(stHeard);
                fn = m_fnRespond;
                m_cv.notify_all();
            }
            if (fn)
                for (const std::string &strAnswer : fn(stHeard))
                    (void)sendto(m_fd, strAnswer.data(), strAnswer.size(), 0,
                                 reinterpret_cast<struct sockaddr *>(&from), sizeof(from));
        }
    }

    int m_fd = -1;
    bool m_bReady = false;
    std::atomic<bool> m_bStop{false};
    std::mutex m_mtx;
    std::condition_variable m_cv;
    Responder m_fnRespond;
    std::vector<Heard> m_vecHeard;
    std::thread m_thread;
};

class DiscoveryNetns : public ::testing::Test {
protected:
    void SetUp() override
    {
        LogTail::Instance();
        const std::string strWhy = m_ns.Create();
        if (!strWhy.empty())
            GTEST_SKIP() << "multicast, broadcast and address change on real interfaces not tested: " << strWhy;
        ASSERT_NO_FATAL_FAILURE(m_ns.EnterDev());
        m_pDevice.reset(new CNsDevice());
        ASSERT_TRUE(m_pDevice->ready());
        m_pDevice->Start();
        ASSERT_NO_FATAL_FAILURE(m_ns.EnterLib());
        ASSERT_EQ(QUELMAR_Init(), 1);
        m_bInit = true;
    }
    void TearDown() override
    {
        if (m_bInit)
            QUELMAR_Cleanup();
        m_pDevice.reset();
    }

    CNetNamespaces m_ns;   // made first, removed last
    std::unique_ptr<CNsDevice> m_pDevice;
    bool m_bInit = false;
};

// Each probe is answered by unicast at once; every answer must reach the discovery thread.
TEST_F(DiscoveryNetns, WholeNetworkLeavesEveryInterfaceByMulticastThenBroadcast)
{
    CDiscoveryRecords records;
    ASSERT_EQ(QUELMAR_SetDiscoveryCallBack(CDiscoveryRecords::CallBack, &records), 1);
    // The device's thread outlives this body, so its answer count is not a local.
    m_pDevice->SetResponder([](const CNsDevice::Heard &st) {
        static std::atomic<int> s_nAnswer{0};
        return std::vector<std::string>{AnswerEnvelope(
            MessageIDOf(st.strData), "urn:uuid:ns" + std::to_string(++s_nAnswer),
            ProbeMatches(ProbeMatch("http://" + st.strTo + "/onvif/device_service", "onvif://www.onvif.org/type/IPC")))};
    });
    ASSERT_EQ(QUELMAR_Discovery("0.0.0.0", "0.0.0.0"), 1);
    const std::vector<CNsDevice::Heard> vecHeard = m_pDevice->WaitFor(4);
    ASSERT_EQ(vecHeard.size(), 4u);
    const struct {
        const char *pszElement, *pszFrom, *pszTo;
    } aWant[] = {
        {"<tns:Probe>", kLibAddr[0], "239.255.255.250"},
        {"<tns:Probe>", kLibAddr[1], "239.255.255.250"},
        {"<tns:VelmoraProbe>", kLibAddr[0], "255.255.255.255"},
        {"<tns:VelmoraProbe>", kLibAddr[1], "255.255.255.255"},
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NE(vecHeard[i].strData.find(aWant[i].pszElement), std::string::npos) << i;
        EXPECT_EQ(vecHeard[i].strFrom, aWant[i].pszFrom) << i;
        EXPECT_EQ(vecHeard[i].strTo, aWant[i].pszTo) << i;
        EXPECT_EQ(MessageIDOf(vecHeard[i].strData), MessageIDOf(vecHeard[0].strData)) << i;
    }
    std::vector<std::string> vecFound;
    for (const DiscoveryDeviceInfo &st : records.WaitFor(4))
        vecFound.push_back(st.IPAddress);
    std::sort(vecFound.begin(), vecFound.end());
    EXPECT_EQ(vecFound, (std::vector<std::string>{kDevAddr[0], kDevAddr[0], kDevAddr[1], kDevAddr[1]}));
}

// The change is broadcast from one interface after the other; the device hears it on both
// but answers only what came through the second, after the first has waited its time out.
TEST_F(DiscoveryNetns, AddressChangeWaitsOnEachInterfaceInTurn)
{
    m_pDevice->SetResponder([](const CNsDevice::Heard &st) {
        std::vector<std::string> vec;
        if (st.strFrom == kLibAddr[1])
            vec.push_back(AnswerEnvelope(MessageIDOf(st.strData), "urn:uuid:rsp",
                                         "<d:SetDeviceAddrRsp><d:result>261</d:result></d:SetDeviceAddrRsp>"));
        return vec;
    });
    ModifyDeviceAddrInfo stInfo = {};
    snprintf(stInfo.UserName, sizeof(stInfo.UserName), "admin");
    snprintf(stInfo.Password, sizeof(stInfo.Password), "secret");
    snprintf(stInfo.IPAddress, sizeof(stInfo.IPAddress), "198.18.1.9");
    snprintf(stInfo.Netmask, sizeof(stInfo.Netmask), "255.255.255.0");
    const auto tStart = std::chrono::steady_clock::now();
    EXPECT_EQ(QUELMAR_ModifyDeviceAddr(&stInfo), 0);
    const auto tTaken = std::chrono::steady_clock::now() - tStart;
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_AUTH);
    EXPECT_GT(tTaken, std::chrono::milliseconds(8500)) << "the first interface waits about nine seconds";
    EXPECT_LT(tTaken, std::chrono::milliseconds(12000));
    const std::vector<CNsDevice::Heard> vecHeard = m_pDevice->WaitFor(2);
    ASSERT_EQ(vecHeard.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(vecHeard[i].strFrom, kLibAddr[i]);
        EXPECT_EQ(vecHeard[i].strTo, "255.255.255.255");
        EXPECT_NE(vecHeard[i].strData.find("<tns:SetDeviceAddrReq>"), std::string::npos);
    }
}

// Walked by count, a range ending at the last address of the space ends there; its last
// probe is a limited broadcast, which only this namespace may send.
TEST_F(DiscoveryNetns, RangeEndingAtTheLastAddressEnds)
{
    ASSERT_TRUE(RunQuiet("ip -n " + m_ns.lib() + " route add default dev qa0"));
    auto search = std::make_shared<std::promise<int32_t>>();
    std::future<int32_t> done = search->get_future();
    std::thread([search] { search->set_value(Discovery_Search(0xFFFFFFFDu, 0xFFFFFFFFu)); }).detach();
    if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // The walk went past the end; the object it uses must outlive it, so it is left.
        m_bInit = false;
        FAIL() << "the range walk did not end";
    }
    EXPECT_EQ(done.get(), 0);
    const std::vector<CNsDevice::Heard> vecHeard = m_pDevice->WaitFor(1);
    ASSERT_EQ(vecHeard.size(), 1u);
    EXPECT_EQ(vecHeard[0].strTo, "255.255.255.255");
    EXPECT_EQ(vecHeard[0].strFrom, kLibAddr[0]);
    EXPECT_EQ(m_pDevice->WaitFor(2, 500).size(), 1u) << "nothing after the last address";
}

} // namespace
