// Vehicle lists against the simulated device: each edit's effect on the device's lists, the
// bodies on the wire, the caps of result lists and pages, refusals, and bounded texts.
#include "list_fixture.h"

#include <cstdarg>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "src/NetKEPO.h"
#include "src/sigleObject.h"

namespace {

using devsim::ListVehicle;
using devsim::Override;

// Paths continue with the list segment, which is one below the list type: type 1 goes to "0/" and
// type 2 to "1/". So an add to type 2 is expected at "/KEPO/V1.0/ParkingLots/1/Vehicle".
const char kLots[] = "/KEPO/V1.0/ParkingLots/";

// Builds a host record that carries just ID, plate and times. The plate goes through snprintf, so
// it is cut to the field and terminated; a test that needs a field without a terminator has to
// write the bytes itself, as the text-cutting test does.
VehicleRecord Short(int32_t nId, const char *pszPlate, int64_t llBegin, int64_t llEnd)
{
    VehicleRecord st;
    // Clears the plate's tail and any member not set below, so that no stack bytes can reach a
    // request. This is allowed because the records are plain C structs.
    memset(&st, 0, sizeof(st));
    st.ID = nId;
    snprintf(st.Plate, sizeof(st.Plate), "%s", pszPlate);
    st.BeginTime = llBegin;
    st.EndTime = llEnd;
    return st;
}

// Builds the long form of a record. nReqSeq matters to the add of full records, whose results hand
// it back; the modify bodies leave it out, so it defaults to 0.
VehicleRecordEx Full(int32_t nId, const char *pszPlate, int64_t llBegin, int64_t llEnd, int32_t nEnabled,
                     uint32_t dwUser, const char *pszComment, int32_t nReqSeq = 0)
{
    VehicleRecordEx st;
    memset(&st, 0, sizeof(st));
    st.ID = nId;
    st.Enabled = nEnabled;
    snprintf(st.Plate, sizeof(st.Plate), "%s", pszPlate);
    st.BeginTime = llBegin;
    st.EndTime = llEnd;
    st.UserDefined = dwUser;
    snprintf(st.Comment, sizeof(st.Comment), "%s", pszComment);
    st.ReqSeq = nReqSeq;
    return st;
}

// Builds an entry as the device holds it. The defaults for enabled, user value and comment are all
// non-zero or non-empty, so an edit that resets or overwrites them shows up in a comparison. The
// ID is left alone: Seed returns the one to use.
ListVehicle Sim(const std::string &strPlate, int64_t llBegin = 1000, int64_t llEnd = 2000, int32_t nEnabled = 1,
                uint32_t dwUser = 7, const std::string &strComment = "gate 3")
{
    ListVehicle v;
    v.plate = strPlate;
    v.beginTime = llBegin;
    v.endTime = llEnd;
    v.enabled = nEnabled;
    v.userDefined = dwUser;
    v.comment = strComment;
    return v;
}

// Tests drive the library through its exports or OnDevice and then check the outcome on the
// simulated device itself, through Allow and Block, so a wrong success code cannot hide a missing
// edit. Seed prepares entries without the library, and does not count as a list request: the
// missing-arguments test seeds one and still expects ListRequests() to be 0.
class VehicleListTest : public ListDeviceTest {
protected:
    // Returns a snapshot by value. A vector taken before an edit does not follow it, so tests call
    // this again after each edit they check.
    std::vector<ListVehicle> Allow() const { return devsim::ListVehicles(m_dev, devsim::kAllowList); }
    std::vector<ListVehicle> Block() const { return devsim::ListVehicles(m_dev, devsim::kBlockList); }
    int32_t Seed(int nList, const ListVehicle &v) { return devsim::SeedListVehicle(m_dev, nList, v); }
    // Runs f on the device object behind the handle, for the operations without export.
    int32_t OnDevice(const std::function<int32_t(ns_Marobi::CNetKEPO &)> &f)
    {
        // These operations give their code directly, 0 for success or the error itself, whereas
        // the exports return 1 or 0 and leave the error to QUELMAR_GetLastError.
        ns_Marobi::CNetKEPO *pDev = ns_Marobi::g_pSigleObject->findDevice(m_lpUser);
        // A fatal ASSERT_ needs a function returning void, so this one records the failure with
        // EXPECT_ and the check below leaves by hand before the pointer is used.
        EXPECT_NE(pDev, nullptr);
        if (pDev == nullptr)
            return -100;
        // The result is kept in a local so that Release can follow the call; f must not hold on to
        // the reference after it returns.
        int32_t nRet = f(*pDev);
        pDev->Release();
        return nRet;
    }
    // Replaces the device's reply for one method and full path with strData in an envelope of code
    // 0, so the library gets past the status and judges the data alone. The reply stays in force
    // until ClearOverrides, which tests call before giving the same path a new answer.
    void Answer(const char *pszMethod, const std::string &strPath, const std::string &strData)
    {
        m_dev.AddOverride(pszMethod, strPath, Override::Body(devsim::Envelope(0, strData)));
    }
};

// ---- what each edit does to the device's lists ----

TEST_F(VehicleListTest, AddPutsShortRecordsIntoTheAllowListWithTheDevicesIds)
{
    // The third record tests the range of the times: a negative begin, and an end of 2^53, far
    // above what 32 bits hold. Both must come back unchanged from the device's list.
    VehicleRecord recs[3] = {Short(0, "A10001", 1700000000, 1800000000), Short(0, "B20002", 1, 2),
                             Short(0, "C30003", -5, 9007199254740992LL)};
    VehicleRecordExtern stIn = {3, recs};
    // The result list tells the library where the array is but not how large it is, so the caller
    // must always provide QUELMAR_VEHICLE_RESULT_MAX entries. Num starts at 0 and is set by the
    // call.
    VehicleResult results[QUELMAR_VEHICLE_RESULT_MAX] = {};
    VehicleResultInfo stOut = {0, results};
    ASSERT_EQ(QUELMAR_AddBlockAllowList(m_lpUser, QUELMAR_LIST_ALLOW, &stIn, &stOut), 1);

    std::vector<ListVehicle> vs = Allow();
    ASSERT_EQ(vs.size(), 3u);
    // Both counts are asserted before the loop, since a shorter list would make the indexing below
    // run past its end.
    ASSERT_EQ(stOut.Num, 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(results[i].VehicleID, vs[i].id);
        EXPECT_EQ(results[i].ResultCode, 0);
        EXPECT_EQ(vs[i].plate, recs[i].Plate);
        EXPECT_EQ(vs[i].beginTime, recs[i].BeginTime);
        EXPECT_EQ(vs[i].endTime, recs[i].EndTime);
        // A short record has no such members; this export sends 0, 0 and an empty comment in their
        // place, and the device stores those.
        EXPECT_EQ(vs[i].enabled, 0);
        EXPECT_EQ(vs[i].userDefined, 0u);
        EXPECT_EQ(vs[i].comment, "");
    }
    EXPECT_TRUE(Block().empty());
}

TEST_F(VehicleListTest, AddInfoListKeepsFullRecordsAndReportsRefusalsPerEntry)
{
    // Entries 0 and 2 share a plate, so the device can accept just one of them. The distinct
    // ReqSeq values 501 to 503 let each result be tied to its record, and 4294967295 checks that
    // the user value survives as an unsigned 32-bit number.
    VehicleRecordEx recs[3] = {Full(0, "D40004", 10, 20, 1, 77, "visitor", 501),
                               Full(0, "E50005", 30, 40, 0, 4294967295u, "staff", 502),
                               Full(0, "D40004", 50, 60, 1, 0, "again", 503)};
    VehicleRecordExternEx stIn = {3, recs};
    VehicleResultEx results[QUELMAR_VEHICLE_RESULT_MAX] = {};
    VehicleResultInfoEx stOut = {0, results};
    // The device refuses the repeated plate; the call itself still succeeds.
    ASSERT_EQ(QUELMAR_AddBlockAllowInfoList(m_lpUser, QUELMAR_LIST_BLOCK, &stIn, &stOut), 1);

    std::vector<ListVehicle> vs = Block();
    ASSERT_EQ(vs.size(), 2u);
    // Three results for two stored entries: the refused record still gets its own slot, in request
    // order, so results[1] belongs to recs[1] even when a neighbour fails.
    ASSERT_EQ(stOut.Num, 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(results[i].ReqSeq, 501 + i);
    EXPECT_EQ(results[0].VehicleID, vs[0].id);
    EXPECT_EQ(results[1].VehicleID, vs[1].id);
    EXPECT_EQ(results[2].ResultCode, devsim::kResultDuplicate);
    EXPECT_EQ(vs[1].enabled, 0);
    EXPECT_EQ(vs[1].userDefined, 4294967295u);
    EXPECT_EQ(vs[1].comment, "staff");
    EXPECT_EQ(vs[0].enabled, 1);
    EXPECT_TRUE(Allow().empty());
}

TEST_F(VehicleListTest, ModifyWithAShortRecordResetsTheOtherMembers)
{
    // Seeded with enabled 1, user value 9 and a comment, none of which the short record can
    // express. The export sends them as 0, 0 and "", so a modify with a short record replaces the
    // whole entry and does not merge into it.
    const int32_t nId = Seed(devsim::kAllowList, Sim("F60006", 1, 2, 1, 9, "keep me"));
    VehicleRecord stRec = Short(nId, "F60007", 300, 400);
    VehicleResult stResult = {};
    ASSERT_EQ(QUELMAR_ModifyBlockAllowList(m_lpUser, QUELMAR_LIST_ALLOW, &stRec, &stResult), 1);
    EXPECT_EQ(stResult.VehicleID, nId);
    std::vector<ListVehicle> vs = Allow();
    ASSERT_EQ(vs.size(), 1u);
    EXPECT_EQ(vs[0].plate, "F60007");
    EXPECT_EQ(vs[0].beginTime, 300);
    EXPECT_EQ(vs[0].endTime, 400);
    EXPECT_EQ(vs[0].enabled, 0);
    EXPECT_EQ(vs[0].userDefined, 0u);
    EXPECT_EQ(vs[0].comment, "");
}

TEST_F(VehicleListTest, ModifyByIdAndByPlateChangeTheNamedEntry)
{
    // Two entries with similar plates in one list, so that an edit which hits the wrong one, or
    // both, is seen. Each modify below must change its own entry and leave the other.
    const int32_t nId = Seed(devsim::kBlockList, Sim("G70007"));
    const int32_t nOther = Seed(devsim::kBlockList, Sim("G70008"));
    // The ID selects the entry here, so the plate is free to change: G70007 becomes G70009.
    VehicleRecordEx stById = Full(nId, "G70009", 5, 6, 0, 12, "by id");
    VehicleResult stResult = {};
    ASSERT_EQ(QUELMAR_ModifyBlockAllowListByID(m_lpUser, QUELMAR_LIST_BLOCK, &stById, &stResult), 1);
    EXPECT_EQ(stResult.VehicleID, nId);

    // The plate selects the entry here and the record's ID is 0. The check further down that vs[1]
    // still has nOther shows that this 0 does not replace the device's ID.
    VehicleRecordEx stByPlate = Full(0, "G70008", 7, 8, 1, 13, "by plate");
    VehiclePlateResultInfo stPlateResult = {};
    ASSERT_EQ(QUELMAR_ModifyBlockAllowListByPlate(m_lpUser, QUELMAR_LIST_BLOCK, &stByPlate, &stPlateResult), 1);
    EXPECT_STREQ(stPlateResult.Plate, "G70008");

    std::vector<ListVehicle> vs = Block();
    ASSERT_EQ(vs.size(), 2u);
    EXPECT_EQ(vs[0].id, nId);
    EXPECT_EQ(vs[0].plate, "G70009");
    EXPECT_EQ(vs[0].comment, "by id");
    EXPECT_EQ(vs[0].userDefined, 12u);
    EXPECT_EQ(vs[1].id, nOther);
    EXPECT_EQ(vs[1].beginTime, 7);
    EXPECT_EQ(vs[1].comment, "by plate");
}

TEST_F(VehicleListTest, RefusedSingleEntriesFailWith208AndKeepWhatTheDeviceSaid)
{
    // One unrelated entry, so the refusals come from a list that is not empty, and the size check
    // at the end shows that no refused edit added or removed anything.
    Seed(devsim::kAllowList, Sim("H80008"));
    VehicleRecord stShort = Short(4242, "H80009", 1, 2);
    VehicleRecordEx stFull = Full(4242, "NOSUCHPLATE", 1, 2, 0, 0, "");
    VehicleResult stResult = {};
    VehiclePlateResultInfo stPlateResult = {};
    // resultCode is run after call because it reads the struct which that call fills; both lambdas
    // capture by reference for this. The delete export has no result argument, so its row supplies
    // the expected constant.
    struct Case {
        const char *pszName;
        std::function<int32_t()> call;
        std::function<int32_t()> resultCode;
    } cases[] = {
        {"modify", [&] { return QUELMAR_ModifyBlockAllowList(m_lpUser, 1, &stShort, &stResult); },
         [&] { return stResult.ResultCode; }},
        {"modify by id", [&] { return QUELMAR_ModifyBlockAllowListByID(m_lpUser, 1, &stFull, &stResult); },
         [&] { return stResult.ResultCode; }},
        {"modify by plate",
         [&] { return QUELMAR_ModifyBlockAllowListByPlate(m_lpUser, 1, &stFull, &stPlateResult); },
         [&] { return stPlateResult.ResultCode; }},
        {"delete", [&] { return QUELMAR_DeleteBlockAllowList(m_lpUser, 1, 4242); },
         [] { return devsim::kResultNotFound; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszName);
        // A single-entry export turns the device's per-entry refusal into its own failure. The
        // batch exports differ: they return 1 and leave the refusal in the result list.
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_ENTRY_REFUSED);
        EXPECT_EQ(c.resultCode(), devsim::kResultNotFound);
    }
    // The result is filled in even though the call failed, so the host can still read which entry
    // was refused and why.
    EXPECT_EQ(stResult.VehicleID, 4242);
    EXPECT_EQ(Allow().size(), 1u);
}

TEST_F(VehicleListTest, DeletesRemoveExactlyTheNamedEntries)
{
    using BatchDel = int32_t (*)(void *, uint32_t, VehicleRecordIdList *, VehicleResultInfo *);
    // Two exports with one signature and the same expected behaviour, so both run through the same
    // steps. A round must end with the list empty, or the size checks of the next round would
    // count its leftovers.
    const BatchDel batchDels[] = {QUELMAR_BatchDelBlockAllowList, QUELMAR_BatchDelBlockAllowListByIDList};
    for (BatchDel batchDel : batchDels) {
        const int32_t a = Seed(devsim::kAllowList, Sim("J1"));
        const int32_t b = Seed(devsim::kAllowList, Sim("J2"));
        const int32_t c = Seed(devsim::kAllowList, Sim("J3"));
        // Skips b and adds an ID the device does not hold. The call must return 1 with two
        // successes and one kResultNotFound, and leave b alone in the list.
        int32_t ids[3] = {a, c, 99999};
        VehicleRecordIdList stIds = {3, ids};
        VehicleResult results[QUELMAR_VEHICLE_RESULT_MAX] = {};
        VehicleResultInfo stOut = {0, results};
        ASSERT_EQ(batchDel(m_lpUser, QUELMAR_LIST_ALLOW, &stIds, &stOut), 1);
        ASSERT_EQ(stOut.Num, 3u);
        EXPECT_EQ(results[0].ResultCode, 0);
        EXPECT_EQ(results[1].ResultCode, 0);
        EXPECT_EQ(results[2].ResultCode, devsim::kResultNotFound);
        EXPECT_EQ(results[2].VehicleID, 99999);
        ASSERT_EQ(Allow().size(), 1u);
        EXPECT_EQ(Allow()[0].id, b);
        // Removes the survivor through the single delete, which also gives the next round its
        // empty list.
        ASSERT_EQ(QUELMAR_DeleteBlockAllowList(m_lpUser, QUELMAR_LIST_ALLOW, b), 1);
        EXPECT_TRUE(Allow().empty());
    }

    Seed(devsim::kBlockList, Sim("K1"));
    Seed(devsim::kBlockList, Sim("K2"));
    // Plates for a batch delete are rows of fixed width, not pointers to texts. K9 is not in the
    // list, so its result must report the miss while K1 is still deleted.
    char plates[2][QUELMAR_PLATE_LEN] = {"K1", "K9"};
    VehicleRecordPlateList stPlates = {2, plates};
    VehiclePlateResultInfo plateResults[QUELMAR_VEHICLE_RESULT_MAX] = {};
    VehiclePlateResultList stPlateOut = {0, plateResults};
    ASSERT_EQ(QUELMAR_BatchDelBlockAllowListByPlateList(m_lpUser, QUELMAR_LIST_BLOCK, &stPlates, &stPlateOut), 1);
    ASSERT_EQ(stPlateOut.Num, 2u);
    EXPECT_STREQ(plateResults[0].Plate, "K1");
    EXPECT_EQ(plateResults[0].ResultCode, 0);
    EXPECT_STREQ(plateResults[1].Plate, "K9");
    EXPECT_EQ(plateResults[1].ResultCode, devsim::kResultNotFound);
    ASSERT_EQ(Block().size(), 1u);
    EXPECT_EQ(Block()[0].plate, "K2");
}

TEST_F(VehicleListTest, EmptyClearsOnlyTheNamedList)
{
    Seed(devsim::kAllowList, Sim("L1"));
    Seed(devsim::kBlockList, Sim("L2"));
    // The block list goes first while the allow list still has an entry, so a call that cleared
    // both, or mixed up the two types, fails on the next two checks.
    ASSERT_EQ(QUELMAR_EmptyBlockAllowList(m_lpUser, QUELMAR_LIST_BLOCK), 1);
    EXPECT_TRUE(Block().empty());
    EXPECT_EQ(Allow().size(), 1u);
    ASSERT_EQ(QUELMAR_EmptyBlockAllowList(m_lpUser, QUELMAR_LIST_ALLOW), 1);
    EXPECT_TRUE(Allow().empty());
}

TEST_F(VehicleListTest, OperationsWithoutExportEditTheList)
{
    VehicleRecord recs[2] = {Short(0, "M1", 1, 2), Short(0, "M2", 3, 4)};
    VehicleRecordExtern stIn = {2, recs};
    VehicleResult results[QUELMAR_VEHICLE_RESULT_MAX] = {};
    VehicleResultInfo stOut = {0, results};
    ASSERT_EQ(OnDevice([&](ns_Marobi::CNetKEPO &d) { return d.addBlockAllowListBasic(2, &stIn, &stOut); }), 0);
    ASSERT_EQ(Block().size(), 2u);

    // Uses the ID the device gave M1 in the add above. Results of the modify go to a separate
    // struct, so results[0] keeps that ID for the deletes further down.
    VehicleRecord stChange = Short(results[0].VehicleID, "M3", 5, 6);
    VehicleResult stResult = {};
    ASSERT_EQ(OnDevice([&](ns_Marobi::CNetKEPO &d) { return d.modifyBlockAllowListBasic(2, &stChange, &stResult); }),
              0);
    EXPECT_EQ(Block()[0].plate, "M3");
    EXPECT_EQ(Block()[0].enabled, 0);

    ASSERT_EQ(OnDevice([&](ns_Marobi::CNetKEPO &d) { return d.deleteBlockAllowListByPlateNo(2, "M2"); }), 0);
    ASSERT_EQ(Block().size(), 1u);
    ASSERT_EQ(OnDevice([&](ns_Marobi::CNetKEPO &d) { return d.deleteBlockAllowListEx(2, results[0].VehicleID); }), 0);
    EXPECT_TRUE(Block().empty());
    // Repeating both deletes on the now empty list must give the refusal code and not 0: an entry
    // already gone counts as an error for these operations.
    EXPECT_EQ(OnDevice([&](ns_Marobi::CNetKEPO &d) { return d.deleteBlockAllowListEx(2, results[0].VehicleID); }),
              QUELMAR_ERR_ENTRY_REFUSED);
    EXPECT_EQ(OnDevice([&](ns_Marobi::CNetKEPO &d) { return d.deleteBlockAllowListByPlateNo(2, "M2"); }),
              QUELMAR_ERR_ENTRY_REFUSED);
}

// ---- the wire ----

TEST_F(VehicleListTest, BodiesCarryTheMembersInTheirOrder)
{
    // Each record has its own numbers and plate, so a value in the wrong place or taken from the
    // wrong record changes the body text.
    VehicleRecord stShort = Short(5, "C3", 50, 60);
    VehicleRecordExtern stShortList = {1, &stShort};
    VehicleRecordEx stFull = Full(6, "B2", 30, 40, 1, 7, "c", 9);
    VehicleRecordExternEx stFullList = {1, &stFull};
    VehicleResult results[QUELMAR_VEHICLE_RESULT_MAX] = {};
    VehicleResultInfo stOut = {0, results};
    VehicleResultEx resultsEx[QUELMAR_VEHICLE_RESULT_MAX] = {};
    VehicleResultInfoEx stOutEx = {0, resultsEx};
    VehiclePlateResultInfo plateResults[QUELMAR_VEHICLE_RESULT_MAX] = {};
    VehiclePlateResultList stPlateOut = {0, plateResults};
    int32_t ids[2] = {8, 9};
    VehicleRecordIdList stIds = {2, ids};
    char plates[2][QUELMAR_PLATE_LEN] = {"D4", "E5"};
    VehicleRecordPlateList stPlates = {2, plates};
    // The one-rule form becomes two conditions on the wire: the plate condition, then the page
    // with type and mode 4. The page is written as signed text, so 4294967295 goes out as "-1".
    BatchQueryRuleInfo stRule = {1, "G7", 1, 4294967295u};
    // No conditions and no array is valid input: it must give "Num":0 with an empty list, without
    // the null pointer being read.
    BatchQueryRuleList stNoRules = {0, nullptr};
    BatchQueryResultInfo stPage = {};
    VehicleRecordEx stFound = {};
    // Longer than a record's plate field, which holds 32 bytes, so a plate argument copied through
    // such a field would arrive cut.
    const std::string strLongPlate(40, 'L');
    const std::string strShortEntry = "\"BeginTime\":50,\"EndTime\":60,\"PlateAttr\":{\"Plate\":\"C3\"}";
    // Has the ID but not ReqSeq, although the record's is 9: this is the form for modifies. The
    // add of full records is the reverse, with ReqSeq before PlateAttr and no ID, as the device
    // assigns it.
    const std::string strFullEntry =
        "\"ID\":6,\"Enabled\":1,\"UserDefined\":7,\"Comment\":\"c\",\"BeginTime\":30,\"EndTime\":40,"
        "\"PlateAttr\":{\"Plate\":\"B2\"}";
    // strPath is the part after kLots and strBody the exact text, so the order of the members
    // counts as well as their values. An empty strBody means the request must carry no body, as
    // with GET and DELETE.
    struct Case {
        const char *pszMethod;
        std::string strPath;
        std::function<void()> call;
        std::string strBody;
    } cases[] = {
        {"POST", "0/Vehicle", [&] { QUELMAR_AddBlockAllowList(m_lpUser, 1, &stShortList, &stOut); },
         "{\"Num\":1,\"VehicleInfoList\":[{\"Enabled\":0,\"UserDefined\":0,\"Comment\":\"\"," + strShortEntry + "}]}"},
        {"POST", "1/Vehicle", [&] { QUELMAR_AddBlockAllowInfoList(m_lpUser, 2, &stFullList, &stOutEx); },
         "{\"Num\":1,\"VehicleInfoList\":[{\"Enabled\":1,\"UserDefined\":7,\"Comment\":\"c\",\"BeginTime\":30,"
         "\"EndTime\":40,\"ReqSeq\":9,\"PlateAttr\":{\"Plate\":\"B2\"}}]}"},
        {"POST", "0/Vehicle",
         [&] { OnDevice([&](ns_Marobi::CNetKEPO &d) { return d.addBlockAllowListBasic(1, &stShortList, &stOut); }); },
         "{\"Num\":1,\"VehicleInfoList\":[{" + strShortEntry + "}]}"},
        {"PUT", "0/Vehicle", [&] { QUELMAR_ModifyBlockAllowList(m_lpUser, 1, &stShort, results); },
         "{\"Num\":1,\"VehicleInfoList\":[{\"ID\":5,\"Enabled\":0,\"UserDefined\":0,\"Comment\":\"\"," + strShortEntry +
             "}]}"},
        {"PUT", "1/Vehicle",
         [&] { OnDevice([&](ns_Marobi::CNetKEPO &d) { return d.modifyBlockAllowListBasic(2, &stShort, results); }); },
         "{\"Num\":1,\"VehicleInfoList\":[{\"ID\":5," + strShortEntry + "}]}"},
        {"PUT", "1/Vehicle", [&] { QUELMAR_ModifyBlockAllowListByID(m_lpUser, 2, &stFull, results); },
         "{\"Num\":1,\"VehicleInfoList\":[{" + strFullEntry + "}]}"},
        {"PUT", "0/Vehicle/ByPlate", [&] { QUELMAR_ModifyBlockAllowListByPlate(m_lpUser, 1, &stFull, plateResults); },
         "{\"Num\":1,\"VehicleInfoList\":[{" + strFullEntry + "}]}"},
        {"POST", "0/Delete", [&] { QUELMAR_DeleteBlockAllowList(m_lpUser, 1, 7); },
         "{\"Num\":1,\"VehicleInfoList\":[{\"ID\":7}]}"},
        {"POST", "1/Delete", [&] { QUELMAR_BatchDelBlockAllowList(m_lpUser, 2, &stIds, &stOut); },
         "{\"Num\":2,\"VehicleInfoList\":[{\"ID\":8},{\"ID\":9}]}"},
        {"POST", "0/Vehicle/13",
         [&] { OnDevice([&](ns_Marobi::CNetKEPO &d) { return d.deleteBlockAllowListEx(1, 13); }); },
         "{\"Num\":1,\"VehicleInfoList\":[{\"ID\":13}]}"},
        {"POST", "0/Vehicle/ByPlate",
         [&] { OnDevice([&](ns_Marobi::CNetKEPO &d) { return d.deleteBlockAllowListByPlateNo(1, "H8"); }); },
         "{\"Num\":1,\"VehicleInfoList\":[{\"PlateAttr\":{\"Plate\":\"H8\"}}]}"},
        {"POST", "1/Vehicle/ByPlate",
         [&] { QUELMAR_BatchDelBlockAllowListByPlateList(m_lpUser, 2, &stPlates, &stPlateOut); },
         "{\"Num\":2,\"VehicleInfoList\":[{\"PlateAttr\":{\"Plate\":\"D4\"}},{\"PlateAttr\":{\"Plate\":\"E5\"}}]}"},
        {"DELETE", "1/GateBlockList", [&] { QUELMAR_EmptyBlockAllowList(m_lpUser, 2); }, ""},
        {"GET", "1/Vehicle/12", [&] { QUELMAR_QueryBlockAllowInfoByID(m_lpUser, 2, 12, &stFound); }, ""},
        {"POST", "0/Vehicle/SearchByPlate", [&] { QUELMAR_QueryBlockAllowInfoByPlate(m_lpUser, 1, "F6", &stFound); },
         "{\"Plate\":\"F6\"}"},
        {"POST", "0/BatchQuery", [&] { QUELMAR_BatchQueryBlockAllowList(m_lpUser, 1, &stRule, &stPage); },
         "{\"Num\":2,\"QueryInfo\":[{\"QryType\":1,\"Data\":\"G7\",\"Mode\":1},{\"QryType\":4,\"Data\":\"-1\","
         "\"Mode\":4}]}"},
        {"POST", "1/BatchQuery", [&] { QUELMAR_BatchQueryVehicleList(m_lpUser, 2, &stNoRules, &stPage); },
         "{\"Num\":0,\"QueryInfo\":[]}"},
        // A plate given as a text of its own (not a record field) goes out up to its NUL.
        {"POST", "0/Vehicle/SearchByPlate",
         [&] { QUELMAR_QueryBlockAllowInfoByPlate(m_lpUser, 1, strLongPlate.c_str(), &stFound); },
         "{\"Plate\":\"" + strLongPlate + "\"}"},
        {"POST", "1/Vehicle/ByPlate",
         [&] {
             OnDevice([&](ns_Marobi::CNetKEPO &d) { return d.deleteBlockAllowListByPlateNo(2, strLongPlate.c_str()); });
         },
         "{\"Num\":1,\"VehicleInfoList\":[{\"PlateAttr\":{\"Plate\":\"" + strLongPlate + "\"}}]}"},
    };
    for (const Case &c : cases) {
        const std::string strPath = kLots + c.strPath;
        SCOPED_TRACE(std::string(c.pszMethod) + " " + strPath);
        // Without this the requests of earlier rows would be compared with this row's
        // expectations.
        m_dev.ClearRequests();
        // The return value is left out on purpose of the check: the device may refuse an edit of
        // an entry it does not hold, and this test concerns only what was sent.
        c.call();
        std::vector<devsim::Request> reqs = m_dev.Requests();
        // The loop below would pass without comparing anything if the call had failed before
        // sending.
        ASSERT_FALSE(reqs.empty());
        for (const devsim::Request &req : reqs) {
            EXPECT_EQ(req.method, c.pszMethod);
            EXPECT_EQ(req.uri, strPath);
            EXPECT_EQ(req.body, c.strBody);   // the resend after the challenge too
        }
    }
}

TEST_F(VehicleListTest, ListTypesOtherThanOneAndTwoAreRefusedBeforeAnythingIsSent)
{
    // The other arguments are complete, so the list type is the one thing the calls can be refused
    // for.
    VehicleRecord stShort = Short(1, "N1", 1, 2);
    VehicleRecordExtern stList = {1, &stShort};
    VehicleResult results[QUELMAR_VEHICLE_RESULT_MAX] = {};
    VehicleResultInfo stOut = {0, results};
    BatchQueryRuleInfo stRule = {1, "", 1, 1};
    BatchQueryResultInfo stPage = {};
    VehicleRecord stFound = {};
    // The values on either side of the valid 1 and 2, and the largest. Since the path segment is
    // the type less one, 0 would have no segment at all.
    for (uint32_t dwType : {0u, 3u, 4294967295u}) {
        SCOPED_TRACE(dwType);
        const std::function<int32_t()> calls[] = {
            [&] { return QUELMAR_AddBlockAllowList(m_lpUser, dwType, &stList, &stOut); },
            [&] { return QUELMAR_ModifyBlockAllowList(m_lpUser, dwType, &stShort, results); },
            [&] { return QUELMAR_DeleteBlockAllowList(m_lpUser, dwType, 1); },
            [&] { return QUELMAR_EmptyBlockAllowList(m_lpUser, dwType); },
            [&] { return QUELMAR_QueryBlockAllowInfo(m_lpUser, dwType, 1, &stFound); },
            [&] { return QUELMAR_BatchQueryBlockAllowList(m_lpUser, dwType, &stRule, &stPage); },
        };
        for (const auto &call : calls) {
            EXPECT_EQ(call(), 0);
            EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_INVALID_PARAM);
        }
        // The check must sit below the exports as well, because this operation is reached without
        // one; the code is then the return value itself.
        EXPECT_EQ(OnDevice([&](ns_Marobi::CNetKEPO &d) { return d.deleteBlockAllowListByPlateNo(dwType, "N1"); }),
                  QUELMAR_ERR_INVALID_PARAM);
    }
    // Counted once after all rounds, so a single request from any of the calls above is enough to
    // fail.
    EXPECT_EQ(ListRequests(), 0u);
}

TEST_F(VehicleListTest, MissingArgumentsFailWith102WithoutARequest)
{
    // Stands in as the valid partner where another argument is null. A count of 0 with no array is
    // accepted as input elsewhere in these tests, so it is not what makes those calls fail.
    VehicleRecordExtern stList = {0, nullptr};
    VehicleResultInfo stOut = {0, nullptr};
    BatchQueryRuleList stRules = {0, nullptr};
    // The plate delete below names this entry. If that call were sent despite its missing result
    // array, the entry would be gone and the size check at the end would fail.
    Seed(devsim::kAllowList, Sim("Z1"));
    VehicleRecord stShort = Short(0, "Z2", 1, 2);
    VehicleRecordExtern stOneShort = {1, &stShort};
    VehicleRecordEx stFull = Full(0, "Z3", 1, 2, 0, 0, "");
    VehicleRecordExternEx stOneFull = {1, &stFull};
    int32_t nId = 1;
    VehicleRecordIdList stOneId = {1, &nId};
    char plates[1][QUELMAR_PLATE_LEN] = {"Z1"};
    VehicleRecordPlateList stOnePlate = {1, plates};
    VehicleResultInfoEx stOutEx = {0, nullptr};
    VehiclePlateResultList stPlateOut = {0, nullptr};
    // Paired with stRoom, whose result array is real, so the input is the sole fault. Trusting
    // this count would mean reserving room for over four billion records before the null array is
    // noticed.
    VehicleRecordExtern stHugeNone = {0xFFFFFFFFu, nullptr};
    VehicleResult results[QUELMAR_VEHICLE_RESULT_MAX] = {};
    VehicleResultInfo stRoom = {0, results};
    const std::function<int32_t()> calls[] = {
        [&] { return QUELMAR_AddBlockAllowList(m_lpUser, 1, nullptr, &stOut); },
        [&] { return QUELMAR_AddBlockAllowList(m_lpUser, 1, &stList, nullptr); },
        [&] { return QUELMAR_AddBlockAllowInfoList(m_lpUser, 1, nullptr, nullptr); },
        [&] { return QUELMAR_ModifyBlockAllowList(m_lpUser, 1, nullptr, nullptr); },
        [&] { return QUELMAR_ModifyBlockAllowListByID(m_lpUser, 1, nullptr, nullptr); },
        [&] { return QUELMAR_ModifyBlockAllowListByPlate(m_lpUser, 1, nullptr, nullptr); },
        [&] { return QUELMAR_BatchDelBlockAllowList(m_lpUser, 1, nullptr, &stOut); },
        [&] { return QUELMAR_BatchDelBlockAllowListByIDList(m_lpUser, 1, nullptr, &stOut); },
        [&] { return QUELMAR_BatchDelBlockAllowListByPlateList(m_lpUser, 1, nullptr, nullptr); },
        [&] { return QUELMAR_QueryBlockAllowInfo(m_lpUser, 1, 1, nullptr); },
        [&] { return QUELMAR_QueryBlockAllowInfoByID(m_lpUser, 1, 1, nullptr); },
        [&] { return QUELMAR_QueryBlockAllowInfoByPlate(m_lpUser, 1, nullptr, nullptr); },
        [&] { return QUELMAR_BatchQueryBlockAllowList(m_lpUser, 1, nullptr, nullptr); },
        [&] { return QUELMAR_BatchQueryVehicleList(m_lpUser, 1, &stRules, nullptr); },
        [&] { return QUELMAR_BatchQueryVehicleInfoList(m_lpUser, 1, nullptr, nullptr); },
        [&] { return QUELMAR_EmptyBlockAllowList(nullptr, 1); },
        [&] { return QUELMAR_DeleteBlockAllowList(nullptr, 1, 1); },
        // A result list without its array: the reply's entries would have nowhere to go.
        [&] { return QUELMAR_AddBlockAllowList(m_lpUser, 1, &stOneShort, &stOut); },
        [&] { return QUELMAR_AddBlockAllowInfoList(m_lpUser, 1, &stOneFull, &stOutEx); },
        [&] { return QUELMAR_BatchDelBlockAllowList(m_lpUser, 1, &stOneId, &stOut); },
        [&] { return QUELMAR_BatchDelBlockAllowListByPlateList(m_lpUser, 1, &stOnePlate, &stPlateOut); },
        // A count without its array: refused, not a room for copies of records that are not there.
        [&] { return QUELMAR_AddBlockAllowList(m_lpUser, 1, &stHugeNone, &stRoom); },
    };
    // The trace gives the index of the failing call, as the lambdas have no names of their own.
    for (size_t i = 0; i < sizeof(calls) / sizeof(calls[0]); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i](), 0);
        EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_INVALID_PARAM);
    }
    EXPECT_EQ(OnDevice([&](ns_Marobi::CNetKEPO &d) { return d.addBlockAllowListBasic(1, &stOneShort, &stOut); }),
              QUELMAR_ERR_INVALID_PARAM);
    EXPECT_EQ(ListRequests(), 0u);
    EXPECT_EQ(Allow().size(), 1u);

    // With the handle missing too, only the handle is reported.
    const auto mark = LogTail::Instance().Mark();
    EXPECT_EQ(QUELMAR_QueryBlockAllowInfoByPlate(nullptr, 1, nullptr, nullptr), 0);
    // One line with the export's prefix, and one that names lpUserID: together they show that the
    // single line written is the one for the handle, and that the null plate and null record were
    // not reported too.
    EXPECT_EQ(LogTail::Instance().Count(mark, "QUELMAR_QueryBlockAllowInfoByPlate. Invalid param"), 1);
    EXPECT_EQ(LogTail::Instance().Count(mark, "Invalid param, lpUserID"), 1);
}

