// The client interface of the bidirectional-communication server: ten procedures over a
// Unix-domain stream socket named after the shared instance record.
//
// A context handle is an opaque 64-bit value, valid only on the client connection that
// opened it. Wide strings travel as UTF-8 `string`; a string that may be null travels in a
// `Text` whose value is unset. Wide text out travels as `binary` holding UTF-16LE code
// units with its count in wide characters.

namespace cpp bidi.rpc

const string INTERFACE_UUID = "a4f1db00-ca47-1067-b31f-00dd010662da"
const i16 INTERFACE_VERSION_MAJOR = 1
const i16 INTERFACE_VERSION_MINOR = 0

// Operation bits of BiDiRequest and BiDiGetSettings.
const i32 BiDiOpConnect = 1
const i32 BiDiOpConfiguration = 2
const i32 BiDiOpEmailNotify = 4
const i32 BiDiOpMultipleDefaults = 8
const i32 BiDiOpVpList1 = 16
const i32 BiDiOpVpList2 = 32

// A wide string that may be null.
struct Text {
  1: optional string value
}

// A result of 1 or 0 with wide text: `count` UTF-16 units in `text` (UTF-16LE), present
// only when the result is 1.
struct WideText {
  1: i32 result
  2: i32 count
  3: optional binary text
}

// A null, unknown, closed or foreign context handle.
exception InvalidHandle {
  1: string message
}

service BiDi {
  i64 BiDiOpenConnection(1: Text settingsPath, 2: Text controllerAddress, 3: Text attributeName)
  // Returns the handle as the client should keep it: always 0.
  i64 BiDiCloseConnection(1: i64 handle) throws (1: InvalidHandle invalid)
  void BiDiRequest(1: i64 handle, 2: i32 mask) throws (1: InvalidHandle invalid)
  WideText BiDiGetSettings(1: i64 handle, 2: i32 mask) throws (1: InvalidHandle invalid)
  i32 BiDiWaitConnected(1: i64 handle) throws (1: InvalidHandle invalid)
  i32 BiDiIsConnectedTo(1: i64 handle, 2: Text controllerAddress) throws (1: InvalidHandle invalid)
  i32 BiDiStartDiscovery(1: i64 handle, 2: Text first, 3: Text second, 4: i32 number)
      throws (1: InvalidHandle invalid)
  WideText BiDiDiscover(1: i64 handle, 2: Text first, 3: Text second, 4: i32 number)
      throws (1: InvalidHandle invalid)
  i32 BiDiStartGetPPD(1: i64 handle, 2: Text destination) throws (1: InvalidHandle invalid)
  i32 BiDiGetPPD(1: i64 handle, 2: Text destination) throws (1: InvalidHandle invalid)
}
