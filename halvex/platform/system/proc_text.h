// Reader of the "key : value" text files of /proc (cpuinfo, meminfo).
#pragma once

#include <functional>
#include <string>

// Calls visit(key, value) for every line holding a ":" with both sides
// trimmed, until visit returns false. False when the file cannot be opened.
bool _hlvForEachProcField(const char* path,
                          const std::function<bool(const std::string& key, const std::string& value)>& visit);
