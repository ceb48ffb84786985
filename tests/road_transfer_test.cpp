// The road's file-upload transfer as a request with an envelope would use it (one call:
// multipart part "file", the envelope read) beside the list upload's exchange alone, which
// counts a finished transfer as done.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include "device_session.h"
#include "common/bp/http.h"
#include "src/kepo_area.h"
#include "test_sys.h"

using namespace ns_Marobi;
using session::DeviceSession;
using session::DeviceOf;

namespace {

namespace fs = std::filesystem;

const char kPath[] = "/KEPO/V1.0/Test/Upload";
constexpr KepoRequest kUpload = {KepoMethod::Post, kPath, CodeUrlText("Http post test upload fail, retcode: %d, url: %s"),
                                 {}, "Parse responce fail, retcode : %d, url : %s, response : %s"};

class RoadTransferTest : public DeviceSession {
protected:
    void SetUp() override
    {
        DeviceSession::SetUp();
        m_dir = fs::temp_directory_path() / ("road_transfer_" + std::to_string(testsys::ProcessId()));
        fs::create_directories(m_dir);
        m_file = m_dir / "firmware.bin";
        std::ofstream(m_file, std::ios::binary) << std::string("FW\0\x01\xff", 5);
        Route();
        m_lpUser = Login();
        ASSERT_NE(m_lpUser, nullptr);
        m_dev.ClearRequests();
    }
    void TearDown() override
    {
        DeviceSession::TearDown();
        fs::remove_all(m_dir);
    }
    // The route answers with the envelope's code; with bLoseFile its next call removes the
    // file and challenges, so the resend cannot read it (libcurl's read error, which the
    // upload function counts as done).
    struct Serving {
        std::atomic<int> nEnvelope{0};
        std::atomic<bool> bLoseFile{false};
    };
    void Route()
    {
        const fs::path file = m_file;
        std::shared_ptr<Serving> pServing = m_pServing;
        m_dev.Route("POST", kPath, [file, pServing](const devsim::Request &req) {
            if (pServing->bLoseFile.exchange(false)) {
                fs::remove(file);
                return devsim::ChallengeAgain(req);
            }
            return devsim::EnvelopeReply(pServing->nEnvelope.load());
        });
    }
    void Serve(int nEnvelope, bool bLoseFile)
    {
        m_pServing->nEnvelope = nEnvelope;
        m_pServing->bLoseFile = bLoseFile;
    }
    CKepoSystem &Area() { return DeviceOf(m_lpUser).manager().system(); }

    fs::path m_dir;
    fs::path m_file;
    void *m_lpUser = nullptr;
    std::shared_ptr<Serving> m_pServing = std::make_shared<Serving>();
};

TEST_F(RoadTransferTest, AnUploadIsOneCallWhoseEnvelopeDecides)
{
    const struct {
        int nEnvelope;
        int32_t nResult;
    } cases[] = {{0, 0}, {7, 7}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nEnvelope);
        m_dev.ClearRequests();
        Serve(c.nEnvelope, false);
        KepoReply reply;
        EXPECT_EQ(Area().restCall(kUpload, kPath, KepoTransfer::upload(m_file.string().c_str()), reply),
                  c.nResult);
        const auto posts = m_dev.Requests("POST", kPath);
        ASSERT_EQ(posts.size(), 1u);   // the lenient device takes the cached nonce
        EXPECT_TRUE(posts[0].authenticated);
        EXPECT_NE(posts[0].Header("Content-Type").find("multipart/form-data"), std::string::npos);
        EXPECT_NE(posts[0].body.find("name=\"file\"; filename=\"firmware.bin\""), std::string::npos);
        EXPECT_NE(posts[0].body.find(std::string("FW\0\x01\xff", 5)), std::string::npos);
    }
}

TEST_F(RoadTransferTest, AFileThatCannotBeOpenedIsRefusedBeforeSending)
{
    for (const fs::path &file : {m_dir / "missing.bin", m_dir}) {
        SCOPED_TRACE(file.string());
        const auto mark = LogTail::Instance().Mark();
        KepoReply reply;
        EXPECT_EQ(Area().restCall(kUpload, kPath, KepoTransfer::upload(file.string().c_str()), reply),
                  QUELMAR_ERR_INVALID_PARAM);
        EXPECT_EQ(LogTail::Instance().Count(mark, "Open upload file fail, pszFile : " + file.string()), 1);
    }
    EXPECT_EQ(m_dev.Count("POST", kPath), 0u);
}

// The resend cannot read the file: with the envelope read that is a failure; the exchange
// alone (the list upload's road) keeps counting the finished transfer as done, and the
// transfer's outcome record tells that the file did not go out whole.
TEST_F(RoadTransferTest, AReadErrorFailsOnlyWhereTheEnvelopeIsRead)
{
    Serve(0, true);
    KepoReply reply;
    EXPECT_EQ(Area().restCall(kUpload, kPath, KepoTransfer::upload(m_file.string().c_str()), reply),
              QUELMAR_ERR_BAD_REPLY);
    EXPECT_EQ(m_dev.Count("POST", kPath), 1u);

    std::ofstream(m_file, std::ios::binary) << "again";
    m_dev.ClearRequests();
    Serve(0, true);
    KepoCall call;
    CKepoArea::openCall(kUpload, kPath, Area().getLoginInfo(), Area().copyAuthCache(), call);
    HttpUploadOutcome outcome;
    EXPECT_EQ(Area().exchange(call, KepoTransfer::upload(m_file.string().c_str(), &outcome)), 0);
    EXPECT_TRUE(call.bResent);
    EXPECT_FALSE(outcome.bComplete);   // what the list upload learns of it
}

} // namespace
