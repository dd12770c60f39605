/*
 * Builds the connect options from the runner's password and own-world setting, and asks for the
 * starting inventory whatever the config says.
 */
#include "kestrune_client_core/runner_config.h"

namespace kestrune_client_core {

tide_link::ConnectOptions build_connect_options(const RunnerConfig& config) {
  tide_link::ConnectOptions options;
  options.password = config.password;
  options.items_handling =
      tide_link::ItemsHandling{.own_world = config.own_world_items, .starting_inventory = true};
  return options;
}

}  // namespace kestrune_client_core
