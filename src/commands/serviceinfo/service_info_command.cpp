#include "commands/serviceinfo/service_info_command.h"

#include "commands/helpers/pending.h"

namespace zorvit::commands::serviceinfo {

cli::Command ServiceInfoCommand() {
  cli::Command command;
  command.name = "service-info";
  command.shortName = "si";
  command.usage = "List info for a service instance";
  command.argsUsage = "SERVICE_INSTANCE";
  command.action = helpers::NotAvailableYet("service-info");
  return command;
}

}  // namespace zorvit::commands::serviceinfo
