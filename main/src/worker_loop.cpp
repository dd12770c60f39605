#include "kestrune_client/worker_loop.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

namespace kestrune_client {

void worker_loop(ClientWorker& worker, WorkerLink& link) {
  std::optional<std::string> pending_refusal;
  for (;;) {
    auto received = recv_gui_command(link);
    if (received.ok()) {
      if (std::holds_alternative<GuiCommand::Shutdown>(received->value)) return;
      pending_refusal = handle_worker_command(worker, std::move(*received));
      continue;
    }
    if (received.error() == GuiRecvError::Closed) return;

    GuiSnapshot snapshot = worker_tick(worker);
    if (pending_refusal) snapshot.delivery_detail = "Action refused: " + *pending_refusal;
    publish_snapshot(link, std::move(snapshot));
    std::this_thread::sleep_for(kWorkerIdleSleep);
  }
}

tide_link::Status<> run_gui_mode(ClientWorker worker, const GuiRunner& run_gui) {
  auto [handle, link] = create_gui_channel(kGuiCommandCapacity);

  bool panicked = false;
  std::thread thread;
  try {
    thread = std::thread([&panicked, worker = std::move(worker), link = std::move(link)]() mutable {
      try {
        worker_loop(worker, link);
      } catch (...) {
        // The worker, the link and with them the runner, adapter and store are released as the
        // thread ends; the window sees the link gone and the snapshots turn stale.
        panicked = true;
      }
    });
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }

  // The window owns the handle; once run_gui returns it is gone and the worker stops.
  tide_link::Status<> shown = tide_link::ok_status();
  try {
    shown = run_gui(kWindowTitle, std::move(handle));
  } catch (...) {
    // The handle went with the window's stack, so the worker stops; it is joined all the same.
    thread.join();
    throw;
  }
  thread.join();
  if (panicked) return tide_link::Err(std::string(kWorkerPanickedText));
  return shown;
}

}  // namespace kestrune_client
