#include "commands/createservice/create_service_command.h"

#include "commands/helpers/pending.h"

namespace zorvit::commands::createservice {

cli::Command CreateServiceCommand() {
  cli::Command command;
  command.name = "create-service";
  command.shortName = "cs";
  command.usage = "Create a service instance";
  command.argsUsage =
      "SERVICE PLAN SERVICE_INSTANCE <UAA_INSTANCE> <ASSET_INSTANCE> <TIMESERIES_INSTANCE> "
      "<ANALYTICS_CATALOG_INSTANCE>";
  command.flags = {
      cli::SecretFlag("admin-secret, a", "The admin client `SECRET`"),
      cli::TextFlag("client-id, c", "The `CLIENT-ID` to set scopes on"),
      cli::SecretFlag("client-secret, s", "The `CLIENT-SECRET` for the specified client-id"),
      cli::SwitchFlag("skip-ssl-validation",
                      "Do not attempt to validate the target's SSL certificate"),
      cli::TextFlag("ca-cert",
                    "Use the given CA certificate `file` to validate the target's SSL certificate"),
  };
  command.action = helpers::NotAvailableYet("create-service");
  return command;
}

}  // namespace zorvit::commands::createservice
