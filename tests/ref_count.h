// Test helper: an object's reference count once the library's passing holders are done, so a
// test can tell a reference that was never given back from one that is held for a moment.
#ifndef QUELMAR_TESTS_REF_COUNT_H
#define QUELMAR_TESTS_REF_COUNT_H

#include <chrono>
#include <cstdint>
#include <thread>

// The count once it has reached nExpected or three seconds have passed (a keep-alive cycle
// or the park API thread may hold a device for a moment); a lost reference stays.
template <class Object>
int32_t SettledRefCount(Object *pObject, int32_t nExpected)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int32_t nCount = pObject->RefCount();
    while (nCount != nExpected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        nCount = pObject->RefCount();
    }
    return nCount;
}

#endif
