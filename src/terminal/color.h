#pragma once
// Role colours. Text is coloured exactly when standard output is a terminal
// (and colour was not switched off); the decision is taken once at start-up.

#include <string>
#include <string_view>

namespace zorvit::terminal {

// "true" forces colour on, "false" off; anything else leaves it to the terminal test.
void SetUserAskedForColors(std::string_view value);

// Takes the colour decision; called once at start-up, again after SetUserAskedForColors.
void InitColorSupport();

// Turns colouring on or off regardless of the terminal; for tests of coloured output.
void SetColorEnabledForTesting(bool on);

// Whether standard output was a terminal when InitColorSupport last ran.
bool TerminalSupportsColors();

// `text` between the opening sequence of `code` plus bold and the closing sequence,
// or unchanged when colour is off.
std::string ColorizeBold(std::string_view text, int code);

std::string HeaderColor(std::string_view text);
std::string CommandColor(std::string_view text);
std::string AdvisoryColor(std::string_view text);
std::string FailureColor(std::string_view text);
std::string SuccessColor(std::string_view text);
std::string EntityNameColor(std::string_view text);
std::string PromptColor(std::string_view text);
std::string TableContentHeaderColor(std::string_view text);
std::string WarningColor(std::string_view text);

// `text` without colour sequences: ESC "[", up to two numbers of one or two
// digits separated by ";", then "m", "|" or "K".
std::string Decolorize(std::string_view text);

}  // namespace zorvit::terminal
