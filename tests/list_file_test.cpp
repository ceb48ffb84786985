// List files against the simulated device: which paths name a list file, the download into
// a file (and what a refused one leaves), the multipart upload, and the one resend.
#include "list_fixture.h"

#include <atomic>
#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include "test_sys.h"

namespace {

namespace fs = std::filesystem;
using devsim::Override;

const char kAllowDownload[] = "/KEPO/V1.0/Smart/FeatureGalleyFile/GateAllowlist.csv";
const char kBlockDownload[] = "/KEPO/V1.0/Smart/FeatureGalleyFile/GateBlocklist.csv";
const char kAllowUpload[] = "/KEPO/V1.0/Smart/FeatureGalleyFile/GateAllowlist";
const char kBlockUpload[] = "/KEPO/V1.0/Smart/FeatureGalleyFile/GateBlocklist";

// Bytes no text handling would keep: NUL, CR LF, high bytes, no final newline.
const std::string kBinary("Plate,BeginTime\r\n\xc3\xa4\x00\xff,1\r\n\x80\x01\n,,", 30);

std::string ReadFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const fs::path &path, const std::string &strBytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << strBytes;
}

class ListFileTest : public ListDeviceTest {
protected:
    void SetUp() override
    {
        ListDeviceTest::SetUp();
        m_dir = testsys::MakeTempDir("quelmar-lists-");
        ASSERT_FALSE(m_dir.empty());
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
        ListDeviceTest::TearDown();
    }
    std::vector<std::string> DirNames(const fs::path &dir) const
    {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        return names;
    }
    void Seed(int nList, const std::string &strPlate, int64_t llBegin)
    {
        devsim::ListVehicle v;
        v.plate = strPlate;
        v.beginTime = llBegin;
        v.endTime = llBegin + 86400;
        v.comment = "row, with comma";
        devsim::SeedListVehicle(m_dev, nList, v);
    }
    fs::path m_dir;
};

TEST_F(ListFileTest, TheBaseNameChoosesTheList)
{
    const std::string d = m_dir.string();
    struct Case {
        std::string strPath;
        const char *pszDownload;   // null: refused with 102 and nothing sent
        const char *pszUpload;
    } cases[] = {
        {d + "/GateAllowlist.csv", kAllowDownload, kAllowUpload},
        {d + "/GateBlocklist.csv", kBlockDownload, kBlockUpload},
        {d + "/x\\GateAllowlist.csv", kAllowDownload, kAllowUpload},   // after the last backslash
        {d + "/gateallowlist.csv", nullptr, nullptr},                  // letter case counts
        {d + "/GATEBLOCKLIST.CSV", nullptr, nullptr},
        {"GateAllowlist.csv", nullptr, nullptr},                       // no folder: no base name
        {d + "\\sub/GateAllowlist.csv", nullptr, nullptr},             // base name "sub/GateAllowlist.csv"
        {d + "/GateAllowlist", nullptr, nullptr},
        {d + "/GateAllowlist.csv.bak", nullptr, nullptr},
        {d + "/", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.strPath);
        if (c.pszDownload != nullptr)
            WriteFile(c.strPath, "Plate\r\n");   // for the upload
        m_dev.ClearRequests();
        const int32_t nExport = QUELMAR_ExportBlockAllowListFile(m_lpUser, c.strPath.c_str());
        const int32_t nExportError = QUELMAR_GetLastError();
        const int32_t nImport = QUELMAR_ImportBlockAllowListFile(m_lpUser, c.strPath.c_str());
        const int32_t nImportError = QUELMAR_GetLastError();
        if (c.pszDownload == nullptr) {
            EXPECT_EQ(nExport, 0);
            EXPECT_EQ(nExportError, QUELMAR_ERR_INVALID_PARAM);
            EXPECT_EQ(nImport, 0);
            EXPECT_EQ(nImportError, QUELMAR_ERR_INVALID_PARAM);
            EXPECT_EQ(ListRequests(), 0u);
            // The path is judged before the handle is looked up.
            int nOther = 0;
            EXPECT_EQ(QUELMAR_ExportBlockAllowListFile(&nOther, c.strPath.c_str()), 0);
            EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_INVALID_PARAM);
            continue;
        }
        EXPECT_EQ(nExport, 1);
        EXPECT_EQ(nImport, 1);
        EXPECT_GE(m_dev.Count("GET", c.pszDownload), 1u);
        EXPECT_GE(m_dev.Count("POST", c.pszUpload), 1u);
        EXPECT_EQ(ListRequests(), m_dev.Count("GET", c.pszDownload) + m_dev.Count("POST", c.pszUpload));
    }
    EXPECT_EQ(QUELMAR_ExportBlockAllowListFile(m_lpUser, nullptr), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_INVALID_PARAM);
    EXPECT_EQ(QUELMAR_ImportBlockAllowListFile(nullptr, (d + "/GateAllowlist.csv").c_str()), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_INVALID_PARAM);
}