// ---- log lines ----

TEST_F(VehicleListTest, EachExportLogsUnderItsOwnName)
{
    // Two entries because the rows share one device: the delete row removes nGone, while the
    // modify and query rows need nId to stay. The row that empties the list must therefore remain
    // last.
    const int32_t nId = Seed(devsim::kAllowList, Sim("LOG1"));
    const int32_t nGone = Seed(devsim::kAllowList, Sim("LOG2"));
    VehicleRecordExtern stShortList = {0, nullptr};
    VehicleRecordExternEx stFullList = {0, nullptr};
    VehicleResult results[QUELMAR_VEHICLE_RESULT_MAX] = {};
    VehicleResultInfo stOut = {0, results};
    VehicleResultEx resultsEx[QUELMAR_VEHICLE_RESULT_MAX] = {};
    VehicleResultInfoEx stOutEx = {0, resultsEx};
    VehiclePlateResultInfo plateResults[QUELMAR_VEHICLE_RESULT_MAX] = {};
    VehiclePlateResultList stPlateOut = {0, plateResults};
    VehicleRecordIdList stIds = {0, nullptr};
    VehicleRecordPlateList stPlates = {0, nullptr};
    // Keeps the plate LOG1, since later rows look the entry up by that plate after this record has
    // been written to it.
    VehicleRecord stShort = Short(nId, "LOG1", 1, 2);
    VehicleRecordEx stFull = Full(nId, "LOG1", 1, 2, 0, 0, "");
    BatchQueryRuleInfo stRule = {1, "", 1, 1};
    BatchQueryRuleList stRules = {0, nullptr};
    BatchQueryResultInfo stPage = {};
    BatchQueryResultInfoEx stPageEx = {};
    // call(handle, list type, pass the named argument as null)
    using Call = std::function<int32_t(void *, uint32_t, bool)>;
    // A null pszNotFound or pszFail means the usual text built from the export's name. The rows
    // that set one do so because the logged name differs: AddBlockAllowList, for example, reports
    // an unknown device as QUELMAR_AddVehicleRecord.
    struct Case {
        const char *pszName;
        Call call;
        const char *pszArg;        // the argument passed as null, or none
        const char *pszNotFound;   // "%p"
        const char *pszFail;       // "%d", "%p"
    } cases[] = {
        {"AddBlockAllowList",
         [&](void *h, uint32_t t, bool n) {
             return QUELMAR_AddBlockAllowList(h, t, n ? nullptr : &stShortList, &stOut);
         },
         "pstVehicleRecordExtern", "QUELMAR_AddVehicleRecord. Not find the device userID : %p", nullptr},
        {"AddBlockAllowInfoList",
         [&](void *h, uint32_t t, bool n) {
             return QUELMAR_AddBlockAllowInfoList(h, t, n ? nullptr : &stFullList, &stOutEx);
         },
         "pstVehicleRecordExternEx", nullptr, nullptr},
        {"ModifyBlockAllowList",
         [&](void *h, uint32_t t, bool n) {
             return QUELMAR_ModifyBlockAllowList(h, t, n ? nullptr : &stShort, results);
         },
         "pstVehicleRecord", "QUELMAR_ModifyAllowVehicleRecord. Not find the device userID : %p", nullptr},
        {"ModifyBlockAllowListByID",
         [&](void *h, uint32_t t, bool n) {
             return QUELMAR_ModifyBlockAllowListByID(h, t, n ? nullptr : &stFull, results);
         },
         "pstVehicleRecord", nullptr, nullptr},
        {"ModifyBlockAllowListByPlate",
         [&](void *h, uint32_t t, bool n) {
             return QUELMAR_ModifyBlockAllowListByPlate(h, t, n ? nullptr : &stFull, plateResults);
         },
         "pstVehicleRecord", nullptr, nullptr},
        {"BatchDelBlockAllowList",
         [&](void *h, uint32_t t, bool n) {
             return QUELMAR_BatchDelBlockAllowList(h, t, n ? nullptr : &stIds, &stOut);
         },
         "pstVehicleRecordIdList", nullptr, nullptr},
        {"BatchDelBlockAllowListByIDList",
         [&](void *h, uint32_t t, bool n) {
             return QUELMAR_BatchDelBlockAllowListByIDList(h, t, n ? nullptr : &stIds, &stOut);
         },
         "pstVehicleRecordIdList", nullptr, nullptr},
        {"BatchDelBlockAllowListByPlateList",
         [&](void *h, uint32_t t, bool n) {
             return QUELMAR_BatchDelBlockAllowListByPlateList(h, t, n ? nullptr : &stPlates, &stPlateOut);
         },
         "pstVehicleRecordPlateList", nullptr, nullptr},
        {"QueryBlockAllowInfo",
         [&](void *h, uint32_t t, bool n) { return QUELMAR_QueryBlockAllowInfo(h, t, nId, n ? nullptr : &stShort); },
         "pstVehicleRecord", "QueryBlockAllowInfo. Not find the device userID : %p", nullptr},
        {"QueryBlockAllowInfoByID",
         [&](void *h, uint32_t t, bool n) { return QUELMAR_QueryBlockAllowInfoByID(h, t, nId, n ? nullptr : &stFull); },
         "pstVehicleRecord", "QueryBlockAllowInfoByID. Not find the device userID : %p", nullptr},
        {"QueryBlockAllowInfoByPlate",
         [&](void *h, uint32_t t, bool n) {
             return QUELMAR_QueryBlockAllowInfoByPlate(h, t, "LOG1", n ? nullptr : &stFull);
         },
         "pstVehicleRecord", "QueryBlockAllowInfoByPlate. Not find the device userID : %p", nullptr},
        {"BatchQueryBlockAllowList",
         [&](void *h, uint32_t t, bool n) {
             return QUELMAR_BatchQueryBlockAllowList(h, t, n ? nullptr : &stRule, &stPage);
         },
         "pstBatchQueryRuleInfo", nullptr, nullptr},
        {"BatchQueryVehicleList",
         [&](void *h, uint32_t t, bool n) {
             return QUELMAR_BatchQueryVehicleList(h, t, n ? nullptr : &stRules, &stPage);
         },
         "pstBatchQueryRuleList", nullptr, nullptr},
        {"BatchQueryVehicleInfoList",
         [&](void *h, uint32_t t, bool n) {
             return QUELMAR_BatchQueryVehicleInfoList(h, t, n ? nullptr : &stRules, &stPageEx);
         },
         "pstBatchQueryRuleList", nullptr, nullptr},
        {"DeleteBlockAllowList", [&](void *h, uint32_t t, bool) { return QUELMAR_DeleteBlockAllowList(h, t, nGone); },
         nullptr, nullptr, nullptr},
        {"EmptyBlockAllowList", [&](void *h, uint32_t t, bool) { return QUELMAR_EmptyBlockAllowList(h, t); }, nullptr,
         nullptr, "QUELMAR_EmptyRecordsList fail, retcode : %d, userID : %p"},
    };
    // Its address serves as a handle that is not null but belongs to no device, which gets past
    // the null check and reaches the device lookup.
    int nUnknown = 0;
    LogTail &log = LogTail::Instance();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::string strExport = std::string("QUELMAR_") + c.pszName;
        // A new mark is taken before each call, so a count covers that call alone; expecting
        // exactly 1 also catches a line logged twice.
        auto mark = log.Mark();
        // The remaining arguments are valid here, so the line must name the handle. The next step
        // turns this round, with a good handle and the named argument null.
        EXPECT_EQ(c.call(nullptr, 1, false), 0);
        EXPECT_EQ(log.Count(mark, Logged("%s. Invalid param, lpUserID : %p", strExport.c_str(), nullptr)), 1);
        if (c.pszArg != nullptr) {
            mark = log.Mark();
            EXPECT_EQ(c.call(m_lpUser, 1, true), 0);
            EXPECT_EQ(log.Count(mark, Logged("%s. Invalid param, %s : %p", strExport.c_str(), c.pszArg, nullptr)), 1);
        }
        mark = log.Mark();
        EXPECT_EQ(c.call(&nUnknown, 1, false), 0);
        const std::string strNotFound =
            c.pszNotFound != nullptr ? c.pszNotFound : strExport + ". Not find the device userID : %p";
        EXPECT_EQ(log.Count(mark, Logged(strNotFound.c_str(), static_cast<void *>(&nUnknown))), 1);
        // A list type that names no list fails in the request, after the start line.
        mark = log.Mark();
        EXPECT_EQ(c.call(m_lpUser, 0, false), 0);
        EXPECT_EQ(log.Count(mark, Logged("%s start lpUserID:%p", c.pszName, m_lpUser)), 1);
        const std::string strFail =
            c.pszFail != nullptr ? c.pszFail : std::string(c.pszName) + " fail, retcode : %d, userID : %p";
        EXPECT_EQ(log.Count(mark, Logged(strFail.c_str(), QUELMAR_ERR_INVALID_PARAM, m_lpUser)), 1);
        mark = log.Mark();
        // The successful call comes last in each row. For the delete row this is essential: the
        // calls before it all fail, so nGone is still there to be deleted.
        EXPECT_EQ(c.call(m_lpUser, 1, false), 1);
        EXPECT_EQ(log.Count(mark, Logged("%s end lpUserID:%p", c.pszName, m_lpUser)), 1);
    }
}

