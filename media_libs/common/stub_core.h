// What the three stand-ins share inside: the call log with its queued failures, and the
// one callback thread per library, whose releases wait for a running callback to end.
#ifndef MEDIA_LIBS_COMMON_STUB_CORE_H
#define MEDIA_LIBS_COMMON_STUB_CORE_H

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace media_stub {

// Every call a stand-in receives, in order, with its arguments as texts and its result;
// and what tests queue for the next calls of a name: failures and delays.
class CCallLog {
public:
    struct Entry {
        std::string name;
        std::vector<std::string> args;
        int32_t result = 0;
        uint64_t stamp = 0;  // steady-clock nanoseconds, strictly increasing in one log
    };

    void Add(const char *pszName, std::vector<std::string> args, int32_t nResult);
    int32_t Count() const;
    // Entries live in a deque that only grows, so an entry stays put until Clear.
    const Entry *At(int32_t nIndex) const;
    int32_t Find(const char *pszName, int32_t nFrom) const;
    int32_t CountOf(const char *pszName) const;

    // Failures are queued per function name: each call of that name takes the oldest.
    void FailNext(const char *pszName, int32_t nCode);
    // A call passes here before it acts, and first waits out a delay queued for its name,
    // so that a test can act while the call is under way.
    bool TakeFailure(const char *pszName, int32_t &nCode);

    // Delays are queued as failures are; a delay ends after nMs or at EndDelays, which
    // also drops the queued ones.
    void DelayNext(const char *pszName, int32_t nMs);
    void EndDelays();
    // Waits up to nMs until some call waits in its delay; whether one does.
    bool WaitDelayed(int32_t nMs);

    void Clear();  // entries, queued failures and delays; a call in its delay goes on at once

private:
    mutable std::mutex m_mutex;
    std::deque<Entry> m_entries;
    std::map<std::string, std::deque<int32_t>> m_failures;
    uint64_t m_nLastStamp = 0;
    std::map<std::string, std::deque<int32_t>> m_delays;
    std::condition_variable m_delayChange;
    int32_t m_nDelayed = 0;        // calls waiting in their delay now
    uint64_t m_nDelayEnds = 0;     // EndDelays so far: a wait ends when it moves
};

// One thread that runs a library's callbacks in the order they were posted. Each task
// carries a key (a port or a session number; 0 for the library-wide callbacks).
//
// The rule that keeps callbacks that call back into the library free of deadlock: no lock
// of the library or of this class is held while a task runs, and a release made on this
// thread (that is, from inside a callback) does not wait, since nothing else can be
// running then.
class CCallbackThread {
public:
    static constexpr int64_t kAnyKey = INT64_MIN;

    CCallbackThread() = default;
    CCallbackThread(const CCallbackThread &) = delete;
    CCallbackThread &operator=(const CCallbackThread &) = delete;
    ~CCallbackThread();  // drops what is queued and joins

    void Post(int64_t nKey, std::function<void()> task);
    // Drops the key's queued tasks when bDrop, then waits until the task of the key running
    // now, if any, has ended (kAnyKey: whatever task runs now). Tasks read the registrations
    // when they start, so none after this returns sees what the caller replaced. Returns at
    // once on the callback thread.
    void Quiesce(int64_t nKey, bool bDrop);
    // Waits until the queue is empty and nothing runs; false on the callback thread.
    bool Flush();
    bool OnThread() const;

private:
    void Run();

    mutable std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_idle;
    std::deque<std::pair<int64_t, std::function<void()>>> m_queue;
    bool m_bBusy = false;
    int64_t m_nBusyKey = 0;
    uint64_t m_nStarted = 0;   // tasks begun; the running one is number m_nStarted
    uint64_t m_nFinished = 0;
    bool m_bStop = false;
    std::thread m_thread;  // started by the first Post
    std::thread::id m_threadId;
};

// Argument texts of the call log: numbers in decimal, pointers as "0x..." or "null",
// texts as they stand ("null" for a null text).
std::string Text(int32_t n);
std::string Text(uint32_t n);
std::string Text(int64_t n);
std::string Text(double d);
std::string Text(const char *psz);
std::string Text(const void *p);
template <class R, class... P>
std::string Text(R (*pf)(P...))
{
    return Text(reinterpret_cast<const void *>(pf));
}
template <class... A>
std::vector<std::string> Texts(const A &...args)
{
    return {Text(args)...};
}

} // namespace media_stub

// The call-log half of a control interface, the same in each stand-in: PREFIX names the
// control functions, LOG the library's CCallLog, API its export macro.
#define MEDIA_STUB_CALL_LOG_EXPORTS(PREFIX, LOG, API)                                              \
    extern "C" API int32_t PREFIX##CallCount(void) { return (LOG).Count(); }                       \
    extern "C" API const char *PREFIX##CallName(int32_t nIndex)                                    \
    {                                                                                              \
        const media_stub::CCallLog::Entry *p = (LOG).At(nIndex);                                   \
        return p ? p->name.c_str() : nullptr;                                                      \
    }                                                                                              \
    extern "C" API int32_t PREFIX##CallArgCount(int32_t nIndex)                                    \
    {                                                                                              \
        const media_stub::CCallLog::Entry *p = (LOG).At(nIndex);                                   \
        return p ? static_cast<int32_t>(p->args.size()) : -1;                                      \
    }                                                                                              \
    extern "C" API const char *PREFIX##CallArg(int32_t nIndex, int32_t nArg)                       \
    {                                                                                              \
        const media_stub::CCallLog::Entry *p = (LOG).At(nIndex);                                   \
        if (!p || nArg < 0 || static_cast<size_t>(nArg) >= p->args.size())                         \
            return nullptr;                                                                        \
        return p->args[static_cast<size_t>(nArg)].c_str();                                         \
    }                                                                                              \
    extern "C" API int32_t PREFIX##CallResult(int32_t nIndex)                                      \
    {                                                                                              \
        const media_stub::CCallLog::Entry *p = (LOG).At(nIndex);                                   \
        return p ? p->result : 0;                                                                  \
    }                                                                                              \
    extern "C" API uint64_t PREFIX##CallStamp(int32_t nIndex)                                      \
    {                                                                                              \
        const media_stub::CCallLog::Entry *p = (LOG).At(nIndex);                                   \
        return p ? p->stamp : 0;                                                                   \
    }                                                                                              \
    extern "C" API int32_t PREFIX##FindCall(const char *pszFunction, int32_t nFrom)                \
    {                                                                                              \
        return (LOG).Find(pszFunction, nFrom);                                                     \
    }                                                                                              \
    extern "C" API int32_t PREFIX##CountCalls(const char *pszFunction) { return (LOG).CountOf(pszFunction); } \
    extern "C" API void PREFIX##FailNext(const char *pszFunction, int32_t nCode)                   \
    {                                                                                              \
        (LOG).FailNext(pszFunction, nCode);                                                        \
    }                                                                                              \
    extern "C" API void PREFIX##DelayNext(const char *pszFunction, int32_t nMs)                    \
    {                                                                                              \
        (LOG).DelayNext(pszFunction, nMs);                                                         \
    }                                                                                              \
    extern "C" API void PREFIX##EndDelays(void) { (LOG).EndDelays(); }                             \
    extern "C" API int32_t PREFIX##WaitDelayed(int32_t nMs) { return (LOG).WaitDelayed(nMs) ? 1 : 0; }

#endif
