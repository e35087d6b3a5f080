/*
 * Each handler first makes sure of a connection through ConnectHandler, asks the hosted library
 * for one kind of data on the connection's block, converts the returned lists through a
 * SettingsExchange and merges the result into the connection under its operation bit. On the
 * success path, lists the library filled are handed back to its matching Free entry point once
 * they are converted. A failing library status returns 0 before anything is merged, so those bits
 * stay undone.
 */
#include "bidiserver/data_handlers.h"

#include <array>

#include "bidiserver/bidi_connection.h"
#include "bidiserver/bidi_server.h"
#include "bidiserver/settings_exchange.h"
#include "model/kv_cache.h"

namespace {

// The block size for every ZQObList built here.
constexpr int32_t kBlockSize = 10;

// The driver's LDAP defaults that seed the multiple-defaults operation:
// "*LDAP_server", "*LDAP_port", "*LDAP_enable".
constexpr std::array<int32_t, 3> kMultipleDefaultSeeds = {5081, 5082, 5083};

template <size_t N>
void CopyBounded(char16_t (&field)[N], std::u16string_view text) {
  // Truncates to N-1 units so the terminator always fits; for example, N of 4 and "Yes" copies 3
  // units and then a 0.
  const size_t units = std::min(text.size(), N - 1);
  std::copy_n(text.data(), units, field);
  field[units] = 0;
}

}  // namespace

int ConnectHandler(CBiDiServer& server, CBiDiConnection& connection) {
  // Connect is tried only when the connection is not connected; a 0 from it, as for a connection
  // that failed before, leaves the bit undone.
  if (connection.state() != CBiDiConnection::kConnected && !server.Connect(connection)) return 0;
  connection.Merge(KVCache(), BiDiOpConnect);
  return 1;
}

int ConfigurationHandler(CBiDiServer& server, CBiDiConnection& connection) {
  ZQObList features(kBlockSize);
  ZQObList installables(kBlockSize);
  if (!ConnectHandler(server, connection)) return 0;
  // Dereferenced without a check: the connection just came through ConnectHandler, and the server
  // connects only through its entry points.
  const ZQEntryPoints& library = *server.EntryPoints();
  uint64_t* context = server.LibraryContext();
  SettingsExchange settings(connection);
  if (!Succeeded(library.GetFeaturesList(context, connection.block(), &features, 0))) return 0;
  settings.Convert(&features);
  library.FreeFeaturesList(context, connection.block(), &features);
  if (!Succeeded(library.GetInstallablesList(context, connection.block(), &installables, 0))) {
    return 0;
  }
  settings.Convert(&installables);  // installables replace features of the same keyword
  library.FreeInstallablesList(context, connection.block(), &installables);
  // A single merge covers both lists under the configuration bit.
  settings.MergeInto(BiDiOpConfiguration);
  return 1;
}

int EmailNotifyHandler(CBiDiServer& server, CBiDiConnection& connection) {
  if (!ConnectHandler(server, connection)) return 0;
  ZQEmailNotification record;
  if (!Succeeded(server.EntryPoints()->GetEMailNotifyInfo(server.LibraryContext(),
                                                          connection.block(), &record, 0))) {
    return 0;
  }
  ZQKeyVal item;
  CopyBounded(item.key, u"BIDI_EmailReady");
  CopyBounded(item.value, record.ready != 0 ? u"Yes" : u"No");
  ZQObList list(kBlockSize);
  SettingsExchange settings(connection);
  // If AddTail fails, the empty exchange is still merged, so the bit is marked done with no item.
  if (list.AddTail(&item)) settings.Convert(&list);
  settings.MergeInto(BiDiOpEmailNotify);
  return 1;
}

int MultipleDefaultsHandler(CBiDiServer& server, CBiDiConnection& connection) {
  if (!ConnectHandler(server, connection)) return 0;
  const ZQEntryPoints& library = *server.EntryPoints();
  ZQObList list(kBlockSize);
  if (!Succeeded(
          library.GetMultipleDefaults(server.LibraryContext(), connection.block(), &list, 0))) {
    return 0;
  }
  SettingsExchange settings(connection);
  // The seeds go in with the library's list, so the result starts from those three defaults.
  settings.Convert(&list, kMultipleDefaultSeeds);
  library.FreeMultipleDefaults(server.LibraryContext(), connection.block(), &list);
  settings.MergeInto(BiDiOpMultipleDefaults);
  return 1;
}

int AttributesHandler(CBiDiServer& server, CBiDiConnection& connection) {
  if (!ConnectHandler(server, connection)) return 0;
  const ZQEntryPoints& library = *server.EntryPoints();
  ZQObList first(kBlockSize);
  ZQObList second(kBlockSize);
  if (!Succeeded(library.GetVPAttributes(server.LibraryContext(), connection.block(),
                                         connection.attributeName(), &first, &second))) {
    return 0;
  }
  SettingsExchange firstSettings(connection);
  SettingsExchange secondSettings(connection);
  firstSettings.Convert(&first);
  secondSettings.Convert(&second);
  // Each list has its own exchange and its own bit; the library's lists are freed only after both
  // merges.
  firstSettings.MergeInto(BiDiOpVpList1);
  secondSettings.MergeInto(BiDiOpVpList2);
  library.FreeVPAttributes(server.LibraryContext(), connection.block(), &first, &second);
  return 1;
}
