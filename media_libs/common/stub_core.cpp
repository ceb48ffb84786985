// The call log and the callback thread that each stand-in carries its own copy of
// (compiled into every library, so their states never mix).
#include "stub_core.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace media_stub {

void CCallLog::Add(const char *pszName, std::vector<std::string> args, int32_t nResult)
{
    uint64_t nNow = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nLastStamp = nNow > m_nLastStamp ? nNow : m_nLastStamp + 1;
    m_entries.push_back({pszName, std::move(args), nResult, m_nLastStamp});
}

int32_t CCallLog::Count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int32_t>(m_entries.size());
}

const CCallLog::Entry *CCallLog::At(int32_t nIndex) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_entries.size())
        return nullptr;
    return &m_entries[static_cast<size_t>(nIndex)];
}

int32_t CCallLog::Find(const char *pszName, int32_t nFrom) const
{
    if (!pszName)
        return -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t i = nFrom < 0 ? 0 : static_cast<size_t>(nFrom); i < m_entries.size(); ++i)
        if (m_entries[i].name == pszName)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t CCallLog::CountOf(const char *pszName) const
{
    if (!pszName)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    int32_t n = 0;
    for (const Entry &e : m_entries)
        n += e.name == pszName;
    return n;
}

void CCallLog::FailNext(const char *pszName, int32_t nCode)
{
    if (!pszName)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures[pszName].push_back(nCode);
}

bool CCallLog::TakeFailure(const char *pszName, int32_t &nCode)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    auto itDelay = m_delays.find(pszName);
    if (itDelay != m_delays.end()) {
        const int32_t nMs = itDelay->second.front();
        itDelay->second.pop_front();
        if (itDelay->second.empty())
            m_delays.erase(itDelay);
        const uint64_t nEnds = m_nDelayEnds;
        ++m_nDelayed;
        m_delayChange.notify_all();
        m_delayChange.wait_for(lock, std::chrono::milliseconds(nMs), [&] { return m_nDelayEnds != nEnds; });
        --m_nDelayed;
    }
    auto it = m_failures.find(pszName);
    if (it == m_failures.end())
        return false;
    nCode = it->second.front();
    it->second.pop_front();
    if (it->second.empty())
        m_failures.erase(it);
    return true;
}

void CCallLog::DelayNext(const char *pszName, int32_t nMs)
{
    if (!pszName)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delays[pszName].push_back(nMs < 0 ? 0 : nMs);
}

void CCallLog::EndDelays()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_delays.clear();
        ++m_nDelayEnds;
    }
    m_delayChange.notify_all();
}

bool CCallLog::WaitDelayed(int32_t nMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_delayChange.wait_for(lock, std::chrono::milliseconds(nMs < 0 ? 0 : nMs),
                                  [&] { return m_nDelayed > 0; });
}

void CCallLog::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
    m_failures.clear();
    m_delays.clear();
    ++m_nDelayEnds;
    m_delayChange.notify_all();
}

CCallbackThread::~CCallbackThread()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
        m_queue.clear();
    }
    m_work.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CCallbackThread::Post(int64_t nKey, std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bStop)
            return;
        if (!m_thread.joinable()) {
            m_thread = std::thread(&CCallbackThread::Run, this);
            m_threadId = m_thread.get_id();
        }
        m_queue.emplace_back(nKey, std::move(task));
    }
    m_work.notify_one();
}

void CCallbackThread::Quiesce(int64_t nKey, bool bDrop)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (bDrop) {
        for (auto it = m_queue.begin(); it != m_queue.end();)
            it = (nKey == kAnyKey || it->first == nKey) ? m_queue.erase(it) : it + 1;
    }
    if (std::this_thread::get_id() == m_threadId)
        return;
    if (!m_bBusy || (nKey != kAnyKey && m_nBusyKey != nKey))
        return;
    // Only the task running now can hold the old registration: those after it read the new
    // one. Waiting for the thread to be idle instead starves while data keeps coming, since
    // the thread goes from one task to the next without letting the lock go.
    const uint64_t nRunning = m_nStarted;
    m_idle.wait(lock, [&] { return m_nFinished >= nRunning; });
}

bool CCallbackThread::Flush()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (std::this_thread::get_id() == m_threadId)
        return false;
    m_idle.wait(lock, [&] { return !m_bBusy && m_queue.empty(); });
    return true;
}

bool CCallbackThread::OnThread() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::this_thread::get_id() == m_threadId;
}

void CCallbackThread::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [&] { return m_bStop || !m_queue.empty(); });
        if (m_bStop)
            return;
        std::function<void()> task = std::move(m_queue.front().second);
        m_nBusyKey = m_queue.front().first;
        m_queue.pop_front();
        m_bBusy = true;
        ++m_nStarted;
        lock.unlock();
        task();
        task = nullptr;  // whatever the task holds goes before the release is told
        lock.lock();
        m_bBusy = false;
        ++m_nFinished;
        m_idle.notify_all();
    }
}

std::string Text(int32_t n)
{
    return std::to_string(n);
}

std::string Text(uint32_t n)
{
    return std::to_string(n);
}

std::string Text(int64_t n)
{
    return std::to_string(n);
}

std::string Text(double d)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%g", d);
    return sz;
}

std::string Text(const char *psz)
{
    return psz ? std::string(psz) : std::string("null");
}

std::string Text(const void *p)
{
    if (!p)
        return "null";
    char sz[32];
    std::snprintf(sz, sizeof(sz), "0x%" PRIxPTR, reinterpret_cast<uintptr_t>(p));
    return sz;
}

} // namespace media_stub
