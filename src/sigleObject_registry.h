// CRegistry: the form the global object's registries share: objects keyed by their own
// address (the host's handle), under a lock of their own, visited in ascending address order.
#ifndef QUELMAR_SRC_SIGLEOBJECT_REGISTRY_H
#define QUELMAR_SRC_SIGLEOBJECT_REGISTRY_H

#include <cstddef>
#include <map>
#include <vector>

#include "base/lock.h"

namespace ns_Marobi {

// The registry holds one reference on each object it keeps: add takes over the caller's,
// a find adds one for its caller, a take passes the registry's to it. A handle is only ever
// a key here, never read through, so one that is not registered is simply not found.
template <class Object>
class CRegistry {
public:
    CRegistry() = default;
    CRegistry(const CRegistry &) = delete;
    CRegistry &operator=(const CRegistry &) = delete;

    void add(Object *pObject)
    {
        CWriteGuard guard(m_rwLock);
        m_map[pObject] = pObject;
    }

    Object *find(const void *lpHandle)
    {
        CReadGuard guard(m_rwLock);
        auto it = m_map.find(lpHandle);
        return it == m_map.end() ? nullptr : addRef(it->second);
    }

    Object *take(const void *lpHandle)
    {
        CWriteGuard guard(m_rwLock);
        auto it = m_map.find(lpHandle);
        return it == m_map.end() ? nullptr : takeAt(it);
    }

    // The first object in address order that fnMatch accepts, with a reference added.
    template <class Match>
    Object *findFirst(Match &&fnMatch)
    {
        CReadGuard guard(m_rwLock);
        auto it = firstMatch(fnMatch);
        return it == m_map.end() ? nullptr : addRef(it->second);
    }

    // The same, out of the registry with its reference.
    template <class Match>
    Object *takeFirst(Match &&fnMatch)
    {
        CWriteGuard guard(m_rwLock);
        auto it = firstMatch(fnMatch);
        return it == m_map.end() ? nullptr : takeAt(it);
    }

    // fnRead sees the first object fnMatch accepts while the lock is held shared, so what it
    // reads needs no reference; false when none matches.
    template <class Match, class Read>
    bool readFirst(Match &&fnMatch, Read &&fnRead)
    {
        CReadGuard guard(m_rwLock);
        auto it = firstMatch(fnMatch);
        if (it == m_map.end())
            return false;
        fnRead(*it->second);
        return true;
    }

    // Every object that fnMatch accepts, in address order, each with a reference added.
    template <class Match>
    std::vector<Object *> findAll(Match &&fnMatch)
    {
        std::vector<Object *> vecFound;
        CReadGuard guard(m_rwLock);
        for (auto &entry : m_map)
            if (fnMatch(*entry.second))
                vecFound.push_back(addRef(entry.second));
        return vecFound;
    }

    // Every object out of the registry, in address order, each with its reference.
    std::vector<Object *> takeAll()
    {
        std::vector<Object *> vecTaken;
        CWriteGuard guard(m_rwLock);
        for (auto &entry : m_map)
            vecTaken.push_back(entry.second);
        m_map.clear();
        return vecTaken;
    }

    // fnVisit sees each object in address order with the lock held exclusively, so it may
    // change what the registry's lock guards in them; it must not call back into the registry.
    template <class Visit>
    void visit(Visit &&fnVisit)
    {
        CWriteGuard guard(m_rwLock);
        for (auto &entry : m_map)
            fnVisit(*entry.second);
    }

    // Out of the registry without its reference passing anywhere; false when not there.
    bool erase(const void *lpHandle)
    {
        CWriteGuard guard(m_rwLock);
        return m_map.erase(lpHandle) != 0;
    }

    size_t size()
    {
        CReadGuard guard(m_rwLock);
        return m_map.size();
    }
    bool empty() { return size() == 0; }

private:
    static Object *addRef(Object *pObject)
    {
        pObject->AddRef();
        return pObject;
    }

    Object *takeAt(typename std::map<const void *, Object *>::iterator it)
    {
        Object *pObject = it->second;
        m_map.erase(it);
        return pObject;
    }

    template <class Match>
    typename std::map<const void *, Object *>::iterator firstMatch(Match &fnMatch)
    {
        for (auto it = m_map.begin(); it != m_map.end(); ++it)
            if (fnMatch(*it->second))
                return it;
        return m_map.end();
    }

    CRWLock m_rwLock;
    std::map<const void *, Object *> m_map;
};

} // namespace ns_Marobi

#endif
