// The notification parsers: general alarms and resource events, vehicle passages with
// their pictures, gate alarms. They run on the listener's handler thread on records the
// caller owns.
#include "src/alarmParse_KEPO.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <clocale>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <cjson/cJSON.h>
#if defined(__SSE2__)
#define RAPIDJSON_SSE2   // sixteen bytes a step through the picture texts
#endif
#include <rapidjson/reader.h>

#include "base/marobi_func.h"
#include "common/bp/bp_log.h"
#include "src/lent_request.h"
#include "src/sdk_codes.h"

namespace ns_Marobi {

namespace {

struct AlarmTypeEntry {
    const char *pszName;
    int32_t nCode;
};

const AlarmTypeEntry ALARM_TYPES[] = {
    {"NetworkDisconnected", 805},  {"NetworkDisconnectedCleared", 806}, {"IPConflict", 803},
    {"DeviceOnline", 201},         {"DeviceOffline", 202},              {"BandwithChange", 801},
    {"VideoLossAlarmOn", 3},       {"VideoLossAlarmOff", 4},            {"MotionAlarmOn", 1},
    {"MotionAlarmOff", 2},         {"MaskImageAlarmOn", 5},             {"MaskImageAlarmOff", 6},
    {"IPCOnline", 205},            {"IPCOffline", 206},                 {"ChannelDeleted", 207},
    {"InputAlarmOn", 7},           {"InputAlarmOff", 8},                {"ParkInputIO", 9},
    {"AlarmSubTypeNotConfigured", 0}, {"DeviceFailure", 100001},        {"EmergencyAlarm", 100002},
};

std::atomic<bool> g_bFastPath{true};
thread_local bool t_bLastFast = false;
thread_local bool t_bLastInLent = false;

// A "\u" escape of a lone low surrogate, which cJSON refuses and the fast parser would
// write as three bytes; seen through the one place an escape's code point passes.
thread_local bool t_bLoneSurrogate = false;
struct CJsonUtf8 : rapidjson::UTF8<char> {
    template <typename OutputStream>
    static void Encode(OutputStream &os, unsigned nCodepoint)
    {
        if (nCodepoint >= 0xDC00 && nCodepoint <= 0xDFFF)
            t_bLoneSurrogate = true;
        rapidjson::UTF8<char>::Encode(os, nCodepoint);
    }
};

// The nodes of one in-place tree, kept from parse to parse so that steady work allocates
// nothing; a node lives until the next parse on the same thread.
class CNodeArena {
public:
    cJSON *New(int nType)
    {
        if (m_nUsed == m_chunks.size() * CHUNK)
            m_chunks.emplace_back(new cJSON[CHUNK]);
        cJSON *p = &m_chunks[m_nUsed / CHUNK][m_nUsed % CHUNK];
        ++m_nUsed;
        memset(p, 0, sizeof(*p));
        p->type = nType;
        return p;
    }
    void Reset() { m_nUsed = 0; }

private:
    static constexpr size_t CHUNK = 256;
    std::vector<std::unique_ptr<cJSON[]>> m_chunks;
    size_t m_nUsed = 0;
};

// A long text's length as the fast parser found it, so that a picture is not measured again.
struct TextSpan {
    const char *pszText;
    size_t nLen;
};

// Builds, from the fast parser's events, the tree cJSON_Parse would have built for the same
// text: same kinds, same order, duplicates kept, numbers read by cJSON's own rule; the
// texts stay where the parser wrote them. It refuses (and cJSON then decides) whatever it
// cannot promise to read as cJSON does.
class CTreeBuilder : public rapidjson::BaseReaderHandler<CJsonUtf8, CTreeBuilder> {
public:
    static constexpr size_t MAX_DEPTH = 512;        // cJSON itself allows 1000
    static constexpr size_t MAX_NUMBER_CHARS = 63;  // cJSON reads no longer number
    static constexpr size_t SPAN_MIN = 256;

