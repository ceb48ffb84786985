// The lane example run as a host runs it, against the simulated device run as the tool:
// pictures written byte for byte, the gate opened only for allowed plates, the LED text,
// a clean logout at its limit and on Ctrl-C, and its command-line errors.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <random>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

const char kGatePath[] = "/KEPO/V1.0/ParkingLots/Entrances/Lanes/0/GateControl";
const char kLedPath[] = "/KEPO/V1.0/INTELLIGENT/ParkingLED";
const char kLogoutPath[] = "/KEPO/V1.0/System/Security/Logout";
const char kSubscriptionItem[] = "/KEPO/V1.0/System/Event/Subscription/";

struct RecordLine {
    std::string method;
    std::string uri;
    int status = 0;
    std::string body;
};

// The devsim's JSON-lines record; a line that is no JSON object fails the test.
std::vector<RecordLine> ReadRecord(const std::string &strPath)
{
    std::vector<RecordLine> lines;
    std::istringstream in(prog::ReadFile(strPath));
    std::string strLine;
    while (std::getline(in, strLine)) {
        cJSON *p = cJSON_Parse(strLine.c_str());
        EXPECT_TRUE(cJSON_IsObject(p)) << strLine;
        if (!cJSON_IsObject(p)) {
            cJSON_Delete(p);
            continue;
        }
        const cJSON *pBody = cJSON_GetObjectItem(p, "body");
        lines.push_back({cJSON_GetObjectItem(p, "method")->valuestring, cJSON_GetObjectItem(p, "uri")->valuestring,
                         cJSON_GetObjectItem(p, "status")->valueint, cJSON_IsString(pBody) ? pBody->valuestring : ""});
        cJSON_Delete(p);
    }
    return lines;
}

// Answered requests (status 200) on a path, with a body holding strPart.
size_t CountAnswered(const std::vector<RecordLine> &lines, const std::string &strMethod, const std::string &strPath,
                     const std::string &strPart = "")
{
    size_t n = 0;
    for (const RecordLine &l : lines)
        n += l.method == strMethod && l.uri.compare(0, strPath.size(), strPath) == 0 && l.status == 200 &&
             l.body.find(strPart) != std::string::npos;
    return n;
}

std::string Picture(size_t nSize, unsigned nSeed)
{
    std::mt19937 gen(nSeed);
    std::string s(nSize, '\0');
    for (char &c : s)
        c = char(gen() & 0xff);
    s.replace(0, 4, "\xFF\xD8\xFF\xE0");   // a JPEG's first bytes pick the file name's extension
    s[7] = '\0';
    return s;
}

class LaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.Path().empty());
        ASSERT_EQ(mkdir((dir / "pictures").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
        prog::WriteFile(dir / "pictures/1-scene.jpg", scene);
        prog::WriteFile(dir / "pictures/2-plate.jpg", plate);
        devsim.reset(new prog::DevsimProgram(dir, {"--pictures", dir / "pictures", "--passages", "1", "--plates",
                                                   "ALLOW1,DENY2", "--record", dir / "record.jsonl"}));
        ASSERT_GT(devsim->Port(), 0) << devsim->Process().Errors();
    }
    std::vector<std::string> LaneArgs(std::vector<std::string> extra)
    {
        std::vector<std::string> args = {QUELMAR_LANE_EXE, "--port", std::to_string(devsim->Port()), "--allow",
                                         "ALLOW1", "--out", dir / "out"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    prog::ScratchDir dir;
    const std::string scene = Picture(300 * 1024, 1);
    const std::string plate = Picture(20 * 1024 + 1, 2);
    std::unique_ptr<prog::DevsimProgram> devsim;
};

TEST_F(LaneTest, ServesPassagesUntilItsLimitThenLogsOut)
{
    prog::Program lane(LaneArgs({"--passages", "3", "--seconds", "60"}), dir / "lane.out");
    ASSERT_TRUE(lane.Started());
    ASSERT_EQ(lane.Wait(60000), 0) << lane.Output() << lane.Errors();
    const std::string strOut = lane.Output();

    for (int n = 1; n <= 3; ++n) {
        const std::string strStem = dir / ("out/passage-000" + std::to_string(n));
        EXPECT_TRUE(prog::ReadFile(strStem + "-1.jpg") == scene) << "scene picture of passage " << n;
        EXPECT_TRUE(prog::ReadFile(strStem + "-2.jpg") == plate) << "plate picture of passage " << n;
    }
    EXPECT_NE(strOut.find("ALLOW1: on the allow list (ID 1), gate opened"), std::string::npos) << strOut;
    EXPECT_NE(strOut.find("DENY2: not on the allow list, gate stays closed"), std::string::npos) << strOut;
    EXPECT_NE(strOut.find("3 passage(s) handled\nlogged out\n"), std::string::npos) << strOut;

    devsim->Process().Signal(SIGTERM);
    ASSERT_EQ(devsim->Process().Wait(10000), 0);
    const std::vector<RecordLine> rec = ReadRecord(dir / "record.jsonl");
    // Passages 1 and 3 bring ALLOW1, passage 2 DENY2: two gate commands, none for DENY2.
    EXPECT_EQ(CountAnswered(rec, "POST", kGatePath, "{\"Command\":1}"), 2u);
    EXPECT_EQ(CountAnswered(rec, "POST", "/KEPO/V1.0/ParkingLots/0/Vehicle/SearchByPlate", "DENY2"), 1u);
    EXPECT_GE(CountAnswered(rec, "PUT", kLedPath, "\"customContext\":\"ALLOW1\""), 1u);
    EXPECT_EQ(CountAnswered(rec, "PUT", kLedPath, "\"customContext\":\"DENY2\""), 1u);
    EXPECT_EQ(CountAnswered(rec, "DELETE", kSubscriptionItem), 1u);
    EXPECT_EQ(CountAnswered(rec, "PUT", kLogoutPath), 1u);
}

TEST_F(LaneTest, CtrlCLogsOutCleanly)
{
    prog::Program lane(LaneArgs({}), dir / "lane.out");
    ASSERT_TRUE(lane.WaitForOutput("passage 1:", 15000)) << lane.Output() << lane.Errors();
    lane.Signal(SIGINT);
    ASSERT_EQ(lane.Wait(10000), 0) << lane.Output() << lane.Errors();
    EXPECT_NE(lane.Output().find("logged out\n"), std::string::npos);

    devsim->Process().Signal(SIGTERM);
    ASSERT_EQ(devsim->Process().Wait(10000), 0);
    const std::vector<RecordLine> rec = ReadRecord(dir / "record.jsonl");
    EXPECT_EQ(CountAnswered(rec, "DELETE", kSubscriptionItem), 1u);
    EXPECT_EQ(CountAnswered(rec, "PUT", kLogoutPath), 1u);
}

TEST_F(LaneTest, CommandLineAndLoginFailures)
{
    const std::string strPort = std::to_string(devsim->Port());
    const struct {
        std::vector<std::string> args;
        int nExit;
        const char *pszText;   // in its output or errors
    } kCases[] = {
        {{QUELMAR_LANE_EXE, "--help"}, 0, "--allow PLATE"},
        {{QUELMAR_LANE_EXE, "--port", "0"}, 2, "usage:"},
        {{QUELMAR_LANE_EXE, "--port", "65536"}, 2, "usage:"},
        {{QUELMAR_LANE_EXE, "--passages", "many"}, 2, "usage:"},
        {{QUELMAR_LANE_EXE, "--allow", std::string(32, 'P')}, 2, "usage:"},
        {{QUELMAR_LANE_EXE, "--seconds"}, 2, "usage:"},
        {{QUELMAR_LANE_EXE, "--colour", "red"}, 2, "usage:"},
        {{QUELMAR_LANE_EXE, "--port", strPort, "--password", "wrong", "--seconds", "1"}, 1, "login to 127.0.0.1"},
    };
    int i = 0;
    for (const auto &c : kCases) {
        prog::Program lane(c.args, dir / ("case" + std::to_string(i++) + ".out"));
        ASSERT_EQ(lane.Wait(30000), c.nExit) << c.args.back();
        EXPECT_NE((lane.Output() + lane.Errors()).find(c.pszText), std::string::npos) << c.args.back();
    }
}

} // namespace
