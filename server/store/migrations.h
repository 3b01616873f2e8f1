#pragma once
// The schema, as the ordered list of steps that build it: step i (from 1)
// takes a database from version i-1 to i. Steps are only ever appended.
#include <string>
#include <vector>

namespace dominod {

const std::vector<std::string>& migrations();

}  // namespace dominod