    // bKeepQuotes: the text is the caller's, lent, and every closing quote the parser turns
    // into a terminator is noted, to be put back.
    void Reset(bool bKeepQuotes)
    {
        m_arena.Reset();
        m_stack.clear();
        m_spans.clear();
        m_quotes.clear();
        m_bKeepQuotes = bKeepQuotes;
        m_pRoot = nullptr;
        m_pszKey = nullptr;
    }
    cJSON *Root() const { return m_stack.empty() ? m_pRoot : nullptr; }
    // Puts back the quotes the parse turned into terminators: a text without escapes is
    // then as it was.
    void RestoreQuotes()
    {
        for (char *p : m_quotes)
            *p = '"';
        m_quotes.clear();
    }
    size_t Length(const char *pszText) const
    {
        for (const TextSpan &span : m_spans)
            if (span.pszText == pszText)
                return span.nLen;
        return strlen(pszText);
    }

    bool Null() { return Add(m_arena.New(cJSON_NULL)); }
    bool Bool(bool b)
    {
        cJSON *p = m_arena.New(b ? cJSON_True : cJSON_False);
        p->valueint = b ? 1 : 0;
        return Add(p);
    }
    bool RawNumber(const char *pszText, rapidjson::SizeType nLen, bool)
    {
        if (nLen > MAX_NUMBER_CHARS)
            return false;
        char szNumber[MAX_NUMBER_CHARS + 1];
        memcpy(szNumber, pszText, nLen);
        szNumber[nLen] = '\0';
        // cJSON reads with the locale's decimal point.
        const char cPoint = localeconv()->decimal_point[0];
        for (char *p = szNumber; *p != '\0'; ++p)
            if (*p == '.')
                *p = cPoint;
        const double d = strtod(szNumber, nullptr);
        cJSON *p = m_arena.New(cJSON_Number);
        p->valuedouble = d;
        p->valueint = d >= INT_MAX ? INT_MAX : d <= static_cast<double>(INT_MIN) ? INT_MIN : static_cast<int>(d);
        return Add(p);
    }
    bool String(const char *pszText, rapidjson::SizeType nLen, bool)
    {
        KeepQuote(pszText, nLen);
        cJSON *p = m_arena.New(cJSON_String);
        p->valuestring = const_cast<char *>(pszText);
        if (nLen >= SPAN_MIN)
            m_spans.push_back({pszText, nLen});
        return Add(p);
    }
    bool Key(const char *pszText, rapidjson::SizeType nLen, bool)
    {
        KeepQuote(pszText, nLen);
        m_pszKey = pszText;
        return true;
    }
    bool StartObject() { return Open(cJSON_Object); }
    bool EndObject(rapidjson::SizeType) { return Close(); }
    bool StartArray() { return Open(cJSON_Array); }
    bool EndArray(rapidjson::SizeType) { return Close(); }

private:
    // Without escapes a text lies where it was read, so its terminator sits on its quote.
    void KeepQuote(const char *pszText, rapidjson::SizeType nLen)
    {
        if (m_bKeepQuotes)
            m_quotes.push_back(const_cast<char *>(pszText) + nLen);
    }
    // Appends as cJSON links a list: each node's prev is the one before, the first's the last.
    bool Add(cJSON *p)
    {
        if (m_stack.empty()) {
            m_pRoot = p;
            return true;
        }
        cJSON *pParent = m_stack.back();
        if (pParent->type == cJSON_Object)
            p->string = const_cast<char *>(m_pszKey);
        cJSON *pHead = pParent->child;
        if (pHead == nullptr) {
            pParent->child = p;
            p->prev = p;
        } else {
            pHead->prev->next = p;
            p->prev = pHead->prev;
            pHead->prev = p;
        }
        return true;
    }
    bool Open(int nType)
    {
        if (m_stack.size() >= MAX_DEPTH)
            return false;
        cJSON *p = m_arena.New(nType);
        Add(p);
        m_stack.push_back(p);
        return true;
    }
    bool Close()
    {
        m_stack.pop_back();
        return true;
    }

