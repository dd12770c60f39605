/*
 * Hands a web address to xdg-open in a child process after checking its scheme.
 */
#include "open_url.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace kestrune_client_gui {

bool is_openable_web_address(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

bool open_url(const std::string& url) {
  if (!is_openable_web_address(url)) return false;
  // The argument array needs writable strings that outlive the spawn call.
  std::string program = "xdg-open";
  std::string address = url;
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  // Reaped in the background so that the browser's launcher leaves no zombie.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

}  // namespace kestrune_client_gui
