#pragma once
// The worker thread of window mode, and the mode itself: the window runs on the calling thread
// while the worker ticks on its own, the two meeting only in the worker link.

#include <functional>
#include <string_view>

#include "kestrune_client/client_worker.h"
#include "kestrune_client/worker_link.h"
#include "tide_link/result.h"

namespace kestrune_client {

inline constexpr std::string_view kWorkerPanickedText = "Client worker panicked";

// The body of the worker thread. Handles every queued command before the next tick, then, when
// none waits, ticks, publishes the snapshot (its delivery detail "Action refused: {}" while the
// last command's refusal is pending) and sleeps 50 ms. Returns on Shutdown or once the window's
// end of the channel is gone. Runs on the worker thread only.
void worker_loop(ClientWorker& worker, WorkerLink& link);

// Runs the window: returns when the window has closed or failed to open, its error text or
// nothing. It owns the handle it is given; releasing it tells the worker to stop.
using GuiRunner = std::function<tide_link::Status<>(std::string_view title, GuiHandle handle)>;

// Window mode: starts the worker thread over `worker`, runs `run_gui` (kWindowTitle, the handle)
// on the calling thread, then always joins the worker. A worker that stopped by an exception
// gives kWorkerPanickedText in place of the window's result. A thread that cannot be started
// stops the program with "failed to spawn thread".
tide_link::Status<> run_gui_mode(ClientWorker worker, const GuiRunner& run_gui);

}  // namespace kestrune_client
