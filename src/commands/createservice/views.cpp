#include "commands/createservice/handlers.h"
#include "commands/createservice/steps.h"
#include "global/global.h"

namespace zorvit::commands::createservice {

// Views only trusts the UAA instance; it needs no OAuth client.
void createViews(const cli::Context& context) {
  cf::Item plan = VerifyServicePlan(context);
  helpers::UaaInstance uaaInstance = VerifyZorvitUaaInstance(context);
  global::UI->Say("");
  cf::Item instance = InstanceWithTrustedIssuerIDs(context, plan, uaaInstance);
  FinishServiceInstance(instance);
}

}  // namespace zorvit::commands::createservice
