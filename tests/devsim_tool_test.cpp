// The simulated device as a tool: its command line, the control path posting passages,
// gate alarms and alarms to the library's listener, the timed passages, the pictures of a
// folder, its authentication modes and its JSON-lines record.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>
#include <curl/curl.h>

#include <cstring>
#include <string>
#include <vector>

#include "QUELMARSDK.h"
#include "devsim/devsim.h"
#include "devsim/tool.h"
#include "event_test_util.h"
#include "program_run.h"
#include "devsim/direct_curl.h"

namespace {

// Drives the simulated device from three sides: its option parser in process, its program as a
// child process, and a tool and device pair inside the test. In the fixture's tests the library
// logs in to the device over loopback, and passages, gate alarms and alarms posted over HTTP or by
// the timer come back through the library's callbacks into inboxes. Those callbacks share one
// object, passed as the user pointer, so it has to outlive the login. A post is answered 409 until
// somebody subscribes, so tests expecting events log in first. The last test reads the record file
// back and compares it with the requests the device kept.
struct Received {
    evt::Inbox<evt::VehicleCopy> vehicles;
    evt::Inbox<GateAlarmInfo> gates;
    evt::Inbox<KepoAlarmInfo> alarms;
};

void QUELMAR_CALL OnVehicle(void *lpUserID, VehicleInfoData *p, void *pUser)
{
    // The inbox gets the result of evt::CopyVehicle rather than p itself, so the test thread never
    // works on the pointer handed to the callback.
    static_cast<Received *>(pUser)->vehicles.Put(evt::CopyVehicle(lpUserID, p, pUser));
}

void QUELMAR_CALL OnGate(void *, GateAlarmInfo *p, void *pUser)
{
    static_cast<Received *>(pUser)->gates.Put(*p);
}

void QUELMAR_CALL OnAlarm(void *, KepoReportInfo *p, void *, int32_t, void *pUser)
{
    static_cast<Received *>(pUser)->alarms.Put(p->stAlarmInfo);
}

// The data has no terminating zero, so the length is passed on to append. libcurl takes a return
// value other than nSize * nCount as a write error and ends the transfer.
size_t Collect(char *pData, size_t nSize, size_t nCount, void *pUser)
{
    static_cast<std::string *>(pUser)->append(pData, nSize * nCount);
    return nSize * nCount;
}

struct ControlReply {
    // Stays 0 when the transfer itself fails, so a lost connection can't be mistaken for any HTTP
    // status a test expects.
    long status = 0;
    std::string body;
};

// A POST on the control path, as curl --anyauth -u user:password would send it.
ControlReply Control(uint16_t wPort, const std::string &strQuery, const char *pszUserPwd = "admin:admin123")
{
    ControlReply r;
    CURL *pCurl = curl_easy_init();
    devsim::GoDirect(pCurl);
    // The query goes into the URL as it is given, so callers percent-encode it themselves, as in
    // plate=%E4%BA%ACA1.
    const std::string strUrl = "http://127.0.0.1:" + std::to_string(wPort) + devsim::kControlPath + "?" + strQuery;
    curl_easy_setopt(pCurl, CURLOPT_URL, strUrl.c_str());
    // The empty field string turns the request into a POST with a body of length zero; without it
    // libcurl would send a GET.
    curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, "");
    // A null pszUserPwd sends no credentials at all, which is how the 401 for an unauthenticated
    // post is provoked.
    if (pszUserPwd != nullptr) {
        // With CURLAUTH_ANY libcurl first asks without credentials, then picks a method from the
        // device's challenge, so one helper serves the Digest, Basic and open modes. The cast
        // matters because curl_easy_setopt is variadic and reads a long here.
        curl_easy_setopt(pCurl, CURLOPT_HTTPAUTH, long(CURLAUTH_ANY));
        curl_easy_setopt(pCurl, CURLOPT_USERPWD, pszUserPwd);
    }
    curl_easy_setopt(pCurl, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &r.body);
    if (curl_easy_perform(pCurl) == CURLE_OK)
        curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &r.status);
    curl_easy_cleanup(pCurl);
    return r;
}

