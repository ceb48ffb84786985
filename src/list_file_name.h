// Which list file a path names, apart from any device: the exports test a path before they
// look the device up, and the parking area's file requests test it again before a transfer.
#ifndef QUELMAR_SRC_LIST_FILE_NAME_H
#define QUELMAR_SRC_LIST_FILE_NAME_H

#include <cstdint>

#include "src/log_slot_check.h"

namespace ns_Marobi {

// A list file by its exact base name, with the paths of its download and its upload.
struct ListFilePaths {
    const char *pszBaseName;
    const char *pszDownload;
    const char *pszUpload;
};

// The base name follows the last backslash, or else the last slash (null: neither).
const char *ListFileBaseName(const char *pcFile);
// The list file of that exact base name, or null.
const ListFilePaths *FindListFile(const char *pszBaseName);
// Both tests with their log lines; the exports and the file requests name an unknown base
// name each in their own words. 102, or 0 with *ppPaths set.
int32_t CheckListFile(const char *pcFile, LogFormat<'s'> pszUnknownName, const ListFilePaths **ppPaths = nullptr);

} // namespace ns_Marobi

#endif
