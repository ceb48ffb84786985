// soapcpp2 input (not compiled): the discovery messages, WS-Discovery 2005/04 probes and
// matches plus the maker's own address-change messages, all under the tns prefix.

// The prefixes come out of soapcpp2 in the order they are first met; DiscoveryO.cpp keeps
// the table the runtime uses in that same order.
//gsoap xop schema namespace: http://www.w3.org/2004/08/xop/include

struct tns__AppSequenceType
{
    @unsigned int InstanceId 1;
    @char *SequenceId 0;
    @unsigned int MessageNumber 1;
};

// Only ever read, and its content is not used: kept as raw XML.
struct wsse__SecurityType
{
    _XML __any;
};

// What the library reads and writes ahead of the WS-Addressing elements.
mutable struct SOAP_ENV__Header
{
    struct tns__AppSequenceType *wsd_AppSequence 0;
    struct wsse__SecurityType *wsse__Security 0;
};

#import "wsa.h"

//gsoap tns schema namespace: http://schemas.xmlsoap.org/ws/2005/04/discovery
//gsoap tns schema elementForm: qualified
//gsoap tns schema attributeForm: unqualified
//gsoap tns service name: Discovery
//gsoap tns service style: document
//gsoap tns service encoding: literal
//gsoap dn schema namespace: http://www.onvif.org/ver10/network/wsdl

// WS-Addressing 1.0 is declared here rather than imported: Debian's wsa5.h declares the
// same SOAP_ENV__Fault operation as wsa.h, which soapcpp2 refuses.
//gsoap wsa5 schema namespace: http://www.w3.org/2005/08/addressing
//gsoap wsa5 schema elementForm: qualified
//gsoap wsa5 schema attributeForm: unqualified

struct wsa5__EndpointReferenceType
{
    char *wsa5__Address 1;
};

struct wsa5__RelatesToType
{
    char *__item;
    @char *RelationshipType 0;
};

mutable struct SOAP_ENV__Header
{
                   char *wsa5__MessageID 0;
                   struct wsa5__RelatesToType *wsa5__RelatesTo 0;
                   struct wsa5__EndpointReferenceType *wsa5__From 0;
    mustUnderstand struct wsa5__EndpointReferenceType *wsa5__ReplyTo 0;
    mustUnderstand struct wsa5__EndpointReferenceType *wsa5__FaultTo 0;
    mustUnderstand char *wsa5__To 0;
    mustUnderstand char *wsa5__Action 0;
};

// ---- WS-Discovery 2005/04 ------------------------------------------------------------

struct tns__ScopesType
{
    char *__item;
    @char *MatchBy 0;
};

struct tns__HelloType
{
    struct wsa__EndpointReferenceType wsa__EndpointReference 1;
    char *tns__Types 0;
    struct tns__ScopesType *tns__Scopes 0;
    char *tns__XAddrs 0;
    unsigned int tns__MetadataVersion 1;
};

struct tns__ByeType
{
    struct wsa__EndpointReferenceType wsa__EndpointReference 1;
    char *tns__Types 0;
    struct tns__ScopesType *tns__Scopes 0;
    char *tns__XAddrs 0;
    unsigned int *tns__MetadataVersion 0;
};

struct tns__ProbeType
{
    char *tns__Types 0;
    struct tns__ScopesType *tns__Scopes 0;
};

struct tns__ProbeMatchType
{
    struct wsa__EndpointReferenceType wsa__EndpointReference 1;
    char *tns__Types 0;
    struct tns__ScopesType *tns__Scopes 0;
    char *tns__XAddrs 0;
    unsigned int tns__MetadataVersion 1;
};

struct tns__ProbeMatchesType
{
    $int __sizeProbeMatch 0;
    struct tns__ProbeMatchType *ProbeMatch 0;
};

struct tns__ResolveType
{
    struct wsa__EndpointReferenceType wsa__EndpointReference 1;
};

struct tns__ResolveMatchType
{
    struct wsa__EndpointReferenceType wsa__EndpointReference 1;
    char *tns__Types 0;
    struct tns__ScopesType *tns__Scopes 0;
    char *tns__XAddrs 1;
    unsigned int tns__MetadataVersion 1;
};

struct tns__ResolveMatchesType
{
    struct tns__ResolveMatchType *ResolveMatch 0;
};

// ---- the maker's messages -------------------------------------------------------------
// Every child is optional on input; one the sender holds no value for is left out.

struct tns__OpUserInfoType
{
    char *tns__UserName 0;
    char *tns__AuthCode 0;
    char *tns__UserId 0;
    unsigned int tns__MsgSeq 0;
};

struct tns__DeviceInfoType
{
    char *tns__DeviceSerialNo 0;
    char *tns__DeviceId 0;
};

struct tns__DeviceAddrInfoType
{
    char *tns__DeviceIpaddr 0;
    char *tns__DeviceIpMask 0;
    char *tns__DefaultGW 0;
};