// Puts a program name in front, since the parser gets a main-style argument list: {"9000", "u",
// "p"} arrives as four entries with the port at index 1.
bool Parse(const std::vector<const char *> &args, devsim::ToolOptions &opt, std::string &strError)
{
    std::vector<const char *> argv = {"quelmar-devsim"};
    argv.insert(argv.end(), args.begin(), args.end());
    return devsim::ParseToolOptions(int(argv.size()), argv.data(), opt, strError);
}

TEST(DevsimToolOptions, GoodAndBadCommandLines)
{
    devsim::ToolOptions opt;
    std::string strError;
    // Port 0 is accepted, and the empty entry in "A1,,B2" is dropped, leaving two plates rather
    // than three.
    ASSERT_TRUE(Parse({"--port", "0", "--user", "op", "--password", "pw", "--auth", "basic", "--pictures", "/p",
                       "--passages", "3", "--plates", "A1,,B2", "--record", "-", "--lock-after", "2",
                       "--lock-seconds", "60"},
                      opt, strError))
        << strError;
    EXPECT_EQ(opt.port, 0);
    EXPECT_EQ(opt.user, "op");
    EXPECT_EQ(opt.password, "pw");
    EXPECT_EQ(opt.auth, devsim::AuthMode::Basic);
    EXPECT_EQ(opt.pictureDir, "/p");
    EXPECT_EQ(opt.passageSeconds, 3);
    EXPECT_EQ(opt.plates, (std::vector<std::string>{"A1", "B2"}));
    EXPECT_EQ(opt.recordPath, "-");
    EXPECT_EQ(opt.lockAfter, 2);
    EXPECT_EQ(opt.lockSeconds, 60);

    // A fresh object, so that the mode and lock values checked below are the defaults and not left
    // over from the first command line.
    devsim::ToolOptions old;
    ASSERT_TRUE(Parse({"9000", "u", "p"}, old, strError)) << "the old positional form";
    EXPECT_EQ(old.port, 9000);
    EXPECT_EQ(old.user, "u");
    EXPECT_EQ(old.password, "p");
    EXPECT_EQ(old.auth, devsim::AuthMode::DigestStrict);
    EXPECT_EQ(old.lockAfter, devsim::Device::kDefaultLockFailures);
    EXPECT_EQ(old.lockSeconds, devsim::Device::kDefaultLockSeconds);

    // Values just outside a limit (65536, 0, 1001), numbers with trailing text ("80x", "5s"), a
    // plate list with no plate in it, an unknown option, an option lacking its value, and one
    // positional argument more than the three allowed.
    const std::vector<std::vector<const char *>> kBad = {
        {"--port", "65536"}, {"--port", "-1"}, {"--port", "80x"},   {"--auth", "ntlm"},
        {"--passages", "0"}, {"--plates", ","}, {"--colour", "red"}, {"--record"},
        {"1", "2", "3", "4"},         {"--lock-after", "0"}, {"--lock-after", "1001"}, {"--lock-seconds", "0"},
        {"--lock-seconds", "5s"},
    };
    for (const auto &args : kBad) {
        devsim::ToolOptions bad;
        // Cleared for each case; otherwise the message of the previous case would satisfy the
        // check that this refusal explains itself.
        strError.clear();
        EXPECT_FALSE(Parse(args, bad, strError)) << args[0];
        EXPECT_FALSE(strError.empty()) << args[0];
    }
}

