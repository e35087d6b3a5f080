// The simulated controller's description, read from the JSON file named in ZQSIM_CONFIG.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zqsim {

using Item = std::pair<std::u16string, std::u16string>;  // key, value
using ItemList = std::vector<Item>;

struct Controller {
  bool connect = true;
  ItemList features;
  ItemList installables;
  ItemList multipleDefaults;
  std::map<std::u16string, std::pair<ItemList, ItemList>> attributes;
  bool emailReady = false;
  std::string ppd;  // file copied by ZQServerGetPPD; empty: none
};

struct Config {
  std::map<std::u16string, Controller> controllers;
  std::u16string discoveryText;
  bool discoveryUtf8Bom = false;
  std::map<std::string, uint32_t> delayMs;  // per entry point
  std::set<std::string> fail;               // entry points that return a negative status
  std::string callsPath;                    // log of calls; empty: none
};

// Parses the description. A missing or malformed file gives an empty description (no
// controller connects) and `error` says why. LoadConfig takes relative "ppd" and "calls"
// paths as relative to the description file.
Config ParseConfig(const std::string& json, std::string* error);
Config LoadConfig(const std::string& path, std::string* error);

}  // namespace zqsim