    CNodeArena m_arena;
    std::vector<cJSON *> m_stack;
    std::vector<TextSpan> m_spans;
    std::vector<char *> m_quotes;
    bool m_bKeepQuotes = false;
    cJSON *m_pRoot = nullptr;
    const char *m_pszKey = nullptr;
};

// What one thread keeps between fast parses: the copy of the body the parser writes into
// (when the text is not lent), and the tree builder with its nodes.
struct CInsituScratch {
    std::unique_ptr<char[]> pText;
    size_t nCapacity = 0;
    CTreeBuilder builder;
    bool bBusy = false;
};
thread_local CInsituScratch t_scratch;

// A body the parser may write into, followed by its terminator and the slack of zeros,
// parsed where it lies; null when the fast parser refuses it.
cJSON *ParseWritable(char *pszBody, CInsituScratch &scratch, bool bKeepQuotes)
{
    scratch.builder.Reset(bKeepQuotes);
    t_bLoneSurrogate = false;
    rapidjson::InsituStringStream stream(pszBody);
    rapidjson::GenericReader<CJsonUtf8, CJsonUtf8> reader;
    constexpr unsigned FLAGS =
        rapidjson::kParseInsituFlag | rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseNumbersAsStringsFlag;
    if (reader.Parse<FLAGS>(stream, scratch.builder).IsError() || t_bLoneSurrogate)
        return nullptr;
    return scratch.builder.Root();
}

// The body parsed in place in this thread's copy of it; null when the fast parser refuses
// the text (the copy is then spoilt, the caller's text is not).
cJSON *ParseInPlace(const char *pszBody, CInsituScratch &scratch)
{
    // The copy is followed by the slack a lent text has, for the same sixteen-byte loads.
    constexpr size_t SIMD_SLACK = LENT_TEXT_SLACK;
    const size_t nLen = strlen(pszBody);
    if (nLen + 1 + SIMD_SLACK > scratch.nCapacity) {
        const size_t nCapacity = std::max(nLen + 1 + SIMD_SLACK, scratch.nCapacity * 2);
        scratch.pText.reset(new (std::nothrow) char[nCapacity]);
        scratch.nCapacity = scratch.pText != nullptr ? nCapacity : 0;
        if (scratch.pText == nullptr)
            return nullptr;
    }
    memcpy(scratch.pText.get(), pszBody, nLen + 1);
    memset(scratch.pText.get() + nLen + 1, 0, SIMD_SLACK);
    return ParseWritable(scratch.pText.get(), scratch, false);
}

// The parsed body of a request for the length of one parse: from its first '{' to its
// end, when a '}' is there too. The fast parser reads in place, in the listener's lent
// buffer when its text has no escapes (its quotes are put back when the parse is refused
// and when the document ends), else in a copy; whatever it refuses goes to cJSON_Parse as
// before, so every text is read as cJSON reads it.
class CJsonDoc {
public:
    explicit CJsonDoc(const char *pszBuf)
    {
        const char *pszBody = strchr(pszBuf, '{');
        if (pszBody == nullptr || strchr(pszBuf, '}') == nullptr)
            return;
        t_bLastInLent = false;
        if (g_bFastPath.load() && !t_scratch.bBusy) {
            t_scratch.bBusy = true;
            const CLentRequest *pLent = CLentRequest::For(pszBuf);
            const bool bInLent = pLent != nullptr && pLent->NoBackslash();
            m_pRoot = bInLent ? ParseWritable(pLent->Text() + (pszBody - pszBuf), t_scratch, true)
                              : ParseInPlace(pszBody, t_scratch);
            if (m_pRoot != nullptr) {
                m_pScratch = &t_scratch;
                t_bLastFast = true;
                t_bLastInLent = bInLent;
                return;
            }
            t_scratch.builder.RestoreQuotes();
            t_scratch.bBusy = false;
        }
        t_bLastFast = false;
        m_pRoot = cJSON_Parse(pszBody);
    }
    ~CJsonDoc() { close(); }
    // Ends the document early; a lent text is whole again (for a log line that shows it).
    void close()
    {
        if (m_pScratch != nullptr) {
            m_pScratch->builder.RestoreQuotes();   // nothing noted when the parse read a copy
            m_pScratch->bBusy = false;
        } else {
            cJSON_Delete(m_pRoot);
        }
        m_pScratch = nullptr;
        m_pRoot = nullptr;
    }
    CJsonDoc(const CJsonDoc &) = delete;
    CJsonDoc &operator=(const CJsonDoc &) = delete;
    const cJSON *get() const { return m_pRoot; }
    // The length of a string member's text.
    size_t Length(const cJSON *pString) const
    {
        return m_pScratch != nullptr ? m_pScratch->builder.Length(pString->valuestring) : strlen(pString->valuestring);
    }

private:
    cJSON *m_pRoot = nullptr;
    CInsituScratch *m_pScratch = nullptr;
};

const cJSON *Member(const cJSON *pObject, const char *pszName)
{
    return cJSON_GetObjectItem(pObject, pszName);
}

// The buffers of delivered pictures, kept for the next passages. A passage's pictures are
// hundreds of kilobytes each: malloc hands blocks that large back to the system when they
// are freed, and taking them again costs page faults on every byte and, worse, stops every
// thread of the host at each release while the system drops the pages from their views.
// The blocks out with a record are known by address, so a record whose pictures came from
// elsewhere is still freed as it always was.
class CPicturePool {
public:
    uint8_t *take(size_t nBytes)
    {
        // Rounded up, so that pictures of about the same size reuse one another's blocks.
        const size_t nCap = (nBytes + GRAIN - 1) / GRAIN * GRAIN;
        std::lock_guard<std::mutex> lock(m_mutex);
        auto pBest = m_free.end();
        for (auto it = m_free.begin(); it != m_free.end(); ++it)
            if (it->second >= nBytes && (pBest == m_free.end() || it->second < pBest->second))
                pBest = it;
        uint8_t *p = nullptr;
        size_t nGot = 0;
        if (pBest != m_free.end()) {
            p = pBest->first;
            nGot = pBest->second;
            m_nFreeBytes -= nGot;
            m_free.erase(pBest);
        } else {
            p = static_cast<uint8_t *>(malloc(nCap));
            nGot = nCap;
            if (p == nullptr)
                return nullptr;
        }
        m_out.emplace(p, nGot);
        return p;
    }

