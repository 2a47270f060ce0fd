#pragma once
// The program's message boxes, headless: one line on standard error, the
// application title, ": " and the box text.

#include <string>
#include <string_view>

namespace corvale {

// Writes "<AppTitle()>: <text>" and a line feed to standard error, in the
// locale's code page, the text's control characters written as "\xNN"
// (EscapeControls); a write that fails is ignored.
void ShowMessage(std::string_view text);

// The text of the error box for an exception's message: a full stop is
// appended when the message is not empty and its last character's code is
// greater than that of the full stop (so after letters, digits and "?", but
// not after ".", "!", a blank or ")").
std::string ErrorBoxText(std::string_view message);

}  // namespace corvale