TEST_F(ListFileTest, DownloadWritesTheDevicesBytesIntoANewFolder)
{
    Seed(devsim::kAllowList, "W1", 1700000000);
    Seed(devsim::kAllowList, "W2", 1700000001);
    const fs::path file = m_dir / "a" / "b" / "GateAllowlist.csv";
    ASSERT_EQ(QUELMAR_ExportBlockAllowListFile(m_lpUser, file.string().c_str()), 1);
    EXPECT_EQ(ReadFile(file), devsim::ListCsv(m_dev, devsim::kAllowList));

    // Whatever bytes the device sends, replacing the earlier file.
    m_dev.AddOverride("GET", kAllowDownload, Override::Body(kBinary));
    ASSERT_EQ(QUELMAR_ExportBlockAllowListFile(m_lpUser, file.string().c_str()), 1);
    EXPECT_EQ(ReadFile(file), kBinary);
    EXPECT_EQ(DirNames(file.parent_path()), std::vector<std::string>{"GateAllowlist.csv"});
}

TEST_F(ListFileTest, AFailedDownloadLeavesTheEarlierFileAlone)
{
    const fs::path file = m_dir / "GateBlocklist.csv";
    const std::string strEarlier = "the host's own copy\r\n";
    struct Case {
        const char *pszName;
        Override o;
    } cases[] = {
        {"404", Override::Status(404, "no such file")},
        {"500", Override::Status(500, "{\"Response\":{}}")},
        {"closed", Override::Close()},
        {"challenged twice", Override::Status(401).Times(-1)},
    };
    cases[3].o.reply.headers = {{"WWW-Authenticate", "Digest realm=\"KEPO Device\", nonce=\"abc\", qop=\"auth\""}};
    cases[3].o.BeforeAuth();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszName);
        WriteFile(file, strEarlier);
        m_dev.ClearOverrides();
        m_dev.ClearRequests();
        m_dev.AddOverride("GET", kBlockDownload, c.o);
        EXPECT_EQ(QUELMAR_ExportBlockAllowListFile(m_lpUser, file.string().c_str()), 0);
        EXPECT_EQ(QUELMAR_GetLastError(), -1);
        EXPECT_EQ(ReadFile(file), strEarlier);
        EXPECT_EQ(DirNames(m_dir), std::vector<std::string>{"GateBlocklist.csv"});   // no temporary left
        EXPECT_LE(m_dev.Count("GET", kBlockDownload), 2u);
    }
    // Without an earlier file, a refused download leaves none.
    fs::remove(file);
    m_dev.ClearOverrides();
    m_dev.AddOverride("GET", kBlockDownload, Override::Status(404));
    EXPECT_EQ(QUELMAR_ExportBlockAllowListFile(m_lpUser, file.string().c_str()), 0);
    EXPECT_TRUE(DirNames(m_dir).empty());
}

TEST_F(ListFileTest, UploadSendsThePartFileWithTheExactBytesAndResendsOnceOnAChallenge)
{
    const fs::path file = m_dir / "GateBlocklist.csv";
    WriteFile(file, kBinary);
    // The strict device refuses the cached nonce: one challenge, one resend.
    ASSERT_EQ(QUELMAR_ImportBlockAllowListFile(m_lpUser, file.string().c_str()), 1);
    std::vector<devsim::Request> posts = m_dev.Requests("POST", kBlockUpload);
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].status, 401);
    EXPECT_TRUE(posts[1].authenticated);
    EXPECT_EQ(posts[1].authorization.rfind("Digest ", 0), 0u);
    std::vector<devsim::ListUpload> uploads = devsim::ListUploads(m_dev);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].partName, "file");
    EXPECT_EQ(uploads[0].fileName, "GateBlocklist.csv");
    EXPECT_EQ(uploads[0].content, kBinary);
    EXPECT_EQ(m_dev.Count("", kAllowUpload), 0u);

    // A device that challenges every time gets exactly one resend.
    m_dev.ClearRequests();
    Override o = Override::Status(401);
    o.reply.headers = {{"WWW-Authenticate", "Digest realm=\"KEPO Device\", nonce=\"abc\", qop=\"auth\""}};
    m_dev.AddOverride("POST", kBlockUpload, o.BeforeAuth());
    QUELMAR_ImportBlockAllowListFile(m_lpUser, file.string().c_str());
    EXPECT_EQ(m_dev.Count("POST", kBlockUpload), 2u);
}