    void give(uint8_t *p)
    {
        if (p == nullptr)
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_out.find(p);
            if (it != m_out.end()) {
                const size_t nCap = it->second;
                m_out.erase(it);
                if (m_free.size() < MAX_BLOCKS && m_nFreeBytes + nCap <= MAX_BYTES) {
                    m_free.emplace_back(p, nCap);
                    m_nFreeBytes += nCap;
                    return;
                }
            }
        }
        free(p);
    }

private:
    static constexpr size_t GRAIN = 64 * 1024;
    // Enough for the pictures of a few passages in flight at once.
    static constexpr size_t MAX_BLOCKS = 16;
    static constexpr size_t MAX_BYTES = 24 * 1024 * 1024;
    std::mutex m_mutex;
    std::unordered_map<uint8_t *, size_t> m_out;
    std::vector<std::pair<uint8_t *, size_t>> m_free;
    size_t m_nFreeBytes = 0;
};

CPicturePool &Pictures()
{
    static CPicturePool *s_pPool = new CPicturePool();   // lives as long as the process: reports may run at exit
    return *s_pPool;
}

// The decoded bytes of one picture's whole Base64 text, with a zero byte after them; null
// (and 0) when the text is not wholly Base64 or the memory cannot be had. A picture cut
// short or decoded from a damaged text would look like a picture and is none.
uint8_t *DecodePicture(const char *pszText, size_t nLen, uint32_t &dwSize)
{
    dwSize = 0;
    // Room for what the longest whole text of this length decodes to.
    const size_t nRoom = nLen / 4 * 3 + 2;
    if (nRoom > UINT32_MAX)
        return nullptr;
    uint8_t *pucData = Pictures().take(nRoom + 1);
    if (pucData == nullptr)
        return nullptr;
    const int nDecoded = Base64Decode(pszText, nLen, static_cast<uint32_t>(nRoom), pucData, Base64Text::Whole);
    if (nDecoded <= 0) {
        Pictures().give(pucData);
        return nullptr;
    }
    pucData[nDecoded] = 0;
    dwSize = static_cast<uint32_t>(nDecoded);
    return pucData;
}

void parseVehicleInfoList(const cJSON *pList, uint32_t dwCount, VehicleInfoData *pstVehicleInfo)
{
    const cJSON *pEntry = dwCount > 0 ? cJSON_GetArrayItem(pList, 0) : nullptr;
    if (pEntry == nullptr)
        return;
    GetJsonString(pEntry, "Position", pstVehicleInfo->Position, sizeof(pstVehicleInfo->Position));
    GetJsonUInt32(pEntry, "TriggerType", pstVehicleInfo->TriggerType);
    const cJSON *pAttr = Member(pEntry, "VehicleAttributeInfo");
    if (pAttr != nullptr) {
        KepoVehicleAttribute &stAttr = pstVehicleInfo->VehicleAttributeInfo;
        GetJsonUInt32(pAttr, "Type", stAttr.Type);
        GetJsonUInt32(pAttr, "Color", stAttr.Color);
        GetJsonUInt32(pAttr, "SpeedUnit", stAttr.SpeedUnit);
        GetJsonUInt32(pAttr, "SpeedValue", stAttr.SpeedValue);
        GetJsonUInt32(pAttr, "SpeedType", stAttr.SpeedType);
        GetJsonUInt32(pAttr, "ImageDirection", stAttr.ImageDirection);
        GetJsonUInt32(pAttr, "DriveStatus", stAttr.DriveStatus);
        GetJsonString(pAttr, "VehicleBrand", stAttr.VehicleBrand, sizeof(stAttr.VehicleBrand));
    }
    const cJSON *pPlate = Member(pEntry, "PlateAttributeInfo");
    if (pPlate != nullptr) {
        KepoPlateAttribute &stPlate = pstVehicleInfo->PlateAttributeInfo;
        GetJsonString(pPlate, "PlateNo", stPlate.szPlateNo, sizeof(stPlate.szPlateNo));
        GetJsonUInt32(pPlate, "Color", stPlate.udwColor);
        GetJsonUInt32(pPlate, "Type", stPlate.udwType);
    }
}

void parseImage(const CJsonDoc &doc, const cJSON *pEntry, ImageInfo &stImage)
{
    GetJsonUInt32(pEntry, "Index", stImage.Index);
    GetJsonUInt32(pEntry, "Type", stImage.Type);
    GetJsonUInt32(pEntry, "Format", stImage.Format);
    GetJsonUInt32(pEntry, "Width", stImage.Width);
    GetJsonUInt32(pEntry, "Height", stImage.Height);
    GetJsonUInt32(pEntry, "CaptureTime", stImage.CaptureTime);
    // Size is what Data holds once decoded; the device's own "Size" cannot vouch for that.
    const cJSON *pData = Member(pEntry, "Data");
    if (cJSON_IsString(pData) && pData->valuestring != nullptr && pData->valuestring[0] != '\0') {
        const size_t nLen = doc.Length(pData);
        stImage.Data = DecodePicture(pData->valuestring, nLen, stImage.Size);
        if (stImage.Data == nullptr)
            WRITE_LOG(4, "Image data refused, Index : %u, text length : %zu", stImage.Index,
                      strlen(pData->valuestring));
    }
}

void parseStructureInfo(const CJsonDoc &doc, const cJSON *pStructure, VehicleInfoData *pstVehicleInfo)
{
    const cJSON *pObjInfo = Member(pStructure, "ObjInfo");
    if (pObjInfo != nullptr) {
        uint32_t dwVehicleNum = 0;
        GetJsonUInt32(pObjInfo, "VehicleNum", dwVehicleNum);
        const cJSON *pList = Member(pObjInfo, "VehicleInfoList");
        uint32_t dwCount = 0;
        if (pList != nullptr) {
            const uint32_t dwEntries = static_cast<uint32_t>(cJSON_GetArraySize(pList));
            dwCount = dwVehicleNum < dwEntries ? dwVehicleNum : dwEntries;
        }
        if (dwVehicleNum == 1) {
            memset(&pstVehicleInfo->VehicleAttributeInfo, 0, sizeof(pstVehicleInfo->VehicleAttributeInfo));
            memset(&pstVehicleInfo->PlateAttributeInfo, 0, sizeof(pstVehicleInfo->PlateAttributeInfo));
            parseVehicleInfoList(pList, dwCount, pstVehicleInfo);
        } else {
            WRITE_LOG(4, "pJsObjInfo, parse fail, vehicle Info Num:%d", static_cast<int>(dwCount));
        }
    }

    const cJSON *pImages = Member(pStructure, "ImageInfoList");
    if (pImages == nullptr)
        return;
    uint32_t dwImageNum = 0;
    GetJsonUInt32(pStructure, "ImageNum", dwImageNum);
    const uint32_t dwEntries = static_cast<uint32_t>(cJSON_GetArraySize(pImages));
    const uint32_t dwCount = dwImageNum < dwEntries ? dwImageNum : dwEntries;
    if (dwCount == 0) {
        WRITE_LOG(4, "pJsImageInfoList, parse fail, ImageInfoList Number:%d", 0);
        return;
    }
    ImageInfo *pstImages = static_cast<ImageInfo *>(calloc(dwCount, sizeof(ImageInfo)));
    if (pstImages == nullptr)
        return;   // no array: the record announces no pictures
    pstVehicleInfo->ImageInfoList = pstImages;
    pstVehicleInfo->udwImageNum = dwCount;
    const cJSON *pEntry = pImages->child;
    for (uint32_t i = 0; i < dwCount && pEntry != nullptr; ++i, pEntry = pEntry->next)
        parseImage(doc, pEntry, pstImages[i]);
}

} // namespace