// ---- result lists and their cap ----

TEST_F(VehicleListTest, AFortyEntryReplyGivesThirtyTwoResults)
{
    // Plates P100 to P139 are all different because the device refuses a repeated plate, which
    // would leave fewer than 40 entries.
    std::vector<VehicleRecord> recs;
    for (int i = 0; i < 40; ++i)
        recs.push_back(Short(0, ("P" + std::to_string(100 + i)).c_str(), i, i + 1));
    VehicleRecordExtern stIn = {40, recs.data()};
    // Deliberately larger than the 32 results the library may write, and filled with -7, so a
    // write beyond the cap lands in memory the test owns and can be seen.
    VehicleResult results[40];
    for (VehicleResult &r : results)
        r = {-7, -7};
    VehicleResultInfo stOut = {0, results};
    ASSERT_EQ(QUELMAR_AddBlockAllowList(m_lpUser, QUELMAR_LIST_ALLOW, &stIn, &stOut), 1);

    std::vector<ListVehicle> vs = Allow();
    ASSERT_EQ(vs.size(), 40u);   // the device took all of them
    // The cap applies to the report, not to the edit: all 40 vehicles are stored but the host
    // learns the IDs of the first 32. Entries 32 to 39 must still hold -7.
    ASSERT_EQ(stOut.Num, 32u);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(results[i].VehicleID, vs[i].id);
    for (int i = 32; i < 40; ++i)
        EXPECT_EQ(results[i].VehicleID, -7) << i;
}

