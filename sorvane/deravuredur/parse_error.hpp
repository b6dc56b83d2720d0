/// @file
/// A failed parse of a script, as callers of the parser and of the script entry see it.
#pragma once

#include <string>
#include <vector>

namespace sorvane {

/// A failed parse: where, what was found, what would have been accepted.
struct ParseError {
  std::string sourceName;  ///< The name of the source; empty for a script given as text.
  int line = 1;            ///< The line of the failure, from 1.
  int column = 1;          ///< The column of the failure, from 1.
  /// What was found: "\"x\"" for a character, or "end of input".
  std::vector<std::string> unexpected;
  /// What would have been accepted: labels, and characters or strings in quotes.
  std::vector<std::string> expected;
  std::vector<std::string> messages;  ///< Further messages of the parser.
  /// One line: "(line 1, column 3): unexpected "2"; expecting "(" or " suite"".
  std::string text() const;
};

}  // namespace sorvane
