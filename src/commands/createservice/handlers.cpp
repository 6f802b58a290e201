/*
 * Holds the registry from marketplace service label to create-service handler. It is built once,
 * as a function-local static, on the first call. An unlisted label finds no handler.
 */
#include "commands/createservice/handlers.h"

namespace zorvit::commands::createservice {

const std::map<std::string, Handler>& CreateServiceHandlers() {
  static const std::map<std::string, Handler> handlers{
      {"zorvit-acs", createAcs},
      {"zorvit-analytics-catalog", createAnalyticsCatalog},
      {"zorvit-analytics-runtime", createAnalyticsRuntime},
      {"zorvit-asset", createAsset},
      {"zorvit-timeseries", createTimeseries},
      {"zorvit-uaa", createUaa},
      {"zorvit-views", createViews},
      {"workflow", createWorkflow},
  };
  return handlers;
}

}  // namespace zorvit::commands::createservice
