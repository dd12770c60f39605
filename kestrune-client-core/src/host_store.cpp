/*
 * Keeps one session's delivery journal in a locked file and in memory. The first bind resolves the
 * path, takes the lock, and reads or creates the file; checkpoint and persist refuse to work
 * before that. Checkpoint writes one changed record and persist a whole snapshot, and both write
 * the file before they change memory. Two lists must stay in step: the snapshot's records, sorted
 * by effect id with no id twice, and their JSON texts, one per record at the same index.
 */
#include "kestrune_client_core/host_store.h"

#include <algorithm>
#include <cerrno>
#include <span>
#include <vector>

#include "kestrune_client_core/durable_write.h"
#include "kestrune_client_core/journal_file.h"
#include "tide_link/env/file_io.h"
#include "tide_link/env/file_lock.h"

namespace kestrune_client_core {

namespace fs = std::filesystem;
using tide_link::Err;
using tide_link::Result;
using tide_link::Status;

namespace {

std::vector<std::string> record_texts_of(const std::vector<DeliveryRecord>& records) {
  std::vector<std::string> texts;
  texts.reserve(records.size());
  for (const DeliveryRecord& record : records) texts.push_back(record_text(record));
  return texts;
}

}  // namespace

HostStore::HostStore(fs::path journal_path, tide_link::Env& env)
    : env_(env), path_(std::move(journal_path)) {}

std::optional<fs::path> HostStore::journal_path() const {
  if (!bound_) return std::nullopt;
  return bound_->journal_path;
}

// Only the first successful call reads the file; later ones compare the identity and return a copy
// of the snapshot in memory. A failed first bind leaves the store unbound, so the next call starts
// afresh. Once bound, the store does not change to another session.
Result<HostSnapshot> HostStore::bind(const SessionIdentity& identity) {
  if (!bound_) {
    auto first = bind_first(identity);
    if (!first) return first;
  }
  if (bound_->snapshot.identity != identity) return Err("journal session identity mismatch");
  return bound_->snapshot;
}

Result<HostSnapshot> HostStore::bind_first(const SessionIdentity& identity) {
  const fs::path directory = parent_or_current_dir(path_);
  if (auto made = env_.create_directories(directory); !made) {
    return Err(io_error_text(made.error()));
  }
  const std::optional<fs::path> name = file_name_of(path_);
  if (!name) return Err("journal needs a file name");
  // The directory has to exist before it can be resolved. The resolved path is kept, so a later
  // change of working directory does not send checkpoints to another file.
  auto canonical_dir = env_.canonical(directory);
  if (!canonical_dir) return Err(io_error_text(canonical_dir.error()));
  const fs::path journal_path = *canonical_dir / *name;
  // For journal.json the lock is journal.json.lock. It is a file of its own because durable_write
  // replaces the journal by a rename, and a lock on the old journal file would not cover the new
  // one.
  fs::path lock_path = journal_path;
  lock_path += ".lock";

  // Held from here on; closed again by every failure below.
  auto lock = tide_link::open_locked_file(env_, lock_path);
  if (!lock) {
    const tide_link::LockFileError& failure = lock.error();
    if (failure.step == tide_link::LockFileError::Step::kOpen) {
      return Err(io_error_text(failure.error));
    }
    return Err("cannot exclusively lock " + lock_path.string() + ": " +
               tide_link::lock_refusal_reason(failure.error));
  }

  // Read only with the lock held, so that another holder of it cannot change the journal between
  // this read and the later writes.
  auto text = tide_link::read_file(env_, journal_path);
  HostSnapshot snapshot;
  if (!text) {
    // Only a missing file starts a new journal. On any other error the records may still be there,
    // and writing an empty journal would lose them.
    if (text.error().code != ENOENT) return Err(io_error_text(text.error()));
    auto written = write_snapshot(journal_path, identity, HostSnapshot{identity, {}});
    if (!written) return Err(std::move(written).error());
    snapshot = std::move(*written);
  } else {
    auto envelope = parse_envelope(*text);
    if (!envelope) {
      return Err("invalid journal " + journal_path.string() + ": " + envelope.error().to_string());
    }
    if (envelope->version != Envelope::kVersion) {
      return Err("unsupported host journal version " + std::to_string(envelope->version));
    }
    // Checks the file's identity and its duplicates; the way back through the journal then sorts
    // the records by id, whatever order the file had.
    auto journal = reconcile_snapshot(identity, envelope->snapshot);
    if (!journal) return Err("invalid host journal: " + journal.error().text());
    snapshot = journal_to_snapshot(*journal);
  }
  bound_.emplace(Bound{journal_path, std::move(*lock), std::move(snapshot), {}, {}});
  bound_->record_texts = record_texts_of(bound_->snapshot.records);
  return bound_->snapshot;
}

Status<> HostStore::checkpoint(const SessionIdentity& identity, const DeliveryRecord& record) {
  if (!bound_) return Err("journal has not been bound to a session");
  if (bound_->snapshot.identity != identity) return Err("checkpoint session identity mismatch");

  // The bound snapshot is normalised, so the record's place is found by its id, and replacing
  // or inserting it there keeps the snapshot normalised: no reconciling is needed.
  std::vector<DeliveryRecord>& records = bound_->snapshot.records;
  // With records a and c, the id b finds index 1 and is inserted there, while the id c finds index
  // 1 and replaces that record.
  auto place = std::lower_bound(
      records.begin(), records.end(), record.effect.id,
      [](const DeliveryRecord& r, const std::string& id) { return r.effect.id < id; });
  const bool replaces = place != records.end() && place->effect.id == record.effect.id;
  // A checkpoint may change a record's state but not its effect, and a conflict is refused before
  // anything is written.
  if (replaces && (place->effect.kind != record.effect.kind ||
                   place->effect.payload != record.effect.payload)) {
    return Err("conflicting checkpoint effect " + record.effect.id);
  }

  // Written as it will be, from the texts of the records around the change, before memory is
  // changed: only the changed record is written anew.
  const auto index = static_cast<std::size_t>(place - records.begin());
  std::string text = record_text(record);
  const std::span<const std::string> texts(bound_->record_texts);
  std::string& bytes = bound_->write_area;
  // Inserting b between a and c joins first(1), the new text and subspan(1), giving a, b, c.
  // Replacing c joins first(1), the new text and subspan(2), which is empty, so the old text of c
  // is left out.
  serialize_envelope_of_texts(bytes, Envelope::kVersion, identity,
                              {texts.first(index), std::span<const std::string>(&text, 1),
                               texts.subspan(replaces ? index + 1 : index)});
  // A failure here returns with the records and their texts unchanged.
  if (auto written = durable_write(env_, bound_->journal_path, bytes); !written) {
    return Err(std::move(written).error());
  }
  const auto text_place = bound_->record_texts.begin() + static_cast<std::ptrdiff_t>(index);
  if (replaces) {
    *place = record;
    *text_place = std::move(text);
  } else {
    // This insert invalidates `place` but not `text_place`, which points into the other vector.
    // Both inserts use the same index, which keeps each text beside its record.
    records.insert(place, record);
    bound_->record_texts.insert(text_place, std::move(text));
  }
  return tide_link::ok_status();
}

// The file is written under the bound identity, so a snapshot of another session is refused.
// Memory takes the sorted form that was written, not the argument, and all texts are built anew
// because any record may have changed.
Status<> HostStore::persist(const HostSnapshot& snapshot) {
  if (!bound_) return Err("journal has not been bound to a session");
  auto written = write_snapshot(bound_->journal_path, bound_->snapshot.identity, snapshot);
  if (!written) return Err(std::move(written).error());
  bound_->snapshot = std::move(*written);
  bound_->record_texts = record_texts_of(bound_->snapshot.records);
  return tide_link::ok_status();
}

// Leaves the bound state alone and returns what it wrote, so bind_first can use it before anything
// is bound.
Result<HostSnapshot> HostStore::write_snapshot(const fs::path& journal_path,
                                               const SessionIdentity& identity,
                                               const HostSnapshot& snapshot) {
  auto journal = reconcile_snapshot(identity, snapshot);
  if (!journal) return Err("invalid host snapshot: " + journal.error().text());
  HostSnapshot normalised = journal_to_snapshot(*journal);
  // The compact writer builds the text in memory and cannot fail.
  const std::string bytes = serialize_envelope(Envelope{Envelope::kVersion, normalised});
  if (auto written = durable_write(env_, journal_path, bytes); !written) {
    return Err(std::move(written).error());
  }
  return normalised;
}

}  // namespace kestrune_client_core
