#pragma once
// Reading and writing the bridge's JSON documents (the run profile, the runtime configuration,
// session.json, command.json, snapshot.json, ack.json). Every document is at most 1 MiB on both
// sides; a write replaces the file whole through durable_write and is tried again, 20 ms apart,
// while the failure is a passing conflict with another process.
//
// The operations run on the caller's thread, block it, and keep no state between calls.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "kestrune_file_bridge/pretty_writer.h"
#include "tide_link/env/env.h"
#include "tide_link/result.h"

namespace kestrune_file_bridge {

inline constexpr std::size_t kMaxDocumentBytes = 1'048'576;
inline constexpr int kMaxWriteAttempts = 11;
inline constexpr std::chrono::milliseconds kWriteRetryPause{20};
inline constexpr const char* kDocumentTooLarge = "frame exceeds 1 MiB";

// True when a write error's text names a passing conflict with another process (busy, or
// locked by another process), by its "(os error N)" ending (the project's one rule for that,
// tide_link::has_transient_os_error_marker).
bool is_retryable_write_error(std::string_view text);

// Reads the whole file at `path`, taking at most one byte more than the limit. The file is
// opened without waiting and must be a regular file, so that a FIFO or a device planted in a
// folder another program writes can neither hold the caller nor be read.
// Errors: "<path>: <os error>" when it cannot be opened, "<path>: not a regular file" for a
// FIFO, device or socket ("<path>: Is a directory (os error 21)" for a directory); the bare os
// error text when reading fails after opening; "frame exceeds 1 MiB" for more than 1,048,576
// bytes.
tide_link::Result<std::string> read_document_bytes(tide_link::Env& env,
                                                   const std::filesystem::path& path);
// As read_document_bytes, into `area`, returning how many bytes of it the document fills. `area`
// is grown only as far as the documents read into it need and then kept, so a caller that polls
// one file neither allocates nor clears memory on every read, and one that reads a small file
// into a fresh area clears little; only the returned prefix is meaningful.
tide_link::Result<std::size_t> read_document_into(tide_link::Env& env,
                                                  const std::filesystem::path& path,
                                                  std::string& area);

// Replaces the file at `path` with `bytes`: "frame exceeds 1 MiB" (nothing written) when they are
// longer than the limit; otherwise durable_write, up to 11 attempts with a 20 ms pause before each
// retry, retried only while is_retryable_write_error holds. A final failure gives
// "<path>: <last durable_write error>".
tide_link::Status<std::string> write_document_bytes(tide_link::Env& env,
                                                    const std::filesystem::path& path,
                                                    std::string_view bytes);

// A record of one of the document types, pretty-printed by its write_document and written with
// write_document_bytes. A record that cannot be written gives its writer's text alone
// ("path contains invalid UTF-8 characters"); nothing is written then.
template <class Record>
tide_link::Status<std::string> write_json_document(tide_link::Env& env,
                                                   const std::filesystem::path& path,
                                                   const Record& record) {
  PrettyWriter out;
  if (auto serialized = write_document(out, record); !serialized) return serialized;
  return write_document_bytes(env, path, out.text());
}

// A record of one of the document types, read with read_document_bytes and parsed by its
// parse_document overload. A refused content gives "<path>: <reader error> at line L column C".
template <class Record>
tide_link::Result<Record> read_json_document(tide_link::Env& env,
                                             const std::filesystem::path& path) {
  auto bytes = read_document_bytes(env, path);
  if (!bytes) return tide_link::Err(std::move(bytes).error());
  auto parsed = parse_document(*bytes, std::type_identity<Record>{});
  if (!parsed) return tide_link::Err(path.string() + ": " + parsed.error().to_string());
  return std::move(*parsed);
}

}  // namespace kestrune_file_bridge