TEST_F(VehicleListTest, RepliesWithoutVehicleListSucceedOnlyWhereTheyCan)
{
    // Add and modify share this path and differ in method, so two separate answers are set for it
    // below.
    const std::string strAdd = std::string(kLots) + "0/Vehicle";
    const std::string strDelete = std::string(kLots) + "0/Delete";
    Answer("POST", strAdd, "{\"Num\":40}");
    Answer("PUT", strAdd, "{\"Num\":1}");
    Answer("POST", strDelete, "{\"Num\":1}");
    VehicleRecord stShort = Short(3, "Q1", 1, 2);
    VehicleRecordExtern stIn = {1, &stShort};
    VehicleResult results[QUELMAR_VEHICLE_RESULT_MAX];
    for (VehicleResult &r : results)
        r = {-7, -7};
    VehicleResultInfo stOut = {0, results};

    // A list reply succeeds, with Num from "Num" (at most 32) and no entry written.
    ASSERT_EQ(QUELMAR_AddBlockAllowList(m_lpUser, 1, &stIn, &stOut), 1);
    // The reply says 40 and the list it should describe is absent; Num is still cut to 32. A host
    // therefore cannot take Num as proof that the entries were written, as the -7 in the first one
    // shows.
    EXPECT_EQ(stOut.Num, 32u);
    EXPECT_EQ(results[0].VehicleID, -7);
    // A single-entry modify cannot tell what happened.
    EXPECT_EQ(QUELMAR_ModifyBlockAllowList(m_lpUser, 1, &stShort, results), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), -1);
    // The delete of one ID finds no refusal.
    EXPECT_EQ(QUELMAR_DeleteBlockAllowList(m_lpUser, 1, 3), 1);
}

