/// @file
/// A failed parse of a script, as callers of the parser and of the script entry see it.
#pragma once

#include <string>
#include <vector>

namespace sorvane {

/// A failed parse: where, what was found, what would have been accepted.
struct ParseError {
  std::string sourceName;
  int line = 1;
  int column = 1;
  std::vector<std::string> unexpected;  ///< "\"x\"" for a character, or "end of input"
  std::vector<std::string> expected;    ///< labels, and characters or strings in quotes
  std::vector<std::string> messages;
  /// One line: "(line 1, column 3): unexpected "2"; expecting "(" or " suite"".
  std::string text() const;
};

}  // namespace sorvane
