/*
 * Turns a libzip error into the text shown to the user: the code is sorted into a failure class,
 * and the class picks the wording. Both public overloads end in the same composing step, the one
 * for a bare code by wrapping it in a temporary error object first.
 */
#include "zip_archive_error.h"

#include <string>

namespace game_adapter {
namespace {

enum class ArchiveFailure { kInvalid, kUnsupported, kInputOutput, kMemberNotFound, kBadPassword };

ArchiveFailure classify(int zip_code) {
  switch (zip_code) {
    case ZIP_ER_NOENT:
      return ArchiveFailure::kMemberNotFound;
    case ZIP_ER_WRONGPASSWD:
      return ArchiveFailure::kBadPassword;
    case ZIP_ER_MULTIDISK:
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_OPNOTSUPP:
      return ArchiveFailure::kUnsupported;
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_EOF:
    case ZIP_ER_COMPRESSED_DATA:
      return ArchiveFailure::kInvalid;
    default:
      // A code not listed above, such as one added by a newer libzip, is reported as an
      // input/output error.
      return ArchiveFailure::kInputOutput;
  }
}

std::string compose(int zip_code, const char* description) {
  switch (classify(zip_code)) {
    case ArchiveFailure::kMemberNotFound:
      return "specified file not found in archive";
    case ArchiveFailure::kBadPassword:
      return "The password provided is incorrect";
    case ArchiveFailure::kUnsupported:
      return std::string("unsupported Zip archive: ") + description;
    case ArchiveFailure::kInvalid:
      return std::string("invalid Zip archive: ") + description;
    case ArchiveFailure::kInputOutput:
      break;
  }
  return std::string("i/o error: ") + description;
}

}  // namespace

std::string zip_archive_error_text(zip_error_t& error) {
  return compose(zip_error_code_zip(&error), zip_error_strerror(&error));
}

std::string zip_archive_error_text(int zip_code) {
  zip_error_t error;
  zip_error_init_with_code(&error, zip_code);
  // The text must be complete before the clean-up below, because libzip's description belongs to
  // the error object.
  std::string text = zip_archive_error_text(error);
  zip_error_fini(&error);
  return text;
}

}  // namespace game_adapter
