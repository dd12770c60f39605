#pragma once
// The store of the journal file. It locks the journal's lock file, loads or creates the
// journal at the first pairing, and rewrites the whole file durably at every checkpoint, so
// every change is on disk before the caller makes it in memory.
//
// One store per run, used by one thread at a time. The lock excludes every other store on the
// same journal, in this process or another, for the store's whole life; dropping the store
// releases it. Nothing here waits or retries: a held lock fails the bind at once.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestrune_client_core/delivery_journal.h"
#include "tide_link/env/env.h"
#include "tide_link/result.h"

namespace kestrune_client_core {

class HostStore {
 public:
  // Touches no file. `env` must outlive the store.
  explicit HostStore(std::filesystem::path journal_path,
                     tide_link::Env& env = tide_link::posix_env());
  HostStore(const HostStore&) = delete;
  HostStore& operator=(const HostStore&) = delete;

  // The first successful call locks "<journal>.lock" beside the journal and binds the store to
  // `identity`: a missing journal is created empty for it, an existing one is loaded and
  // normalised (not rewritten). Every call returns a copy of the bound snapshot; once bound,
  // another identity fails with "journal session identity mismatch" and no file is touched.
  //
  // Failures, after which the store stays unbound and the lock is released:
  //   "journal needs a file name"                  after its parent folder was made
  //   "durable host store: {os error}"            directory, lock file or journal unusable
  //   "cannot exclusively lock {lock path}: {reason}"
  //   "invalid journal {journal path}: {reader refusal}"
  //   "unsupported host journal version {n}"
  //   "invalid host journal: {EffectError text}"   another session, or one id with two records
  //   and the texts of persist when a new journal cannot be written.
  tide_link::Result<HostSnapshot> bind(const SessionIdentity& identity);

  // Puts one record into the file: replaces the record of the same effect id (which must have
  // the same kind and payload) or adds it. On any failure file and memory stay as they were.
  //   "journal has not been bound to a session"
  //   "checkpoint session identity mismatch"
  //   "conflicting checkpoint effect {id}"
  //   and the texts of durable_write, unchanged.
  tide_link::Status<> checkpoint(const SessionIdentity& identity, const DeliveryRecord& record);

  // Writes a whole snapshot, normalised, through durable_write; on success it becomes the bound
  // snapshot. On any failure file and memory stay as they were.
  //   "journal has not been bound to a session"
  //   "invalid host snapshot: {EffectError text}"
  //   and the texts of durable_write, unchanged.
  tide_link::Status<> persist(const HostSnapshot& snapshot);

  bool is_bound() const { return bound_.has_value(); }
  // The path as configured.
  const std::filesystem::path& path() const { return path_; }
  // The canonical journal path, once bound.
  std::optional<std::filesystem::path> journal_path() const;
  // The bound snapshot, once bound.
  const HostSnapshot* snapshot() const { return bound_ ? &bound_->snapshot : nullptr; }

 private:
  struct Bound {
    std::filesystem::path journal_path;
    std::unique_ptr<tide_link::OpenFile> lock;
    HostSnapshot snapshot;
    // Each record's text in the file, beside it in `snapshot.records`.
    std::vector<std::string> record_texts;
    std::string write_area;  // where each checkpoint's journal text is built
  };

  tide_link::Result<HostSnapshot> bind_first(const SessionIdentity& identity);
  // Normalises and writes `snapshot` to `journal_path`; returns what was written.
  tide_link::Result<HostSnapshot> write_snapshot(const std::filesystem::path& journal_path,
                                                 const SessionIdentity& identity,
                                                 const HostSnapshot& snapshot);

  tide_link::Env& env_;
  std::filesystem::path path_;
  std::optional<Bound> bound_;
};

}  // namespace kestrune_client_core