// Exit codes tell the outcomes apart: 0 for help, 2 for a command line that is refused, 1 when the
// options are good but the picture folder can't be used.
TEST(DevsimToolProgram, HelpAndRefusedCommandLines)
{
    prog::ScratchDir dir;
    prog::Program help({QUELMAR_DEVSIM_EXE, "--help"}, dir / "help.out");
    ASSERT_EQ(help.Wait(10000), 0);
    for (const char *pszText : {"--port", "--user", "--password", "--auth", "--pictures", "--passages", "--plates",
                                "--record", "--lock-after", "--lock-seconds", "11201", "11211",
                                "/devsim/post?kind=vehicle", "kind=gate", "kind=alarm"})
        EXPECT_NE(help.Output().find(pszText), std::string::npos) << pszText;

    prog::Program bad({QUELMAR_DEVSIM_EXE, "--auth", "ntlm"}, dir / "bad.out");
    EXPECT_EQ(bad.Wait(10000), 2);
    EXPECT_NE(bad.Errors().find("--auth"), std::string::npos);
    prog::Program noDir({QUELMAR_DEVSIM_EXE, "--port", "0", "--pictures", dir / "absent"}, dir / "nodir.out");
    EXPECT_EQ(noDir.Wait(10000), 1);
    EXPECT_NE(noDir.Errors().find("absent"), std::string::npos);
}

// Pairs one library session with one device. A test calls StartTool first and Login after it,
// because Login needs the port of a running device.
class ToolTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(QUELMAR_Init(), 1); }
    void TearDown() override
    {
        // The logout comes while the device still runs and can answer it. A test that logs out
        // itself sets h to nullptr, or the handle would be logged out twice.
        if (h != nullptr) {
            EXPECT_EQ(QUELMAR_Logout(h), 1);
        }
        // The tool is null when a test never called StartTool. The record test has already stopped
        // both tool and device, so both Stop calls also have to bear a second call.
        if (tool)
            tool->Stop();
        dev.Stop();
        tool.reset();
        QUELMAR_Cleanup();
    }
    // Pictures and record are ready before the tool starts, and the device starts last, so no
    // request can arrive before the tool is in place. A failed ASSERT leaves only this helper, not
    // the test that called it.
    void StartTool(const devsim::ToolOptions &opt)
    {
        tool.reset(new devsim::Tool(dev, opt));
        std::string strError;
        ASSERT_TRUE(tool->LoadPictures(strError)) << strError;
        ASSERT_TRUE(tool->OpenRecord(strError)) << strError;
        tool->Start();
        ASSERT_TRUE(dev.Start());
    }
    void Login(const char *pszPassword = "admin123")
    {
        DeviceInfo info{};
        h = QUELMAR_Login("127.0.0.1", dev.Port(), "admin", pszPassword, &info);
        ASSERT_NE(h, nullptr) << QUELMAR_GetLastError();
        // The callbacks need the handle, so they are set after the login. Each gets &got, which
        // the three handlers cast back to Received.
        ASSERT_EQ(QUELMAR_SetVehicleInfoCallBack(h, OnVehicle, &got), 1);
        ASSERT_EQ(QUELMAR_SetGateAlarmCallBack(h, OnGate, &got), 1);
        ASSERT_EQ(QUELMAR_SetAlarmCallBack(h, OnAlarm, &got), 1);
    }

    // Declared before the tool, which is built on it, so it is also destroyed after the tool.
    devsim::Device dev;
    std::unique_ptr<devsim::Tool> tool;
    Received got;
    void *h = nullptr;
};

