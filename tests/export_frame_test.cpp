// The export frame on its own: the order of its checks, the codes and lines of each way out,
// the device reference on every path, and the exports that take no device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_tail.h"
#include "src/NetKEPO.h"
#include "src/export_frame.h"
#include "src/sigleObject.h"

using namespace ns_Marobi;

namespace {

constexpr int32_t PRESET = 777;   // the last error before each call: kept unless stored

constexpr ExportTexts<2> TEXTS = {"Frame. Invalid param, lpUserID : %p",
                                  {"Frame. Invalid param, pFirst : %p", "Frame. Invalid param, pSecond : %p"},
                                  "Frame start lpUserID:%p",
                                  "Frame. Not find the device userID : %p",
                                  "Frame fail, retcode : %d, userID : %p",
                                  "Frame end lpUserID:%p"};
constexpr ExportTexts<> MEDIA_TEXTS = {"Media. Invalid param, lpUserID : %p", {}, nullptr,
                                       "Media. Not find the device userID : %p", nullptr, nullptr, 11202};
constexpr FailFormat STEP_FAIL = "Step fail, retcode : %d, userID : %p";

const std::vector<std::string> ALL_LINES = {
    "Frame. Invalid param, lpUserID", "Frame. Invalid param, pFirst", "Frame. Invalid param, pSecond",
    "Frame start",  "Frame. Not find the device", "Frame fail, retcode",
    "Frame end",    "Step fail, retcode"};

// A global object of the test's own with one registered device that never talks to anyone.
class ExportFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_pSigleObject = &m_global;
        m_pDevice = createDevice(1, 0);
        m_global.addDevice(m_pDevice);
        m_global.setLastError(PRESET);
        m_mark = LogTail::Instance().Mark();
    }
    void TearDown() override
    {
        EXPECT_EQ(m_pDevice->RefCount(), 1) << "the frame let a reference go astray";
        m_global.takeDevice(m_pDevice);
        m_pDevice->Release();
        g_pSigleObject = nullptr;
    }
    // The lines of ALL_LINES written since the mark, in the order given there.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (const std::string &strLine : ALL_LINES) {
            if (LogTail::Instance().Count(m_mark, strLine) > 0)
                lines.push_back(strLine);
        }
        return lines;
    }

    CSigleObject m_global;
    CNetKEPO *m_pDevice = nullptr;
    std::streamoff m_mark = 0;
};

TEST_F(ExportFrameTest, EachWayOutHasItsLinesCodeAndResult)
{
    int nRecord = 0;
    int nUnregistered = 0;
    struct Case {
        const char *pszName;
        bool bHandle, bRegistered, bFirst, bSecond;
        ExportStatus stBody;
        int32_t nResult, nLastError;
        bool bBodyRuns;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"null handle", false, false, false, false, 0, 0, QUELMAR_ERR_INVALID_PARAM, false,
         {"Frame. Invalid param, lpUserID"}},
        {"first record", true, true, false, false, 0, 0, QUELMAR_ERR_INVALID_PARAM, false,
         {"Frame. Invalid param, pFirst"}},
        {"second record", true, true, true, false, 0, 0, QUELMAR_ERR_INVALID_PARAM, false,
         {"Frame. Invalid param, pSecond"}},
        {"not registered", true, false, true, true, 0, 0, QUELMAR_ERR_DEVICE_NOT_FOUND, false,
         {"Frame start", "Frame. Not find the device"}},
        {"success", true, true, true, true, 0, 1, PRESET, true, {"Frame start", "Frame end"}},
        {"device call fails", true, true, true, true, 55, 0, 55, true, {"Frame start", "Frame fail, retcode"}},
        {"step fails with its own line", true, true, true, true, ExportStatus(56, STEP_FAIL), 0, 56, true,
         {"Frame start", "Step fail, retcode"}},
        {"failure the body logged", true, true, true, true, ExportStatus::Logged(57), 0, 57, true, {"Frame start"}},
        {"refusal", true, true, true, true, ExportStatus::Refused(), 0, PRESET, true, {"Frame start"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszName);
        m_global.setLastError(PRESET);
        m_mark = LogTail::Instance().Mark();
        void *lpUserID = !c.bHandle ? nullptr : c.bRegistered ? static_cast<void *>(m_pDevice) : &nUnregistered;
        bool bRan = false;
        const int32_t nResult = RunDeviceExport(lpUserID, TEXTS, {c.bFirst ? &nRecord : nullptr,
                                                                  c.bSecond ? &nRecord : nullptr},
                                                [&](CNetKEPO &dev) {
                                                    bRan = true;
                                                    EXPECT_EQ(&dev, m_pDevice);
                                                    EXPECT_EQ(dev.RefCount(), 2);   // held for the body
                                                    return c.stBody;
                                                });
        EXPECT_EQ(nResult, c.nResult);
        EXPECT_EQ(m_global.getLastError(), c.nLastError);
        EXPECT_EQ(bRan, c.bBodyRuns);
        EXPECT_EQ(Lines(), c.lines);
        EXPECT_EQ(m_pDevice->RefCount(), 1);
    }
}

