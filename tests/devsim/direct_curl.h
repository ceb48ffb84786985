// GoDirect: the test clients' libcurl handles talk to 127.0.0.1 straight, whatever proxy
// the caller's environment names (libcurl reads http_proxy and the like by itself).
#ifndef QUELMAR_TESTS_DEVSIM_DIRECT_CURL_H
#define QUELMAR_TESTS_DEVSIM_DIRECT_CURL_H

#include <curl/curl.h>

namespace devsim {

inline void GoDirect(CURL *pCurl)
{
    curl_easy_setopt(pCurl, CURLOPT_PROXY, "");
    curl_easy_setopt(pCurl, CURLOPT_NOPROXY, "*");
}

} // namespace devsim

#endif
