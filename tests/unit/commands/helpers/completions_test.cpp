/*
 * Checks the flag completions PrintFlags writes: each case parses the given words against a flag
 * list, builds a context from the result, and compares what the fake UI captured with the
 * spellings still offered.
 */
#include "commands/helpers/completions.h"

#include <gtest/gtest.h>

#include "cli/flag_parser.h"
#include "fakes/fake_ui.h"
#include "global/global.h"

namespace zorvit::commands::helpers {
namespace {

std::vector<cli::Flag> CreateServiceFlags() {
  return {cli::TextFlag("admin-secret, a", ""), cli::TextFlag("client-id, c", ""),
          cli::TextFlag("client-secret, s", ""), cli::SwitchFlag("skip-ssl-validation", ""),
          cli::TextFlag("ca-cert", "")};
}

// Keeps a reference to the fake because the unique_ptr is moved into the replacement; the output
// is read before `replaced` restores the previous UI.
std::string Printed(const std::vector<std::string>& words, const std::vector<cli::Flag>& flags) {
  auto ui = std::make_unique<fakes::FakeUI>();
  fakes::FakeUI& fake = *ui;
  base::ScopedReplace<terminal::UI> replaced(global::UI, std::move(ui));
  cli::ParsedFlags parsed = cli::ParseFlags(flags, words);
  cli::App app;
  cli::Context context(app, parsed.flags, parsed.args, nullptr, true);
  Completions->PrintFlags(context, flags);
  return fake.Output();
}

TEST(PrintFlagsTest, OffersFlagsNotGiven) {
  EXPECT_EQ(Printed({}, CreateServiceFlags()),
            "--admin-secret\n-a\n--client-id\n-c\n--client-secret\n-s\n--skip-ssl-validation\n"
            "--ca-cert\n");
  // Giving -c drops both spellings of client-id, while the remaining flags keep their order.
  EXPECT_EQ(Printed({"-c", "x"}, CreateServiceFlags()),
            "--admin-secret\n-a\n--client-secret\n-s\n--skip-ssl-validation\n--ca-cert\n");
  // "--ca-cert=f" counts as the flag being given, so nothing is left to offer.
  EXPECT_EQ(Printed({"--ca-cert=f"}, {cli::TextFlag("ca-cert", "")}), "");
  EXPECT_EQ(Printed({}, {}), "");
}

}  // namespace
}  // namespace zorvit::commands::helpers
