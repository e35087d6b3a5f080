// The handlers of the operation bits. Each runs on the connection's operation worker,
// calls the hosted library without holding the connection lock, and returns 1 when its
// bits are done or 0 when they stay undone.
#pragma once

class CBiDiServer;
class CBiDiConnection;

// Bit 1: makes sure the connection is connected and marks the bit done.
int ConnectHandler(CBiDiServer& server, CBiDiConnection& connection);
// Bit 2: the features list, then the installables list (which win over features).
int ConfigurationHandler(CBiDiServer& server, CBiDiConnection& connection);
// Bit 4: e-mail notification readiness as the item "BIDI_EmailReady" = "Yes" or "No".
int EmailNotifyHandler(CBiDiServer& server, CBiDiConnection& connection);
// Bit 8: multiple defaults, seeded with the driver's LDAP defaults.
int MultipleDefaultsHandler(CBiDiServer& server, CBiDiConnection& connection);
// Bits 16 and 32: both attribute lists of the connection's attribute name.
int AttributesHandler(CBiDiServer& server, CBiDiConnection& connection);
