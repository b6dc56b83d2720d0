// Writes the module tables of the dialect reference from the built-in modules' grammars:
// `dialect_tables` prints them, `dialect_tables --update DIALECT.md` puts them between the
// document's markers, and `dialect_tables --run script.scad` prints the blocks the document
// shows after an example: what the script prints and makes. The test
// DialectReference.ModuleTablesMatchTheGrammars holds the committed document to this output.
#include <exception>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/dialect_reference.hpp"

int main(int argc, char** argv) try {
  using namespace sorvane::dialect;
  const std::string tables = moduleReference();
  if (argc == 1) {
    std::cout << tables;
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--run") {
    std::cout << outcomeBlocks(runScriptText(readFile(argv[2])), true);
    return 0;
  }
  if (argc != 3 || std::string(argv[1]) != "--update") {
    std::cerr << "usage: dialect_tables [--update DIALECT.md | --run script.scad]\n";
    return 2;
  }
  const std::string doc = readFile(argv[2]);
  const std::size_t b = doc.find(kBeginMarker);
  const std::size_t e = b == std::string::npos ? b : doc.find(kEndMarker, b);
  if (e == std::string::npos) {
    std::cerr << argv[2] << " lacks the markers of the module tables\n";
    return 1;
  }
  const std::size_t start = b + std::string(kBeginMarker).size();
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << doc.substr(0, start) << tables << doc.substr(e);
  if (!out.flush()) {
    std::cerr << "cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
} catch (const std::exception& e) {
  std::cerr << e.what() << "\n";
  return 1;
}