TEST_F(ToolTest, ControlPathPostsEachKindToTheSubscribedLibrary)
{
    prog::ScratchDir dir;
    const std::vector<std::string> pictures = {evt::Picture(1000, 1), evt::Picture(2000, 2), evt::Picture(3000, 3)};
    // The files are named p0, p1 and p2, so name order equals the order of the vector and an index
    // in kOrder means the same picture on both sides.
    for (size_t i = 0; i < pictures.size(); ++i)
        prog::WriteFile(dir / ("p" + std::to_string(i)), pictures[i]);
    devsim::ToolOptions opt;
    opt.pictureDir = dir.Path();
    opt.plates = {"QM1", "QM2"};
    StartTool(opt);

    // This refused post uses up neither a plate nor a picture: the first passage delivered below
    // still carries QM1 and pictures 0 and 1.
    EXPECT_EQ(Control(dev.Port(), "kind=vehicle").status, 409) << "nobody subscribed yet";
    Login();
    ControlReply r = Control(dev.Port(), "kind=vehicle");
    EXPECT_EQ(r.status, 200);
    EXPECT_NE(r.body.find("\"posted\":1"), std::string::npos) << r.body;
    // The named plate doesn't take a turn in the list, so the passage after it shows QM2, not QM1
    // again.
    EXPECT_EQ(Control(dev.Port(), "kind=vehicle&plate=%E4%BA%ACA1").status, 200);
    EXPECT_EQ(Control(dev.Port(), "kind=vehicle").status, 200);
    ASSERT_TRUE(got.vehicles.WaitFor(3));
    const auto v = got.vehicles.Items();
    // Plates in turn unless one is named; pictures two per passage in name order, wrapping.
    EXPECT_STREQ(v[0].stInfo.PlateAttributeInfo.szPlateNo, "QM1");
    // The literal is split because a hex escape takes in every hex digit that follows; unsplit,
    // the A1 would become part of \xAC.
    EXPECT_STREQ(v[1].stInfo.PlateAttributeInfo.szPlateNo, "\xE4\xBA\xAC" "A1");
    EXPECT_STREQ(v[2].stInfo.PlateAttributeInfo.szPlateNo, "QM2");
    // Six picks from three pictures: passage n takes pictures 2n and 2n + 1, modulo 3. For n = 1
    // that is 2 and 3, and 3 wraps to 0.
    const std::vector<std::vector<size_t>> kOrder = {{0, 1}, {2, 0}, {1, 2}};
    for (size_t n = 0; n < 3; ++n) {
        ASSERT_EQ(v[n].pictures.size(), 2u);
        for (size_t k = 0; k < 2; ++k)
            EXPECT_TRUE(v[n].pictures[k] == pictures[kOrder[n][k]]) << "passage " << n << " picture " << k;
    }

    EXPECT_EQ(Control(dev.Port(), "kind=gate&event=7").status, 200);
    ASSERT_TRUE(got.gates.WaitFor(1));
    EXPECT_EQ(got.gates.Items()[0].EventType, 7u);
    // "YYYY-MM-DD hh" fills positions 0 to 12, so in a well-formed time the first colon stands at
    // 13.
    EXPECT_EQ(std::string(got.gates.Items()[0].CurrentTime).find(':'), 13u) << "YYYY-MM-DD hh:mm:ss";

    EXPECT_EQ(Control(dev.Port(), "kind=alarm&type=MotionAlarmOn&src=4&level=2").status, 200);
    ASSERT_TRUE(got.alarms.WaitFor(1));
    // The type is posted by name and arrives as a number: MotionAlarmOn is 1.
    EXPECT_EQ(got.alarms.Items()[0].nAlarmType, 1);
    EXPECT_EQ(got.alarms.Items()[0].AlarmSrcID, 4);
    EXPECT_EQ(got.alarms.Items()[0].AlarmLevel, 2);

    EXPECT_EQ(Control(dev.Port(), "kind=fire").status, 400);
    EXPECT_EQ(Control(dev.Port(), "kind=vehicle", nullptr).status, 401) << "the control path is authenticated";
    EXPECT_EQ(Control(dev.Port(), "kind=vehicle", "admin:wrong").status, 401);
    // Still the three from above: none of the refused posts reached the listener.
    EXPECT_EQ(got.vehicles.Size(), 3u);
}

