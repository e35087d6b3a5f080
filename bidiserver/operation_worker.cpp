/*
 * Runs the handlers for the operation bits a caller asks for and has not yet done, in the fixed
 * order of a table that maps each bit to its handler.
 */
#include "bidiserver/operation_worker.h"

#include <array>

#include "bidiserver/bidi_operation.h"
#include "bidiserver/data_handlers.h"

namespace {

struct OperationHandler {
  uint32_t bit;
  int (*run)(CBiDiServer&, CBiDiConnection&);
};

// Both attribute bits map to the same AttributesHandler, so a mask holding both runs it once for
// each bit.
constexpr std::array<OperationHandler, 6> kHandlers = {{
    {BiDiOpConnect, ConnectHandler},
    {BiDiOpConfiguration, ConfigurationHandler},
    {BiDiOpEmailNotify, EmailNotifyHandler},
    {BiDiOpMultipleDefaults, MultipleDefaultsHandler},
    {BiDiOpVpList1, AttributesHandler},
    {BiDiOpVpList2, AttributesHandler},
}};

}  // namespace

void RunOperations(CBiDiServer& server, CBiDiConnection& connection, uint32_t mask, uint32_t done) {
  for (const OperationHandler& handler : kHandlers) {
    // The handler's int result is ignored here, so a failure does not stop the later handlers in
    // the table.
    if ((mask & handler.bit) != 0 && (done & handler.bit) == 0) handler.run(server, connection);
  }
}