int32_t getAlarmTypeCode(const char *pszAlarmType)
{
    if (pszAlarmType != nullptr) {
        for (const AlarmTypeEntry &entry : ALARM_TYPES) {
            if (strcmp(entry.pszName, pszAlarmType) == 0)
                return entry.nCode;
        }
    }
    return QUELMAR_ALARM_UNKNOWN;
}

int32_t ParseKEPOEventMsg(const char *pszBuf, KepoReportInfo *pstReportInfo)
{
    if (pszBuf == nullptr || pstReportInfo == nullptr) {
        WRITE_LOG(4, "ParseKEPOEventMsg, param is null, Buf : %p, pstReportInfo : %p", static_cast<const void *>(pszBuf),
                  static_cast<void *>(pstReportInfo));
        return QUELMAR_ERR_INVALID_PARAM;
    }
    CJsonDoc doc(pszBuf);
    if (doc.get() == nullptr) {
        WRITE_LOG(4, "ParseKEPOEventMsg, Failed to decode response message, Buf : %s", pszBuf);
        return QUELMAR_ERR_BAD_REPLY;
    }
    const cJSON *pAlarm = Member(doc.get(), "AlarmInfo");
    const cJSON *pResInfos = Member(doc.get(), "ResInfos");
    if (pAlarm != nullptr) {
        KepoAlarmInfo &stAlarm = pstReportInfo->stAlarmInfo;
        pstReportInfo->nReportType = QUELMAR_REPORT_ALARM;
        std::string strType;
        GetJsonStdString(pAlarm, "AlarmType", strType);
        stAlarm.nAlarmType = getAlarmTypeCode(strType.c_str());
        GetJsonInt64(pAlarm, "TimeStamp", stAlarm.TimeStamp);
        GetJsonInt32(pAlarm, "AlarmLevel", stAlarm.AlarmLevel);
        GetJsonInt32(pAlarm, "AlarmSeq", stAlarm.AlarmSeq);
        GetJsonInt32(pAlarm, "AlarmSrcID", stAlarm.AlarmSrcID);
        GetJsonString(pAlarm, "AlarmSrcName", stAlarm.AlarmSrcName, sizeof(stAlarm.AlarmSrcName));
        if (stAlarm.nAlarmType == QUELMAR_ALARM_PARK_INPUT_IO) {
            // An IO input names its channel in the hundreds and the input in the units.
            stAlarm.nChannelID = stAlarm.AlarmSrcID / 100;
            stAlarm.nSubIndex = stAlarm.AlarmSrcID % 100;
        } else {
            stAlarm.nChannelID = stAlarm.AlarmSrcID;
        }
        return 0;
    }
    if (pResInfos == nullptr)
        return QUELMAR_ERR_BAD_REPLY;

    KepoEventInfo &stEvent = pstReportInfo->stEventInfo;
    pstReportInfo->nReportType = QUELMAR_REPORT_RES_INFOS;
    const int32_t nNum = cJSON_GetArraySize(pResInfos);
    if (nNum == 0) {
        doc.close();
        WRITE_LOG(4, "ParseKEPOEventMsg, Event info list is empty, Buf : %s", pszBuf);
        return CODE_EMPTY_EVENT_LIST;
    }
    int32_t nKept = nNum;
    if (nNum > QUELMAR_RES_INFO_INLINE) {
        const int32_t nExtra = nNum - QUELMAR_RES_INFO_INLINE;
        WRITE_LOG(4, "ParseKEPOEventMsg, Event Num : %d, dwOutSize : %d", nNum, nExtra);
        stEvent.pstExtraResInfos = static_cast<KepoResInfo *>(calloc(static_cast<size_t>(nExtra), sizeof(KepoResInfo)));
        if (stEvent.pstExtraResInfos == nullptr)
            nKept = QUELMAR_RES_INFO_INLINE;   // announce only the entries the record holds
    }
    stEvent.Num = nKept;
    const cJSON *pEntry = pResInfos->child;
    for (int32_t i = 0; i < nKept && pEntry != nullptr; ++i, pEntry = pEntry->next) {
        KepoResInfo &stRes =
            i < QUELMAR_RES_INFO_INLINE ? stEvent.ResInfos[i] : stEvent.pstExtraResInfos[i - QUELMAR_RES_INFO_INLINE];
        GetJsonInt32(pEntry, "ResType", stRes.ResType);
        GetJsonInt32(pEntry, "ResID", stRes.ResID);
        GetJsonInt32(pEntry, "FirstSubResID", stRes.FirstSubResID);
        GetJsonInt32(pEntry, "SecondSubResID", stRes.SecondSubResID);
    }
    GetJsonInt32(doc.get(), "Action", stEvent.Action);
    return 0;
}