TEST_F(VehicleListTest, SingleEntryRepliesJudgeTheFirstEntry)
{
    const std::string strModify = std::string(kLots) + "0/Vehicle";
    VehicleRecord stShort = Short(5, "R1", 1, 2);
    VehicleResult stResult = {};
    // The rows depend on their order, because stResult is kept between them. The third reply has
    // no entry to copy, so its expected 6 is what the second row left behind.
    struct Case {
        std::string strData;
        int32_t nExpect;     // 1 or the last error
        int32_t nVehicleId;  // what the result then holds
    } cases[] = {
        {"{\"VehicleList\":[{\"VehicleID\":5,\"ResultCode\":0},{\"VehicleID\":6,\"ResultCode\":9}]}", 1, 5},
        {"{\"VehicleList\":[{\"VehicleID\":6,\"ResultCode\":0}]}", QUELMAR_ERR_ENTRY_REFUSED, 6},
        {"{\"VehicleList\":[]}", QUELMAR_ERR_ENTRY_REFUSED, 6},   // counts as ID 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.strData);
        // Leaves the reply of the current row as the only one in force for the path.
        m_dev.ClearOverrides();
        Answer("PUT", strModify, c.strData);
        // The record asks for ID 5. Row one passes although its second entry has code 9, as that
        // entry is not judged; row two has code 0 but is refused because it answers for ID 6.
        const int32_t nRet = QUELMAR_ModifyBlockAllowList(m_lpUser, 1, &stShort, &stResult);
        // Folds both outcomes into one number: 1 for success, else the last error, which is read
        // just when the call failed.
        EXPECT_EQ(nRet == 1 ? 1 : QUELMAR_GetLastError(), c.nExpect);
        EXPECT_EQ(stResult.VehicleID, c.nVehicleId);
    }
    // The one-vehicle delete by ID is decided by the last entry read.
    const std::string strDeleteOne = std::string(kLots) + "0/Vehicle/5";
    // Code 3 comes first and 0 last, and the result is 0. Judged by its first entry, as the modify
    // does, the same reply would be a refusal.
    Answer("POST", strDeleteOne,
           "{\"VehicleList\":[{\"VehicleID\":5,\"ResultCode\":3},{\"VehicleID\":5,\"ResultCode\":0}]}");
    EXPECT_EQ(OnDevice([&](ns_Marobi::CNetKEPO &d) { return d.deleteBlockAllowListEx(1, 5); }), 0);
}