TEST_F(ExportFrameTest, LinesCarryTheCodeAndTheHandle)
{
    ASSERT_EQ(RunDeviceExport(m_pDevice, TEXTS, {&m_global, &m_global}, [](CNetKEPO &) { return -3; }), 0);
    char szLine[128];
    snprintf(szLine, sizeof(szLine), "Frame fail, retcode : -3, userID : %p", static_cast<void *>(m_pDevice));
    EXPECT_EQ(LogTail::Instance().Count(m_mark, szLine), 1);
}

TEST_F(ExportFrameTest, OpeningRunsAfterTheChecksAndBeforeTheLookup)
{
    int nUnregistered = 0;
    int nRecord = 0;
    std::vector<std::string> order;
    auto fnBody = [&](CNetKEPO &) {
        order.push_back("body");
        return 0;
    };
    // A failing opening ends the export before the lookup: no not-found line, its own code.
    EXPECT_EQ(RunDeviceExport(&nUnregistered, TEXTS, {&nRecord, &nRecord},
                              [&] {
                                  order.push_back("opening");
                                  return ExportStatus::Logged(QUELMAR_ERR_INVALID_PARAM);
                              },
                              fnBody),
              0);
    EXPECT_EQ(m_global.getLastError(), QUELMAR_ERR_INVALID_PARAM);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Frame start"}));
    // A missing record stops the export before the opening.
    EXPECT_EQ(RunDeviceExport(m_pDevice, TEXTS, {&nRecord, nullptr}, [&] {
                  order.push_back("opening");
                  return ExportStatus(0);
              },
                              fnBody),
              0);
    EXPECT_EQ(RunDeviceExport(m_pDevice, TEXTS, {&nRecord, &nRecord}, [&] {
                  order.push_back("opening");
                  return ExportStatus(0);
              },
                              fnBody),
              1);
    EXPECT_EQ(order, (std::vector<std::string>{"opening", "opening", "body"}));
}

TEST_F(ExportFrameTest, MediaExportsStoreTheirOwnNotFoundCode)
{
    int nUnregistered = 0;
    EXPECT_EQ(RunDeviceExport(&nUnregistered, MEDIA_TEXTS, [](CNetKEPO &) { return 0; }), 0);
    EXPECT_EQ(m_global.getLastError(), 11202);
    EXPECT_EQ(LogTail::Instance().Count(m_mark, "Media. Not find the device userID"), 1);
}

TEST(ExportFrameNoDevice, ChecksRecordsThenRunsTheBodyAndReportsWithItsLine)
{
    static constexpr NoDeviceTexts<1> TEXTS = {{"Plain. Invalid param, pRecord : %p"}, "Plain fail, retcode : %d"};
    static constexpr NoDeviceTexts<1> BEFORE_INIT = {{"Early. Invalid param, pRecord : %p"}, nullptr, true};
    int nRecord = 0;
    int nRuns = 0;
    auto fnFail = [&] {
        ++nRuns;
        return -7;
    };
    const std::streamoff mark = LogTail::Instance().Mark();

    // Without the global object: nothing runs, nothing is written.
    ASSERT_EQ(g_pSigleObject, nullptr);
    EXPECT_EQ(RunExport(TEXTS, {nullptr}, fnFail), 0);
    EXPECT_EQ(RunExport(TEXTS, {&nRecord}, fnFail), 0);
    EXPECT_EQ(nRuns, 0);
    EXPECT_EQ(LogTail::Instance().Count(mark, "Plain"), 0);
    // The log settings run all the same; there is no last error to store.
    EXPECT_EQ(RunExport(BEFORE_INIT, {nullptr}, fnFail), 0);
    EXPECT_EQ(LogTail::Instance().Count(mark, "Early. Invalid param, pRecord"), 1);
    EXPECT_EQ(RunExport(BEFORE_INIT, {&nRecord}, [] { return 0; }), 1);

    CSigleObject global;
    g_pSigleObject = &global;
    EXPECT_EQ(RunExport(TEXTS, {nullptr}, fnFail), 0);
    EXPECT_EQ(global.getLastError(), QUELMAR_ERR_INVALID_PARAM);
    EXPECT_EQ(nRuns, 0);
    EXPECT_EQ(RunExport(TEXTS, {&nRecord}, fnFail), 0);
    EXPECT_EQ(global.getLastError(), -7);
    EXPECT_EQ(LogTail::Instance().Count(mark, "Plain fail, retcode : -7"), 1);
    global.setLastError(PRESET);
    EXPECT_EQ(RunExport(TEXTS, {&nRecord}, [] { return ExportStatus::Refused(); }), 0);
    EXPECT_EQ(RunExport(TEXTS, {&nRecord}, [] { return 0; }), 1);
    EXPECT_EQ(global.getLastError(), PRESET);
    g_pSigleObject = nullptr;
}

} // namespace
