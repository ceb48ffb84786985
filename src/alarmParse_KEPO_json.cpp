// The in-place read of a notification's JSON body into the tree cJSON_Parse would build
// (rapidjson's reader, a node arena per thread), and the pool of picture buffers.
#include "src/alarmParse_KEPO_json.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include <cjson/cJSON.h>
#if defined(__SSE2__)
#define RAPIDJSON_SSE2   // sixteen bytes a step through the picture texts
#endif
#include <rapidjson/reader.h>

#include "base/marobi_func.h"
#include "src/test_hooks.h"

namespace ns_Marobi {

namespace {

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

} // namespace

// What one thread keeps between fast parses: the copy of the body the parser writes into
// (when the text is not lent), and the tree builder with its nodes.
struct CInsituScratch {
    std::unique_ptr<char[]> pText;
    size_t nCapacity = 0;
    CTreeBuilder builder;
    bool bBusy = false;
};

namespace {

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

} // namespace

CNotificationJson::CNotificationJson(const char *pszBuf, const LentRequest *pLent)
{
    const char *pszBody = strchr(pszBuf, '{');
    if (pszBody == nullptr || strchr(pszBuf, '}') == nullptr)
        return;
    t_bLastInLent = false;
    if (g_bFastPath.load() && !t_scratch.bBusy) {
        t_scratch.bBusy = true;
        const bool bInLent = pLent != nullptr && pLent->pText == pszBuf && pLent->bNoBackslash;
        m_pRoot = bInLent ? ParseWritable(pLent->pText + (pszBody - pszBuf), t_scratch, true)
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

void CNotificationJson::close()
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

size_t CNotificationJson::Length(const cJSON *pString) const
{
    return m_pScratch != nullptr ? m_pScratch->builder.Length(pString->valuestring) : strlen(pString->valuestring);
}

namespace {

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

} // namespace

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


void ReleasePicture(uint8_t *pucData)
{
    Pictures().give(pucData);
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

} // namespace ns_Marobi
