// The serial transparent-channel path of the simulated device: the list it keeps, read
// and written whole, with a record of each entry exactly as the library wrote it.
#include "devsim/serial.h"

#include "devsim/routes.h"

namespace devsim {

namespace {

using serial::Address;
using serial::Entry;
using serial::Write;

struct SerialState {
    std::vector<Entry> entries;
    int statedNum = serial::kNumIsCount;
    std::vector<Write> writes;

    SerialState()
    {
        for (int i = 1; i <= 2; ++i) {
            Entry e;
            e.channelId = i;
            e.serialId = i;
            e.local.ip = "0.0.0.0";
            e.peer.ip = "192.168.1.10" + std::to_string(i);
            e.peer.port = 6000 + i;
            entries.push_back(e);
        }
    }
};

std::string AddressJson(const Address &a)
{
    return "{\"AddressType\":" + std::to_string(a.addressType) + ",\"IPAddress\":" + JsonQuote(a.ip) +
           ",\"Port\":" + std::to_string(a.port) + "}";
}

std::string EntryJson(const Entry &e)
{
    return "{\"ChannelID\":" + std::to_string(e.channelId) + ",\"TransPortCfg\":{\"Enabled\":" +
           std::to_string(e.enabled) + ",\"SerialID\":" + std::to_string(e.serialId) +
           ",\"TransMode\":" + std::to_string(e.transMode) + ",\"LocalAddress\":" + AddressJson(e.local) +
           ",\"PeerAddress\":" + AddressJson(e.peer) + "}}";
}

std::string ListJson(const SerialState &s)
{
    std::string strList;
    for (const Entry &e : s.entries)
        strList += (strList.empty() ? "" : ",") + EntryJson(e);
    std::string strNum;
    if (s.statedNum != serial::kNumMissing)
        strNum = "\"Num\":" +
                 std::to_string(s.statedNum == serial::kNumIsCount ? static_cast<int>(s.entries.size())
                                                                   : s.statedNum) +
                 ",";
    return "{" + strNum + "\"SerialTransList\":[" + strList + "]}";
}

int64_t JsonWide(const cJSON *pObj, const char *pszName)
{
    const cJSON *p = cJSON_GetObjectItemCaseSensitive(pObj, pszName);
    return cJSON_IsNumber(p) ? static_cast<int64_t>(p->valuedouble) : 0;
}

Address ReadAddress(const cJSON *pCfg, const char *pszName)
{
    const cJSON *p = cJSON_GetObjectItemCaseSensitive(pCfg, pszName);
    Address a;
    a.addressType = JsonInt(p, "AddressType", 0);
    a.ip = JsonText(p, "IPAddress");
    a.port = JsonWide(p, "Port");
    return a;
}

Entry ReadEntry(const cJSON *pItem)
{
    Entry e;
    e.channelId = JsonInt(pItem, "ChannelID", 0);
    const cJSON *pCfg = cJSON_GetObjectItemCaseSensitive(pItem, "TransPortCfg");
    e.enabled = JsonInt(pCfg, "Enabled", 0);
    e.serialId = JsonInt(pCfg, "SerialID", 0);
    e.transMode = JsonInt(pCfg, "TransMode", 0);
    e.local = ReadAddress(pCfg, "LocalAddress");
    e.peer = ReadAddress(pCfg, "PeerAddress");
    return e;
}

Reply Put(const Device &dev, const Request &req)
{
    JsonPtr pDoc = ParseJson(req.body);
    if (!cJSON_IsObject(pDoc.get()))
        return EnvelopeReply(serial::kStatusBadBody);
    Write w;
    w.body = req.body;
    const cJSON *pNum = cJSON_GetObjectItemCaseSensitive(pDoc.get(), "Num");
    w.numPresent = cJSON_IsNumber(pNum);
    w.num = w.numPresent ? static_cast<int64_t>(pNum->valuedouble) : 0;
    const cJSON *pItem = nullptr;
    cJSON_ArrayForEach(pItem, cJSON_GetObjectItemCaseSensitive(pDoc.get(), "SerialTransList"))
        w.entries.push_back(ReadEntry(pItem));
    dev.WithState<SerialState>([&w](SerialState &s) {
        for (const Entry &written : w.entries)
            for (Entry &kept : s.entries)
                if (kept.channelId == written.channelId)
                    kept = written;
        s.writes.push_back(w);
        return 0;
    });
    return EnvelopeReply(0);
}

} // namespace

namespace serial {

std::vector<Entry> Entries(const Device &dev)
{
    return dev.WithState<SerialState>([](SerialState &s) { return s.entries; });
}

void SetEntries(const Device &dev, const std::vector<Entry> &entries)
{
    dev.WithState<SerialState>([&entries](SerialState &s) {
        s.entries = entries;
        return 0;
    });
}

void SetStatedNum(const Device &dev, int nNum)
{
    dev.WithState<SerialState>([nNum](SerialState &s) {
        s.statedNum = nNum;
        return 0;
    });
}

std::vector<Write> Writes(const Device &dev)
{
    return dev.WithState<SerialState>([](SerialState &s) { return s.writes; });
}

} // namespace serial

void RegisterSerialRoutes(Device &dev)
{
    const Device *pDev = &dev;
    dev.Route("GET", serial::kSerialTransPath, [pDev](const Request &) {
        return EnvelopeReply(0, pDev->WithState<SerialState>([](SerialState &s) { return ListJson(s); }));
    });
    dev.Route("PUT", serial::kSerialTransPath, [pDev](const Request &r) { return Put(*pDev, r); });
}

} // namespace devsim