// What the device answers the upload (after the strict device's one challenge) decides: its
// envelope's code when that is not 0, else a status other than 2xx fails; a 2xx answer
// without an envelope is success. A file that did not go out whole fails too: here the
// resend finds it gone once the part's headers are on the wire (libcurl's read error).
TEST_F(ListFileTest, TheDevicesAnswerAndTheWholeFileDecideTheUpload)
{
    const fs::path file = m_dir / "GateAllowlist.csv";
    std::atomic<bool> bRemoved{false};
    const auto answer = [this](Override o) { return [this, o] { m_dev.AddOverride("POST", kAllowUpload, o); }; };
    // A device that takes the cached nonce answers the first send: it loses the file and
    // challenges, so the resend cannot read it. A call before leaves a nonce of the lenient
    // device in the cache.
    const auto loseFile = [this, &file, &bRemoved] {
        m_dev.SetAuthMode(devsim::AuthMode::DigestLenient);
        ASSERT_EQ(QUELMAR_Trigger(m_lpUser), 1);
        m_dev.Route("POST", kAllowUpload, [&file, &bRemoved](const devsim::Request &req) {
            std::error_code ec;
            bRemoved = fs::remove(file, ec);
            return devsim::ChallengeAgain(req);
        });
    };
    Override challenge = Override::Status(401);
    challenge.reply.headers = {{"WWW-Authenticate", "Digest realm=\"KEPO Device\", nonce=\"abc\", qop=\"auth\""}};
    const std::string strUrl = "HTTP://127.0.0.1:" + std::to_string(m_dev.Port()) + kAllowUpload;
    const std::string strRefused = "Post list file refused by the device, retcode : 60000, url : " + strUrl;
    const auto status = [&strUrl](int nStatus) {
        return "Post list file fail, http status : " + std::to_string(nStatus) + ", url : " + strUrl;
    };
    struct Case {
        const char *pszName;
        std::function<void()> serve;
        int32_t nError;        // 0: the import succeeds
        std::string strLog;    // the line of its failure
    } cases[] = {
        {"500 with code 60000", answer(Override::Status(500, devsim::Envelope(60000))), 60000, strRefused},
        {"200 with code 60000", answer(Override::Body(devsim::Envelope(60000))), 60000, strRefused},
        {"200 with code 0", answer(Override::Body(devsim::Envelope(0))), 0, ""},
        {"200 without envelope", answer(Override::Status(200, "done")), 0, ""},
        {"204 empty", answer(Override::Status(204)), 0, ""},
        {"200 with an envelope without code", answer(Override::Body("{\"Response\":{}}")), 0, ""},
        {"500 without envelope", answer(Override::Status(500, "Internal Server Error")), -1, status(500)},
        {"500 with code 0", answer(Override::Status(500, devsim::Envelope(0))), -1, status(500)},
        {"challenged again", answer(challenge.BeforeAuth()), -1, status(401)},
        {"file not sent whole", loseFile, -1, "Post list file fail, the file was not sent whole, url : " + strUrl},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszName);
        WriteFile(file, "Plate\r\nA1\r\n");
        m_dev.ClearOverrides();
        c.serve();
        const auto mark = LogTail::Instance().Mark();
        const int32_t nResult = QUELMAR_ImportBlockAllowListFile(m_lpUser, file.string().c_str());
        if (c.nError == 0) {
            EXPECT_EQ(nResult, 1) << QUELMAR_GetLastError();
        } else {
            EXPECT_EQ(nResult, 0);
            EXPECT_EQ(QUELMAR_GetLastError(), c.nError);
            EXPECT_EQ(LogTail::Instance().Count(mark, c.strLog), 1) << LogTail::Instance().Since(mark);
        }
    }
    EXPECT_TRUE(bRemoved.load());
}

TEST_F(ListFileTest, AnUploadOfAFileThatCannotBeOpenedSendsNothing)
{
    // A missing file, and a folder that carries a list file's name (it opens, but holds no bytes).
    const fs::path missing = m_dir / "missing" / "GateAllowlist.csv";
    const fs::path folder = m_dir / "GateBlocklist.csv";
    fs::create_directory(folder);
    for (const fs::path &file : {missing, folder}) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(QUELMAR_ImportBlockAllowListFile(m_lpUser, file.string().c_str()), 0);
        EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_INVALID_PARAM);
    }
    EXPECT_EQ(ListRequests(), 0u);
}

