// Reading the options of the command line exports.
#pragma once

#include <string>

// The value that follows the option at argv[i], with i stepped onto it; null,
// with `error` naming the option, when the option is the last argument.
const char* OptionValue(int argc, char** argv, int& i, std::string& error);

// Whether `s` ends in `suffix` (given in lower case), in any case of letters.
bool EndsWithNoCase(const std::string& s, const char* suffix);