TEST_F(ToolTest, TimedPassagesStartOnceSubscribedWithPicturesOfItsOwn)
{
    devsim::ToolOptions opt;
    // No plates and no folder are set, so the plates and pictures checked below are the tool's
    // built-in ones.
    opt.passageSeconds = 1;
    StartTool(opt);
    Login();
    ASSERT_TRUE(got.vehicles.WaitFor(2, 6000));
    const auto v = got.vehicles.Items();
    EXPECT_STREQ(v[0].stInfo.PlateAttributeInfo.szPlateNo, "QM1234");
    EXPECT_STREQ(v[1].stInfo.PlateAttributeInfo.szPlateNo, "ZX9876");
    ASSERT_EQ(v[0].pictures.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(v[0].pictures[k].compare(0, 2, "BM"), 0) << "a BMP of its own";
        // A 24-bit BMP has 54 bytes of headers and three bytes per pixel. Rows are padded to a
        // multiple of four, so the file may be larger than the product but not smaller: a row of
        // 10 pixels takes 32 bytes, not 30.
        EXPECT_EQ(v[0].images[k].Width * v[0].images[k].Height * 3 + 54 <= v[0].pictures[k].size(), true);
    }
    ASSERT_EQ(QUELMAR_Logout(h), 1);
    h = nullptr;
    // Counted after the logout, so a passage that arrives while the logout is under way doesn't
    // fail the test.
    const size_t nSeen = got.vehicles.Size();
    // Longer than the one-second interval, so a timer that still posted would show at least once.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(got.vehicles.Size(), nSeen) << "no passage once the subscription is gone";
}

// The library's login road speaks Digest only; Basic serves other clients (and calls
// after a login), here the control path.
TEST_F(ToolTest, EachAuthenticationModeAsked)
{
    const struct {
        devsim::AuthMode mode;
        bool bLibraryLogin;
    } kModes[] = {{devsim::AuthMode::DigestStrict, true}, {devsim::AuthMode::DigestLenient, true},
                  {devsim::AuthMode::Basic, false}, {devsim::AuthMode::None, true}};
    for (const auto &m : kModes) {
        devsim::ToolOptions opt;
        opt.auth = m.mode;
        opt.user = "op";
        opt.password = "secret";
        devsim::Device own;   // a tool's routes live as long as the tool
        devsim::Tool one(own, opt);
        one.Start();
        // Checked before the device starts: the mode has to be in force for the very first
        // request.
        EXPECT_EQ(own.GetAuthMode(), m.mode);
        ASSERT_TRUE(own.Start());
        // Nobody is subscribed, so 409 means the credentials passed and 401 means they did not.
        // With AuthMode::None the wrong password gets 409 too.
        EXPECT_EQ(Control(own.Port(), "kind=gate", "op:secret").status, 409) << int(m.mode);
        EXPECT_EQ(Control(own.Port(), "kind=gate", "op:admin123").status, m.mode == devsim::AuthMode::None ? 409 : 401)
            << int(m.mode);
        DeviceInfo info{};
        void *hOne = QUELMAR_Login("127.0.0.1", own.Port(), "op", "secret", &info);
        EXPECT_EQ(hOne != nullptr, m.bLibraryLogin) << int(m.mode);
        if (hOne != nullptr) {
            EXPECT_EQ(QUELMAR_Logout(hOne), 1);
        }
        own.Stop();
        one.Stop();
    }
}

// What a host's own "wrong password" test meets: 11201, and 11211 once the tool's count of
// refusals is reached, for the right password too.
TEST_F(ToolTest, WrongPasswordIsRefusedAndLocksAfterTheToolsCount)
{
    devsim::ToolOptions opt;
    opt.lockAfter = 2;
    StartTool(opt);
    // With a limit of 2, the first wrong password is merely refused, the second reaches the limit
    // and already reports the lock, and the right one then meets the lock as well.
    const struct {
        const char *pszPassword;
        int32_t nCode;
    } kSteps[] = {{"wrong", 11201}, {"wrong", 11211}, {"admin123", 11211}};
    for (const auto &c : kSteps) {
        DeviceInfo info{};
        EXPECT_EQ(QUELMAR_Login("127.0.0.1", dev.Port(), "admin", c.pszPassword, &info), nullptr);
        EXPECT_EQ(QUELMAR_GetLastError(), c.nCode) << c.pszPassword;
    }
}

