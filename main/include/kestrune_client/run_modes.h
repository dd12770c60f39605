#pragma once
// What the executable does with a parsed command line: help, version, prepare, or a prepared
// run started in the window, headless with its status line, or as the worker smoke test.
// Everything runs on the calling (main) thread, apart from the worker thread of window mode.

#include <ostream>
#include <string>
#include <vector>

#include "kestrune_client/command_line.h"
#include "kestrune_client/worker_loop.h"
#include "kestrune_client_core/session_runner.h"
#include "tide_link/result.h"

namespace kestrune_client {

// The headless status line of one step (without its line feed):
// "connected={} diagnostic={} readiness={}", or "paused: {}" for a pause text.
std::string headless_status_line(const tide_link::Result<kestrune_client_core::RunnerStatus>& step);

// Prepares the run and writes the new profile's path and a line feed to `out`.
tide_link::Status<> run_prepare(const PrepareRequest& request, std::ostream& out);

// Loads the profile, re-verifies the prepared run, builds the runner (its first connection
// starts here) and runs the chosen mode: the smoke test when asked (it wins over headless),
// else headless, else the window through `run_gui`. The operations' failure texts unchanged.
tide_link::Status<> run_client(const ClientOptions& options, std::ostream& out,
                               const GuiRunner& run_gui);

// The whole program after the arguments are collected: returns the exit code, 0 on success;
// 1 after a failure, whose text and a line feed go to `err`.
int run_command_line(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& err, const GuiRunner& run_gui);

}  // namespace kestrune_client