struct tns__SetDeviceAddrReqType
{
    struct tns__OpUserInfoType *tns__OpUserInfo 0;
    struct tns__DeviceInfoType *tns__DeviceInfo 0;
    struct tns__DeviceAddrInfoType *tns__DeviceAddrInfo 0;
};

// The result is kept as a pointer so that an answer without one cannot pass for success.
struct tns__SetDeviceAddrRspType
{
    struct tns__OpUserInfoType *tns__OpUserInfo 0;
    struct tns__DeviceInfoType *tns__DeviceInfo 0;
    int *tns__result 0;
};

struct tns__SetDefaultCfgReqType
{
    struct tns__OpUserInfoType *tns__OpUserInfo 0;
    struct tns__DeviceInfoType *tns__DeviceInfo 0;
};

struct tns__SetDefaultCfgRspType
{
    struct tns__OpUserInfoType *tns__OpUserInfo 0;
    struct tns__DeviceInfoType *tns__DeviceInfo 0;
    int *tns__result 0;
};

struct tns__SetDefaultPasswdReqType
{
    struct tns__OpUserInfoType *tns__OpUserInfo 0;
    struct tns__DeviceInfoType *tns__DeviceInfo 0;
    char *tns__PasswordAuthCode 0;
};

struct tns__SetDefaultPasswdRspType
{
    struct tns__OpUserInfoType *tns__OpUserInfo 0;
    struct tns__DeviceInfoType *tns__DeviceInfo 0;
    int *tns__result 0;
};

// ---- one-way operations: the dispatch of a received body element ----------------------

//gsoap tns service method-action: Hello http://schemas.xmlsoap.org/ws/2005/04/discovery/Hello
int __tns__Hello(struct tns__HelloType *tns__Hello, void);
//gsoap tns service method-action: Bye http://schemas.xmlsoap.org/ws/2005/04/discovery/Bye
int __tns__Bye(struct tns__ByeType *tns__Bye, void);
//gsoap tns service method-action: Probe http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe
int __tns__Probe(struct tns__ProbeType *tns__Probe, void);
//gsoap tns service method-action: ProbeMatches http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches
int __tns__ProbeMatches(struct tns__ProbeMatchesType *tns__ProbeMatches, void);
//gsoap tns service method-action: VelmoraProbe http://schemas.xmlsoap.org/ws/2005/04/discovery/VelmoraProbe
int __tns__VelmoraProbe(struct tns__ProbeType *tns__VelmoraProbe, void);
//gsoap tns service method-action: VelmoraProbeMatches http://schemas.xmlsoap.org/ws/2005/04/discovery/VelmoraProbeMatches
int __tns__VelmoraProbeMatches(struct tns__ProbeMatchesType *tns__VelmoraProbeMatches, void);
//gsoap tns service method-action: Resolve http://schemas.xmlsoap.org/ws/2005/04/discovery/Resolve
int __tns__Resolve(struct tns__ResolveType *tns__Resolve, void);
//gsoap tns service method-action: ResolveMatches http://schemas.xmlsoap.org/ws/2005/04/discovery/ResolveMatches
int __tns__ResolveMatches(struct tns__ResolveMatchesType *tns__ResolveMatches, void);
//gsoap tns service method-action: SetDeviceAddrReq http://schemas.xmlsoap.org/ws/2005/04/discovery/SetDeviceAddrReq
int __tns__SetDeviceAddrReq(struct tns__SetDeviceAddrReqType *tns__SetDeviceAddrReq, void);
//gsoap tns service method-action: SetDeviceAddrRsp http://schemas.xmlsoap.org/ws/2005/04/discovery/SetDeviceAddrRsp
int __tns__SetDeviceAddrRsp(struct tns__SetDeviceAddrRspType *tns__SetDeviceAddrRsp, void);
//gsoap tns service method-action: SetDefaultCfgReq http://schemas.xmlsoap.org/ws/2005/04/discovery/SetDefaultCfgReq
int __tns__SetDefaultCfgReq(struct tns__SetDefaultCfgReqType *tns__SetDefaultCfgReq, void);
//gsoap tns service method-action: SetDefaultCfgRsp http://schemas.xmlsoap.org/ws/2005/04/discovery/SetDefaultCfgRsp
int __tns__SetDefaultCfgRsp(struct tns__SetDefaultCfgRspType *tns__SetDefaultCfgRsp, void);
//gsoap tns service method-action: SetDefaultPasswdReq http://schemas.xmlsoap.org/ws/2005/04/discovery/SetDefaultPasswdReq
int __tns__SetDefaultPasswdReq(struct tns__SetDefaultPasswdReqType *tns__SetDefaultPasswdReq, void);
//gsoap tns service method-action: SetDefaultPasswdRsp http://schemas.xmlsoap.org/ws/2005/04/discovery/SetDefaultPasswdRsp
int __tns__SetDefaultPasswdRsp(struct tns__SetDefaultPasswdRspType *tns__SetDefaultPasswdRsp, void);
