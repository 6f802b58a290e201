#pragma once
// zorvit's three help layouts, with headings coloured by the start-up decision.

#include <string>

#include "cli/help.h"

namespace zorvit::app {

class HelpLayouts : public cli::HelpPrinter {
 public:
  // Colours the headings once, with the colour decision already taken.
  HelpLayouts();

  std::string AppHelp(const cli::App& level) const override;
  std::string CommandHelp(const cli::Command& command) const override;
  std::string SubcommandHelp(const cli::App& level) const override;

 private:
  std::string name_, usage_, version_, commands_, environment_, globalOptions_, options_, note_;
};

}  // namespace zorvit::app