// ---- single queries ----

TEST_F(VehicleListTest, SingleQueriesReadTheEntryTheDeviceHolds)
{
    // Both times need more than 32 bits and end in different digits, so a narrowed or rounded
    // value would not compare equal.
    const int32_t nId = Seed(devsim::kBlockList, Sim("S10001", 1700000000123LL, 1800000000456LL, 1, 99, "night"));
    VehicleRecord stShort = {};
    ASSERT_EQ(QUELMAR_QueryBlockAllowInfo(m_lpUser, QUELMAR_LIST_BLOCK, nId, &stShort), 1);
    EXPECT_EQ(stShort.ID, nId);
    EXPECT_STREQ(stShort.Plate, "S10001");
    EXPECT_EQ(stShort.BeginTime, 1700000000123LL);
    EXPECT_EQ(stShort.EndTime, 1800000000456LL);

    VehicleRecordEx stById = {};
    VehicleRecordEx stByPlate = {};
    ASSERT_EQ(QUELMAR_QueryBlockAllowInfoByID(m_lpUser, QUELMAR_LIST_BLOCK, nId, &stById), 1);
    ASSERT_EQ(QUELMAR_QueryBlockAllowInfoByPlate(m_lpUser, QUELMAR_LIST_BLOCK, "S10001", &stByPlate), 1);
    for (const VehicleRecordEx &st : {stById, stByPlate}) {
        EXPECT_EQ(st.ID, nId);
        EXPECT_EQ(st.Enabled, 1);
        EXPECT_EQ(st.UserDefined, 99u);
        EXPECT_STREQ(st.Comment, "night");
        EXPECT_STREQ(st.Plate, "S10001");
        EXPECT_EQ(st.EndTime, 1800000000456LL);
    }
    // The other list does not hold it: the device's own code comes back.
    EXPECT_EQ(QUELMAR_QueryBlockAllowInfoByID(m_lpUser, QUELMAR_LIST_ALLOW, nId, &stById), 0);
    // This is the status of the reply as a whole, passed on unchanged. It differs from a refused
    // edit, where the call succeeds at that level and a single entry carries the code.
    EXPECT_EQ(QUELMAR_GetLastError(), devsim::kStatusNotFound);
}