int32_t parseVehicleInfoData(const char *pszBuf, VehicleInfoData *pstVehicleInfo)
{
    if (pszBuf == nullptr) {
        WRITE_LOG(4, "parseVehicleInfoData. Invalid param, pszBuf : %p", static_cast<const void *>(pszBuf));
        return QUELMAR_ERR_INVALID_PARAM;
    }
    if (pstVehicleInfo == nullptr) {
        WRITE_LOG(4, "parseVehicleInfoData. Invalid param, pstVehicleInfo : %p", static_cast<void *>(pstVehicleInfo));
        return QUELMAR_ERR_INVALID_PARAM;
    }
    CJsonDoc doc(pszBuf);
    if (doc.get() == nullptr) {
        WRITE_LOG(4, "Parse struct response msg fail, return buf : %s", pszBuf);
        return QUELMAR_ERR_GENERAL;
    }
    GetJsonString(doc.get(), "Reference", pstVehicleInfo->Reference, sizeof(pstVehicleInfo->Reference));
    GetJsonString(doc.get(), "DeviceID", pstVehicleInfo->DeviceID, sizeof(pstVehicleInfo->DeviceID));
    GetJsonUInt32(doc.get(), "TimeStamp", pstVehicleInfo->TimeStamp);
    GetJsonUInt32(doc.get(), "NotificationType", pstVehicleInfo->NotificationType);
    const cJSON *pStructure = Member(doc.get(), "StructureInfo");
    if (pStructure == nullptr) {
        WRITE_LOG(4, "Structure Data Info parse fail");
        return 0;
    }
    parseStructureInfo(doc, pStructure, pstVehicleInfo);
    return 0;
}

