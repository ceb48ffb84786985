// The JSON body of a notification for the notification parsers: read in place into a
// cJSON tree where that reads as cJSON would, else by cJSON; and the pool of picture buffers.
#ifndef QUELMAR_SRC_ALARMPARSE_KEPO_JSON_H
#define QUELMAR_SRC_ALARMPARSE_KEPO_JSON_H

#include <cstddef>
#include <cstdint>

#include "src/lent_request.h"

struct cJSON;

namespace ns_Marobi {

struct CInsituScratch;

// The parsed body of a request text for the length of one parse: from its first '{' to
// its end, when a '}' is there too (else get() is null). The fast parser reads in place:
// in the lent buffer when pLent is pszBuf as the listener lent it and its text has no
// backslash (its quotes are put back when the parse is refused and when the document
// ends), else in a copy; whatever it refuses goes to cJSON_Parse, so every text is read as
// cJSON reads it. The tree is valid until close() or the end of the document.
class CNotificationJson {
public:
    CNotificationJson(const char *pszBuf, const LentRequest *pLent);
    ~CNotificationJson() { close(); }
    CNotificationJson(const CNotificationJson &) = delete;
    CNotificationJson &operator=(const CNotificationJson &) = delete;
    // Ends the document early; a lent text is whole again (for a log line that shows it).
    void close();
    const cJSON *get() const { return m_pRoot; }
    // The length of a string member's text.
    size_t Length(const cJSON *pString) const;

private:
    cJSON *m_pRoot = nullptr;
    CInsituScratch *m_pScratch = nullptr;
};

// The decoded bytes of one picture's whole Base64 text, with a zero byte after them, in a
// buffer of the pool; null (and 0) when the text is not wholly Base64 or the memory cannot
// be had. A picture cut short or decoded from a damaged text would look like a picture and
// is none.
uint8_t *DecodePicture(const char *pszText, size_t nLen, uint32_t &dwSize);
// Gives a picture's buffer back: to the pool when it came from there, else to free().
void ReleasePicture(uint8_t *pucData);

} // namespace ns_Marobi

#endif