TEST_F(ListFileTest, BothExportsLogTheirSteps)
{
    const std::string strGood = (m_dir / "GateAllowlist.csv").string();
    const std::string strBadName = (m_dir / "gateallowlist.csv").string();
    const std::string strMissing = (m_dir / "none" / "GateAllowlist.csv").string();
    m_dev.AddOverride("GET", kAllowDownload, Override::Status(404));
    struct Case {
        const char *pszName;
        int32_t (*call)(void *, const char *);
        const char *pszStart;      // "%p", "%s"
        const char *pszFailPath;   // what makes the device operation fail
        int32_t nFailCode;
    } cases[] = {
        {"ExportBlackWhiteListFile", QUELMAR_ExportBlockAllowListFile,
         "ExportBlackWhiteListFile start lpUserID:%p, pcFile:%s", strGood.c_str(), -1},
        {"ImportBlackWhiteListFile", QUELMAR_ImportBlockAllowListFile,
         "ImportBlackWhiteListFile start lpUserID:%p,pcFile:%s", strMissing.c_str(), QUELMAR_ERR_INVALID_PARAM},
    };
    int nUnknown = 0;
    LogTail &log = LogTail::Instance();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszName);
        auto mark = log.Mark();
        EXPECT_EQ(c.call(nullptr, strGood.c_str()), 0);
        EXPECT_EQ(c.call(m_lpUser, nullptr), 0);
        EXPECT_EQ(log.Count(mark, Logged("QUELMAR_%s. Invalid param, lpUserID : %p", c.pszName, nullptr)), 1);
        EXPECT_EQ(log.Count(mark, Logged("QUELMAR_%s. Invalid param, pcFile : %p", c.pszName, nullptr)), 1);

        mark = log.Mark();
        EXPECT_EQ(c.call(m_lpUser, "GateAllowlist.csv"), 0);
        EXPECT_EQ(c.call(m_lpUser, strBadName.c_str()), 0);
        EXPECT_EQ(log.Count(mark, Logged(c.pszStart, m_lpUser, "GateAllowlist.csv")), 1);
        EXPECT_EQ(log.Count(mark, Logged("FilePath error, pcName is %s", "GateAllowlist.csv")), 1);
        EXPECT_EQ(log.Count(mark, Logged("FileName error : FileName:%s ", "gateallowlist.csv")), 1);

        mark = log.Mark();
        EXPECT_EQ(c.call(&nUnknown, strGood.c_str()), 0);
        EXPECT_EQ(log.Count(mark, Logged("QUELMAR_%s. Not find the device userID : %p", c.pszName,
                                         static_cast<void *>(&nUnknown))),
                  1);

        mark = log.Mark();
        EXPECT_EQ(c.call(m_lpUser, c.pszFailPath), 0);
        EXPECT_EQ(log.Count(mark, Logged("FileName:%s ", c.pszFailPath)), 1);
        EXPECT_EQ(log.Count(mark, Logged("%s fail, retcode : %d, userID : %p", c.pszName, c.nFailCode, m_lpUser)), 1);
    }
    // The same path succeeds once the device sends the file.
    m_dev.ClearOverrides();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszName);
        const auto mark = log.Mark();
        EXPECT_EQ(c.call(m_lpUser, strGood.c_str()), 1);
        EXPECT_EQ(log.Count(mark, Logged(c.pszStart, m_lpUser, strGood.c_str())), 1);
        EXPECT_EQ(log.Count(mark, Logged("%s end lpUserID:%p", c.pszName, m_lpUser)), 1);
    }
}

TEST_F(ListFileTest, ADownloadedListUploadsBackIntoTheSameEntries)
{
    for (int i = 0; i < 5; ++i)
        Seed(devsim::kAllowList, "X" + std::to_string(i), 1700000000 + i);
    const fs::path file = m_dir / "GateAllowlist.csv";
    ASSERT_EQ(QUELMAR_ExportBlockAllowListFile(m_lpUser, file.string().c_str()), 1);
    const std::string strFirst = ReadFile(file);
    ASSERT_EQ(QUELMAR_EmptyBlockAllowList(m_lpUser, QUELMAR_LIST_ALLOW), 1);
    ASSERT_TRUE(devsim::ListVehicles(m_dev, devsim::kAllowList).empty());

    ASSERT_EQ(QUELMAR_ImportBlockAllowListFile(m_lpUser, file.string().c_str()), 1);
    EXPECT_EQ(devsim::ListVehicles(m_dev, devsim::kAllowList).size(), 5u);
    ASSERT_EQ(QUELMAR_ExportBlockAllowListFile(m_lpUser, file.string().c_str()), 1);
    EXPECT_EQ(ReadFile(file), strFirst);
}

} // namespace
