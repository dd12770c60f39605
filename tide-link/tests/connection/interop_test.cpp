// The client against an independent WebSocket server (Python websockets), so that a fault
// shared by the client and the local test server cannot hide.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "link_driver.h"
#include "tide_link/connection/websocket_link.h"

extern char** environ;

namespace tide_link {
namespace {

using testing::LinkDriver;

// The Python server as a child process: started with pipes, stopped by closing its input.
class PythonServer {
 public:
  explicit PythonServer(const std::string& script, std::string argument = {}) {
    int input[2];
    int output[2];
    if (pipe(input) != 0 || pipe(output) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    // Debian's interpreter, where python3-websockets is installed.
    std::string program = "/usr/bin/python3";
    std::string script_arg = script;
    char* argv[] = {program.data(), script_arg.data(), argument.empty() ? nullptr : argument.data(),
                    nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    input_ = input[1];
    output_ = output[0];
  }

  ~PythonServer() {
    if (input_ >= 0) close(input_);
    if (output_ >= 0) close(output_);
    if (pid_ > 0) {
      int status = 0;
      // Closing its input ends the server; make sure of it before waiting.
      for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i) {
        pollfd none{};
        poll(&none, 0, 50);
      }
      if (waitpid(pid_, &status, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
    }
  }

  // The port line the server prints once it listens; 0 when none came within the timeout.
  std::uint16_t read_port(std::chrono::milliseconds timeout) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (line.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return 0;
      pollfd readable{output_, POLLIN, 0};
      if (poll(&readable, 1, static_cast<int>(left.count())) <= 0) return 0;
      char buffer[64];
      const ssize_t n = read(output_, buffer, sizeof buffer);
      if (n <= 0) return 0;
      line.append(buffer, static_cast<std::size_t>(n));
    }
    return static_cast<std::uint16_t>(std::stoi(line));
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
};

class Interop : public ::testing::Test {
 protected:
  // Starts the Python server (its largest message given by `max_size` when not empty) and
  // opens a link to it; aborts the test when either fails.
  WebSocketLink& open(std::string max_size = {}) {
    python_.emplace(
        std::string(KESTRUNE_TIDE_LINK_TEST_DIR) + "/connection/interop_websocket_server.py",
        std::move(max_size));
    const std::uint16_t port = python_->read_port(std::chrono::seconds(20));
    if (port == 0)
      ADD_FAILURE() << "the Python websockets server did not start (python3-websockets)";
    if (port != 0) result_ = driver.open("ws://127.0.0.1:" + std::to_string(port));
    if (result_ && !*result_) ADD_FAILURE() << to_string(result_->error());
    if (!result_ || !*result_) std::abort();
    return **result_;
  }

  LinkDriver driver;
  std::optional<PythonServer> python_;
  std::optional<Result<WebSocketLink, ClientError>> result_;
};

TEST_F(Interop, PythonWebsocketsServer) {
  WebSocketLink& link = open();
  const auto next_text = [&]() -> std::string {
    if (!driver.pump_until(link, [&] { return !link.frames().empty(); })) return "<nothing>";
    IncomingFrame frame = std::move(link.frames().front());
    link.frames().pop_front();
    if (auto* text = std::get_if<std::string>(&frame)) return *text;
    return "<error> " + to_string(std::get<ClientError>(frame));
  };

  EXPECT_EQ(next_text().rfind("extensions: permessage-deflate", 0), 0u);

  std::string large = "[";
  while (large.size() < 2 * 1024 * 1024) large += "{\"cmd\":\"Sync\"},";
  large.back() = ']';
  ASSERT_TRUE(link.send_text(large));
  EXPECT_TRUE(next_text() == large);

  // The server's ping is answered while the client only pumps.
  ASSERT_TRUE(link.send_text("ping me"));
  EXPECT_EQ(next_text(), "pong received");
}

// The server closes with 1009 part-way through a message over its limit while the client still
// writes it: the connection ends with the close, and the write's message outlives the end.
TEST_F(Interop, PythonWebsocketsServerClosingPartWayThroughALargeMessage) {
  WebSocketLink& link = open(std::to_string(1024 * 1024));
  std::string large = "[";
  while (large.size() < 4 * 1024 * 1024) large += "{\"cmd\":\"Say\",\"text\":\"a long line\"},";
  large.back() = ']';
  ASSERT_TRUE(link.send_text(large));
  ASSERT_TRUE(link.send_text("[\"queued\"]"));
  ASSERT_TRUE(driver.pump_until(link, [&] { return !link.is_open(); }));
  const auto* error = std::get_if<ClientError>(&link.frames().back());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(to_string(*error), "Connection closed normally");
  // Dropped as the client handle drops it: the write in flight is cut and its handler runs.
  result_.reset();
  driver.io.poll();
}

}  // namespace
}  // namespace tide_link
