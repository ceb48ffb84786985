// soapcpp2 input (not compiled): the test host's own SOAP service, with a header record and
// a namespace table of its own, as a car-park application's ONVIF or payment side has.
//gsoap hs service name: HostEcho
//gsoap hs service namespace: urn:quelmar-test:host-echo
//gsoap hs service style: document
//gsoap hs service encoding: literal

// Unlike the library's: one ticket element, so that a serializer of the one given the
// record of the other reads the wrong layout.
struct SOAP_ENV__Header
{
    char *hs__Ticket;
};

int hs__Echo(char *hs__Text, char **hs__Reply);
