/*
 * Lists zorvit's top-level commands in a fixed order, built through cli::CommandList.
 */
#include "app/registry.h"

#include "commands/cache/cache_command.h"
#include "commands/cf/cf_command.h"
#include "commands/createservice/create_service_command.h"
#include "commands/login/login_command.h"
#include "commands/serviceinfo/service_info_command.h"
#include "commands/uaa/uaa_command.h"

namespace zorvit::app {

// TopLevel appends the help command after these, and AppHelp lists commands in vector order, so
// this order is the order of the COMMANDS section.
std::vector<cli::Command> Registry() {
  return cli::CommandList(commands::cf::CfCommand(), commands::login::LoginCommand(),
                          commands::cache::CacheCommand(),
                          commands::createservice::CreateServiceCommand(),
                          commands::serviceinfo::ServiceInfoCommand(), commands::uaa::UaaCommand());
}

}  // namespace zorvit::app
