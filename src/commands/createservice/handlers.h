#pragma once
// The create-service handlers, one for each platform service, and the registry
// that picks one by the marketplace service's label.

#include <functional>
#include <map>
#include <string>

#include "cli/context.h"

namespace zorvit::commands::createservice {

// Creates the service instance the context's arguments name, with what it needs
// on its UAA instance; a failing step ends the command.
using Handler = std::function<void(const cli::Context&)>;

// The handlers by service label (compared exactly).
const std::map<std::string, Handler>& CreateServiceHandlers();

void createAcs(const cli::Context& context);
void createAnalyticsCatalog(const cli::Context& context);
void createAnalyticsRuntime(const cli::Context& context);
void createAsset(const cli::Context& context);
void createTimeseries(const cli::Context& context);
void createUaa(const cli::Context& context);
void createViews(const cli::Context& context);
void createWorkflow(const cli::Context& context);

}  // namespace zorvit::commands::createservice