TEST_F(VehicleListTest, SingleQueryRepliesThatDoNotFit)
{
    // The path names ID 5, the one asked for in all the queries here, so the replies can disagree
    // with it.
    const std::string strPath = std::string(kLots) + "0/Vehicle/5";
    VehicleRecord stShort = {};
    VehicleRecordEx stFull = {};
    // Answered for another ID: only the query by ID notices.
    Answer("GET", strPath, "{\"ID\":6,\"BeginTime\":1,\"EndTime\":2,\"PlateAttr\":{\"Plate\":\"T1\"}}");
    EXPECT_EQ(QUELMAR_QueryBlockAllowInfo(m_lpUser, 1, 5, &stShort), 1);
    EXPECT_EQ(QUELMAR_QueryBlockAllowInfoByID(m_lpUser, 1, 5, &stFull), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), -1);
    // The record has been filled with the wrong vehicle although the call failed, so a host must
    // check the return value before it uses the record.
    EXPECT_EQ(stFull.ID, 6);
    // Without "PlateAttr" the call fails, keeping what was read before it.
    m_dev.ClearOverrides();
    Answer("GET", strPath, "{\"ID\":5,\"BeginTime\":11,\"EndTime\":22}");
    // The record still held ID 6 from the earlier reply. The checks below find 5, 11 and 22, which
    // proves the members are stored as they are read and are not rolled back on failure.
    EXPECT_EQ(QUELMAR_QueryBlockAllowInfo(m_lpUser, 1, 5, &stShort), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), -1);
    EXPECT_EQ(stShort.ID, 5);
    EXPECT_EQ(stShort.BeginTime, 11);
    EXPECT_EQ(stShort.EndTime, 22);
}

TEST_F(VehicleListTest, TextsFromTheDeviceAreCutToTheirFieldAndTerminated)
{
    const std::string strLong(40, 'X');
    const int32_t nId = Seed(devsim::kAllowList, Sim(strLong, 3, 4, 1, 5, std::string(45, 'c')));
    VehicleRecordEx st;
    // Non-zero bytes everywhere, so a text that ends correctly does so because the library wrote
    // the terminator and not because the memory was clear.
    memset(&st, 0x55, sizeof(st));
    ASSERT_EQ(QUELMAR_QueryBlockAllowInfoByID(m_lpUser, 1, nId, &st), 1);
    // A field of 32 bytes holds 31 characters and the NUL, so 31 of the 40 sent remain.
    EXPECT_EQ(std::string(st.Plate), strLong.substr(0, 31));
    EXPECT_EQ(std::string(st.Comment), std::string(31, 'c'));
    EXPECT_EQ(st.BeginTime, 3);
    EXPECT_EQ(st.UserDefined, 5u);
    EXPECT_EQ(st.ReqSeq, 0x55555555);   // the field after Comment is not touched

    // A host plate that fills its field without a terminator goes out as its 32 bytes.
    VehicleRecord stFull = Short(0, "", 1, 2);
    // Overwrites the terminator that Short put in. The library has to stop at the field's size
    // here, as a search for the NUL would run on into the next member.
    memset(stFull.Plate, 'Y', sizeof(stFull.Plate));
    VehicleRecordExtern stIn = {1, &stFull};
    VehicleResult results[QUELMAR_VEHICLE_RESULT_MAX] = {};
    VehicleResultInfo stOut = {0, results};
    ASSERT_EQ(QUELMAR_AddBlockAllowList(m_lpUser, 2, &stIn, &stOut), 1);
    ASSERT_EQ(Block().size(), 1u);
    // All 32 bytes count on the way out, one more than fits on the way back, where the last byte
    // is kept for the terminator.
    EXPECT_EQ(Block()[0].plate, std::string(32, 'Y'));

    Answer("PUT", std::string(kLots) + "1/Vehicle/ByPlate",
           "{\"VehicleList\":[{\"Plate\":\"" + std::string(50, 'Z') + "\",\"ResultCode\":0}]}");
    VehicleRecordEx stByPlate = Full(0, "Z", 1, 2, 0, 0, "");
    VehiclePlateResultInfo stPlateResult;
    memset(&stPlateResult, 0x55, sizeof(stPlateResult));
    stPlateResult.ResultCode = 0;
    // Succeeds although the reply names a long run of Z and the request a single one: the plate in
    // the result is copied and not compared, unlike the ID in a modify by ID.
    ASSERT_EQ(QUELMAR_ModifyBlockAllowListByPlate(m_lpUser, 2, &stByPlate, &stPlateResult), 1);
    EXPECT_EQ(std::string(stPlateResult.Plate), std::string(31, 'Z'));
}