TEST_F(ToolTest, RecordIsOneJsonObjectPerRequestWithoutCredentials)
{
    prog::ScratchDir dir;
    devsim::ToolOptions opt;
    opt.recordPath = dir / "record.jsonl";
    StartTool(opt);
    Login();
    ASSERT_EQ(QUELMAR_Logout(h), 1);
    h = nullptr;
    // Under Basic the password travels in the request itself, merely encoded, so this is the
    // request that shows whether the record leaves it out.
    dev.SetAuthMode(devsim::AuthMode::Basic);
    EXPECT_EQ(Control(dev.Port(), "kind=vehicle").status, 409);
    // Both are stopped before the file is read, so no further request can add a line or change the
    // count compared below.
    tool->Stop();
    dev.Stop();

    std::istringstream in(prog::ReadFile(opt.recordPath));
    std::string strLine;
    size_t nLines = 0;
    while (std::getline(in, strLine)) {
        ++nLines;
        cJSON *p = cJSON_Parse(strLine.c_str());
        // cJSON_Parse gives null for a broken line, and cJSON_IsObject(nullptr) is false, so this
        // covers bad JSON as well as other JSON types.
        ASSERT_TRUE(cJSON_IsObject(p)) << strLine;
        for (const char *pszName : {"time", "method", "uri", "status", "authenticated", "auth"})
            EXPECT_NE(cJSON_GetObjectItem(p, pszName), nullptr) << pszName << " in " << strLine;
        cJSON_Delete(p);
        EXPECT_EQ(strLine.find("YWTgcM24RBDrbV9oRdF="), std::string::npos) << "Basic credentials written";
        EXPECT_EQ(strLine.find("response="), std::string::npos) << "a Digest answer written";
        EXPECT_EQ(strLine.find("admin123"), std::string::npos);
    }
    const std::vector<devsim::Request> reqs = dev.Requests();
    EXPECT_EQ(nLines, reqs.size());
    const std::string strRecord = prog::ReadFile(opt.recordPath);
    EXPECT_NE(strRecord.find("\"auth\":\"Basic\""), std::string::npos);
    // The search text spans four neighbouring members, so it also fixes their order in the line.
    EXPECT_NE(strRecord.find("\"uri\":\"/KEPO/V1.0/System/Security/Login\",\"status\":200,\"authenticated\":true,"
                             "\"auth\":\"Digest\""),
              std::string::npos);

    // A body that is no UTF-8 text travels as Base64; a text body as it stands.
    devsim::Request req;
    req.method = "PUT";
    req.uri = "/x?y";
    // The length is given because the first byte is zero; without it the string would be empty. In
    // Base64 the bytes 00 FF FE become AP/+ and 7B 80 become e4A=.
    req.body = std::string("\x00\xff\xfe{\x80", 5);
    const std::string strBinary = devsim::Tool::RecordLine(req);
    EXPECT_NE(strBinary.find("\"bodyBase64\":\"AP/+e4A=\""), std::string::npos) << strBinary;
    req.body = "{\"Plate\":\"\xE4\xBA\xAC" "A1\"}\n";
    const std::string strText = devsim::Tool::RecordLine(req);
    // The quotes and the final newline have to come out escaped; a raw newline would split the
    // record into two lines.
    EXPECT_NE(strText.find("\"body\":\"{\\\"Plate\\\":\\\"\xE4\xBA\xAC" "A1\\\"}\\n\""), std::string::npos)
        << strText;
}

} // namespace
