#pragma once

#include <string>
#include <vector>

// The arguments handed to the application: everything after the program
// path, as UTF-8.
std::vector<std::string> entryArguments(int argc, char** argv);
