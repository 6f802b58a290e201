#include "commands/helpers/uaa.h"
#include "base/format.h"
#include "commands/createservice/handlers.h"
#include "commands/createservice/steps.h"

namespace zorvit::commands::createservice {

// A new UAA instance needs no other one: its broker is told the secret its
// admin client is to have.
void createUaa(const cli::Context& context) {
  cf::Item plan = VerifyServicePlan(context);
  std::string adminSecret = helpers::Uaa->AskForAdminClientSecret(context);
  std::string parameters = base::Sprintf(R"({"adminClientSecret":"%s"})", JSONText(adminSecret));
  cf::Item instance = CreateServiceInstance(context, plan, parameters);
  FinishServiceInstance(instance);
}

}  // namespace zorvit::commands::createservice
