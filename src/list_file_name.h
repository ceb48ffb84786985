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

// The path's base name (after the last backslash, else the last slash) must be one of the
// list files', exactly; the exports and the file requests name an unknown base name each
// in their own words. QUELMAR_ERR_INVALID_PARAM with its log line, or 0 with *ppPaths set.
int32_t CheckListFile(const char *pcFile, LogFormat<'s'> pszUnknownName, const ListFilePaths **ppPaths = nullptr);

} // namespace ns_Marobi

#endif