// ---- paged batch queries ----

TEST_F(VehicleListTest, BatchQueryOfThreePagesReturnsEveryEntryOnce)
{
    // Keeps the device's IDs of the 25 entries as the reference for what the pages must return.
    // Entry i has plate U1000+i and members derived from i, so each can be checked later from its
    // plate alone.
    std::set<int32_t> seeded;
    for (int i = 0; i < 25; ++i)
        seeded.insert(Seed(devsim::kAllowList,
                           Sim("U" + std::to_string(1000 + i), i, i + 100, i % 2, i, "c" + std::to_string(i))));
    Seed(devsim::kAllowList, Sim("OTHER"));   // not matched by the plate condition

    // A multiset, so an entry that appears on two pages is counted twice. Comparing it as a set
    // finds missing or foreign entries, and comparing the sizes finds repeated ones.
    std::multiset<int32_t> seen;
    for (int nPage = 1; nPage <= 3; ++nPage) {
        BatchQueryRuleInfo stRule = {devsim::kQueryPlate, "U", 1, static_cast<uint32_t>(nPage)};
        BatchQueryResultInfo stPage = {};
        ASSERT_EQ(QUELMAR_BatchQueryBlockAllowList(m_lpUser, 1, &stRule, &stPage), 1);
        EXPECT_EQ(stPage.Total, 25);
        EXPECT_EQ(stPage.TotalPage, 3);
        EXPECT_EQ(stPage.CurPage, nPage);
        // With ten entries to a page, 25 matches give pages of 10, 10 and 5, hence TotalPage 3.
        // OTHER must not be counted, or the total would be 26.
        EXPECT_EQ(stPage.Num, nPage < 3 ? 10u : 5u);
        for (uint32_t i = 0; i < stPage.Num; ++i) {
            seen.insert(stPage.VehicleInfo[i].ID);
            EXPECT_EQ(stPage.VehicleInfo[i].Plate[0], 'U');
        }
    }
    EXPECT_EQ(std::set<int32_t>(seen.begin(), seen.end()), seeded);
    EXPECT_EQ(seen.size(), seeded.size());

    // The same pages in full form, with the page as one of a list of conditions.
    seen.clear();
    for (int nPage = 1; nPage <= 3; ++nPage) {
        // The list form adds no page by itself, so the page goes in as a second condition with its
        // number as text. This is the same pair that the one-rule form builds from its page
        // member.
        BatchQueryRule rules[2] = {{devsim::kQueryPlate, "U", 1}, {devsim::kQueryPage, "", devsim::kQueryPage}};
        snprintf(rules[1].Data, sizeof(rules[1].Data), "%d", nPage);
        BatchQueryRuleList stRules = {2, rules};
        BatchQueryResultInfoEx stPage = {};
        ASSERT_EQ(QUELMAR_BatchQueryVehicleInfoList(m_lpUser, 1, &stRules, &stPage), 1);
        for (uint32_t i = 0; i < stPage.Num; ++i) {
            const VehicleRecordEx &v = stPage.VehicleInfo[i];
            seen.insert(v.ID);
            // Recovers the seeding index from the plate: "U1007" gives 1007 - 1000 = 7, so the
            // entry must have comment "c7", enabled 1, user value 7 and end time 107.
            const int n = atoi(v.Plate + 1) - 1000;
            EXPECT_EQ(v.Comment, "c" + std::to_string(n));
            EXPECT_EQ(v.Enabled, n % 2);
            EXPECT_EQ(v.UserDefined, static_cast<uint32_t>(n));
            EXPECT_EQ(v.EndTime, n + 100);
        }
    }
    EXPECT_EQ(std::set<int32_t>(seen.begin(), seen.end()), seeded);
    EXPECT_EQ(seen.size(), seeded.size());
}

TEST_F(VehicleListTest, BatchRepliesAreCutToTenAndOtherEntriesKept)
{
    const std::string strPath = std::string(kLots) + "1/BatchQuery";
    // Entry i has ID i + 1 and plate V followed by i, so the last one kept, at index 9, must be ID
    // 10 with plate V9. In these replies the plate is a plain "PlateNum" member, not the
    // "PlateAttr" object of a single query.
    std::string strEntries;
    for (int i = 0; i < 25; ++i)
        strEntries += (i ? "," : "") + std::string("{\"ID\":") + std::to_string(i + 1) + ",\"PlateNum\":\"V" +
                      std::to_string(i) + "\",\"BeginTime\":1,\"EndTime\":2}";
    Answer("POST", strPath,
           "{\"Total\":77,\"TotalPage\":8,\"CurPage\":4,\"Num\":25,\"VehicleInfo\":[" + strEntries + "]}");
    BatchQueryRuleList stRules = {0, nullptr};
    BatchQueryResultInfo stPage;
    // The 0x55 pattern marks what the call did not write: a member that still reads 0x55555555
    // afterwards was left alone.
    memset(&stPage, 0x55, sizeof(stPage));
    ASSERT_EQ(QUELMAR_BatchQueryVehicleList(m_lpUser, 2, &stRules, &stPage), 1);
    // The cut to ten changes Num alone. The totals 77, 8 and 4 are passed on as the device gave
    // them, even where they do not agree with the number of entries.
    EXPECT_EQ(stPage.Num, 10u);
    EXPECT_EQ(stPage.Total, 77);
    EXPECT_EQ(stPage.TotalPage, 8);
    EXPECT_EQ(stPage.CurPage, 4);
    EXPECT_EQ(stPage.VehicleInfo[9].ID, 10);
    EXPECT_STREQ(stPage.VehicleInfo[9].Plate, "V9");

    m_dev.ClearOverrides();
    Answer("POST", strPath,
           "{\"Total\":2,\"TotalPage\":1,\"CurPage\":1,\"Num\":2,\"VehicleInfo\":[{\"ID\":1},{\"ID\":2}]}");
    memset(&stPage, 0x55, sizeof(stPage));
    ASSERT_EQ(QUELMAR_BatchQueryVehicleList(m_lpUser, 2, &stRules, &stPage), 1);
    EXPECT_EQ(stPage.Num, 2u);
    // Entries from Num on are not cleared, so a host must stop at Num: here index 2 still holds
    // the fill pattern.
    EXPECT_EQ(stPage.VehicleInfo[2].ID, 0x55555555);

    m_dev.ClearOverrides();
    Answer("POST", strPath, "{\"Total\":2,\"Num\":7}");
    memset(&stPage, 0x55, sizeof(stPage));
    // A page without its "VehicleInfo" is a failure, unlike an edit's reply without "VehicleList",
    // which can succeed. Num is already stored by then, which is why it reads 7.
    EXPECT_EQ(QUELMAR_BatchQueryVehicleList(m_lpUser, 2, &stRules, &stPage), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), -1);
    EXPECT_EQ(stPage.Num, 7u);
    EXPECT_EQ(stPage.Total, 0x55555555);   // the totals are not read then

    // Even then the page never announces more entries than it holds.
    m_dev.ClearOverrides();
    Answer("POST", strPath, "{\"Num\":25}");
    EXPECT_EQ(QUELMAR_BatchQueryVehicleList(m_lpUser, 2, &stRules, &stPage), 0);
    // The device announced 25 but the struct has room for ten, so a host that loops up to Num
    // without looking at the return value still stays inside the array.
    EXPECT_EQ(stPage.Num, 10u);
}

} // namespace
