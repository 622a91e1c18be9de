// "go perft N" of a reference engine run as a black box over UCI: its divide lines ("e2e4: 20")
// up to "Nodes searched". Only lines of exactly that form are taken, so a newer reference that
// prints lines of its own (an "info string" about its processors, say) reads the same.
#pragma once

#include <cstdint>
#include <map>
#include <regex>
#include <string>

#include "tests/engine_process.h"

// Move in UCI notation -> leaf count below it.
using PerftDivide = std::map<std::string, std::uint64_t>;

// Sends `position` (a whole "position ..." command) and "go perft `depth`"; false when no
// "Nodes searched" line came within `timeout_ms`.
inline bool reference_divide(EngineProcess& engine, const std::string& position, int depth,
                             PerftDivide* out, int timeout_ms = 30000) {
  engine.send(position);
  engine.send("go perft " + std::to_string(depth));
  const EngineProcess::Lines reply = engine.read_until("Nodes searched", timeout_ms);
  out->clear();
  if (!reply.found) return false;
  static const std::regex divide_line("([a-h][1-8][a-h][1-8][qrbn]?): (\\d+)");
  for (const std::string& line : reply.lines) {
    std::smatch m;
    if (std::regex_match(line, m, divide_line)) (*out)[m[1]] = std::stoull(m[2]);
  }
  return true;
}
