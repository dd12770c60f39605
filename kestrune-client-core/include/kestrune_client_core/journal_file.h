#pragma once
// The journal file's text: one compact JSON object of the Envelope, {"version":1,"snapshot":
// {"identity":{...},"records":[...]}}, with no whitespace and no line break at the end.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "kestrune_client_core/delivery_journal.h"
#include "tide_link/json/read_error.h"

namespace kestrune_client_core {

// The envelope's compact text. Records are written in the order given.
std::string serialize_envelope(const Envelope& envelope);

// The text of an envelope of `identity` whose records are the runs given, one after the other:
// lets a checkpoint write the journal as it will be without copying it first.
std::string serialize_envelope(std::uint32_t version, const SessionIdentity& identity,
                               std::initializer_list<std::span<const DeliveryRecord>> runs);

// One record's text as the envelope holds it.
std::string record_text(const DeliveryRecord& record);

// The same envelope text from the records' own texts (record_text), in runs one after the
// other, written over `journal`: lets a checkpoint rewrite the journal without writing every record
// anew, into storage it keeps (fresh memory the size of a large journal costs a page fault per
// page at every checkpoint).
void serialize_envelope_of_texts(std::string& journal, std::uint32_t version,
                                 const SessionIdentity& identity,
                                 std::initializer_list<std::span<const std::string>> runs);

// Reads a whole journal text: one Envelope with only whitespace around it, nesting up to 127
// levels. The records are returned as the file lists them, not yet reconciled, and the version
// unchecked. Refusals are the JSON reader's, with their position.
tide_link::ReadResult<Envelope> parse_envelope(std::string_view text);

}  // namespace kestrune_client_core
