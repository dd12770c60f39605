#pragma once
// The compact JSON form of a status snapshot: one object with the members in field order, each
// key the field's name; the output line of the worker smoke test. Enumerations are written by
// variant name, absent values as null, `observer_only` only when true. Strings are escaped as by
// the project's compact JSON writer (non-ASCII text and the solidus as they are).
//
// Writing into memory cannot fail. Any thread, on a snapshot no other thread is changing.

#include <string>

#include "kestrune_client/gui_snapshot.h"

namespace kestrune_client {

// The snapshot's JSON form, without a line break.
std::string gui_snapshot_json(const GuiSnapshot& snapshot);

// Appends the snapshot's JSON form to `out`.
void write_gui_snapshot_json(std::string& out, const GuiSnapshot& snapshot);

}  // namespace kestrune_client
