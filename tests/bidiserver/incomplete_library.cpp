// A hosted library that lacks ZQServerGetPPD: the server must refuse to start on it.
#include "bidiserver/zqapi.h"

extern "C" {
// Every function declared here returns 0. The server's load check must still reject the library
// because ZQServerGetPPD is not among them.
int64_t ZQServerInitialize(uint64_t*) { return 0; }
int64_t ZQServerTerminate(uint64_t*) { return 0; }
int64_t ZQServerConnect(uint64_t*, const char16_t*, ZQConnectionBlock*) { return 0; }
int64_t ZQServerDisconnect(uint64_t*, ZQConnectionBlock*) { return 0; }
int64_t ZQServerGetInstallablesList(uint64_t*, ZQConnectionBlock*, ZQObList*, uint64_t) {
  return 0;
}
int64_t ZQServerFreeInstallablesList(uint64_t*, ZQConnectionBlock*, ZQObList*) { return 0; }
int64_t ZQServerGetFeaturesList(uint64_t*, ZQConnectionBlock*, ZQObList*, uint64_t) { return 0; }
int64_t ZQServerFreeFeaturesList(uint64_t*, ZQConnectionBlock*, ZQObList*) { return 0; }
int64_t ZQServerGetEMailNotifyInfo(uint64_t*, ZQConnectionBlock*, ZQEmailNotification*, uint64_t) {
  return 0;
}
int64_t ZQServerGetMultipleDefaults(uint64_t*, ZQConnectionBlock*, ZQObList*, uint64_t) {
  return 0;
}
int64_t ZQServerFreeMultipleDefaults(uint64_t*, ZQConnectionBlock*, ZQObList*) { return 0; }
int64_t ZQServerGetVPAttributes(uint64_t*, ZQConnectionBlock*, const char16_t*, ZQObList*,
                                ZQObList*) {
  return 0;
}
int64_t ZQServerFreeVPAttributes(uint64_t*, ZQConnectionBlock*, ZQObList*, ZQObList*) { return 0; }
// Unlike the rest, this one returns -1.
int64_t ZQServerDiscover(uint64_t*, uint32_t*, char**, const char16_t*, const char16_t*, int32_t) {
  return -1;
}
int64_t ZQServerFreeDiscover(uint64_t*, char**) { return 0; }
}
