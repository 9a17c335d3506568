// Writes norvane-cli's man page from its template and the table of commands:
//   norvane-cli-man TEMPLATE OUTPUT

#include "tools/norvane-cli/command_table.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char **argv)
{
    // argc counts the program's own name, so 3 means exactly the two paths.
    if (argc != 3) {
        std::cerr << "usage: norvane-cli-man TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string manTemplate{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    // The iterators read the stream's buffer directly and leave its state alone, so this still
    // sees a failed open.
    if (!in) {
        std::cerr << "norvane-cli-man: " << argv[1] << ": cannot be read\n";
        return 2;
    }
    // Opened only now because opening empties OUTPUT: an unreadable template leaves the old page.
    std::ofstream out(argv[2], std::ios::binary);
    out << norvane_cli::manPage(manTemplate);
    if (!out) {
        std::cerr << "norvane-cli-man: " << argv[2] << ": cannot be written\n";
        return 2;
    }
    return 0;
}