int32_t parseGateAlarmInfo(const char *pszBuf, GateAlarmInfo *pstAlarmInfo)
{
    if (pszBuf == nullptr) {
        WRITE_LOG(4, "parseGateAlarmInfo. Invalid param, pszBuf : %p", static_cast<const void *>(pszBuf));
        return QUELMAR_ERR_INVALID_PARAM;
    }
    if (pstAlarmInfo == nullptr) {
        WRITE_LOG(4, "parseGateAlarmInfo. Invalid param, pstAlarmInfo : %p", static_cast<void *>(pstAlarmInfo));
        return QUELMAR_ERR_INVALID_PARAM;
    }
    CJsonDoc doc(pszBuf);
    if (doc.get() == nullptr) {
        WRITE_LOG(4, "Parse struct response msg fail, return buf : %s", pszBuf);
        return QUELMAR_ERR_GENERAL;
    }
    GetJsonString(doc.get(), "CameraID", pstAlarmInfo->CameraID, sizeof(pstAlarmInfo->CameraID));
    // All of "YYYY-MM-DD hh:mm:ss" fits the field with its terminator.
    GetJsonString(doc.get(), "CurrentTime", pstAlarmInfo->CurrentTime, sizeof(pstAlarmInfo->CurrentTime));
    GetJsonUInt32(doc.get(), "EventType", pstAlarmInfo->EventType);
    return 0;
}

void SetJsonFastPathForTest(bool bOn)
{
    g_bFastPath.store(bOn);
}

bool LastParseWasFastForTest()
{
    return t_bLastFast;
}

bool LastParseWasInLentTextForTest()
{
    return t_bLastInLent;
}

void freeReportInfo(KepoReportInfo &stReportInfo)
{
    free(stReportInfo.stEventInfo.pstExtraResInfos);
    stReportInfo.stEventInfo.pstExtraResInfos = nullptr;
}

void freeVehicleInfo(VehicleInfoData &stVehicleInfo)
{
    if (stVehicleInfo.ImageInfoList != nullptr) {
        for (uint32_t i = 0; i < stVehicleInfo.udwImageNum; ++i)
            Pictures().give(stVehicleInfo.ImageInfoList[i].Data);
    }
    free(stVehicleInfo.ImageInfoList);
    stVehicleInfo.ImageInfoList = nullptr;
    stVehicleInfo.udwImageNum = 0;
}

} // namespace ns_Marobi
