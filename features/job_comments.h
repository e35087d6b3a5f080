// The job comment line of a note feature: a DSC comment for the printer that carries the
// note's value, instead of or beside its feature code.
//
// Keys with a secure-print parameter get a fixed line (first match, in this order):
//   "SecPrint"     "%% @@DEV=SECUREPRINT"       only when the value is non-empty
//   "Member"       "%%DeptPassword: " value
//   "Resume"       "%%PersPassword: " value
//   "TimeToPrint"  "%%QRVPrintTime: " value
// Other keys fill the PPD's comment template, when there is one. The value goes in as it
// is (no PostScript escaping); the owner's name ("*ZQFor") is always written in UTF-8.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/soup_slot_id.h"

struct FeatureContext;

// The line of the note whose key is `keyId`, valued `value`, with the comment template
// `commentTemplateId` (-1: none). The narrow form converts the key with the context's code
// page and the value and template with `valueCodePage` (the note's output code page). A
// null buffer asks for the size; returns the size written, terminator included, or 0 when
// there is no line, the buffer is too small, or the value holds a line break (the rest of
// the value would become PostScript).
uint32_t NoteJobComment(FeatureContext* context, SoupSlotID keyId, std::u16string_view value,
                        SoupSlotID commentTemplateId, uint32_t valueCodePage, char* buffer,
                        uint32_t size);
uint32_t NoteJobComment(FeatureContext* context, SoupSlotID keyId, std::u16string_view value,
                        SoupSlotID commentTemplateId, uint32_t valueCodePage, char16_t* buffer,
                        uint32_t size);
