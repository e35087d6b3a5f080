/*
 * Turns the JSON description into a Config: controllers keyed by address, each with [KEY, VALUE]
 * item lists converted from UTF-8 to wide strings, plus discovery text, per-entry-point delays,
 * failing entry points and a calls path. Any exception while parsing yields an empty Config, with
 * the message in error; this covers malformed JSON, a bad item and a key of the wrong type.
 * LoadConfig reads the whole file first and afterwards rebases relative file paths.
 */
#include "sim/sim_config.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/codepage.h"

namespace zqsim {
namespace {

using nlohmann::json;

// A list of [KEY, VALUE] pairs of strings; anything else makes the description malformed.
ItemList ReadItems(const json& list) {
  if (!list.is_array()) throw std::runtime_error("a list of items is not an array");
  ItemList items;
  for (const json& pair : list) {
    // One bad pair anywhere discards the whole description, not only its controller, since the
    // exception reaches ParseConfig's catch.
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      throw std::runtime_error("an item is not a [KEY, VALUE] pair of strings");
    }
    items.emplace_back(platform::Utf8ToWide(pair[0].get<std::string>()),
                       platform::Utf8ToWide(pair[1].get<std::string>()));
  }
  return items;
}

Controller ReadController(const json& description) {
  Controller controller;
  // value gives the default only when the key is missing; a present key of another type throws.
  controller.connect = description.value("connect", true);
  controller.features = ReadItems(description.value("features", json::array()));
  controller.installables = ReadItems(description.value("installables", json::array()));
  controller.multipleDefaults = ReadItems(description.value("multipleDefaults", json::array()));
  controller.emailReady = description.value("emailReady", false);
  controller.ppd = description.value("ppd", std::string());
  const json attributes = description.value("attributes", json::object());
  if (attributes.is_object()) {
    for (const auto& [name, lists] : attributes.items()) {
      std::pair<ItemList, ItemList> both;
      // The first two arrays give the two lists. A missing second list stays empty, a non-array
      // gives two empty lists, and further arrays are ignored.
      if (lists.is_array() && !lists.empty()) both.first = ReadItems(lists[0]);
      if (lists.is_array() && lists.size() > 1) both.second = ReadItems(lists[1]);
      controller.attributes.emplace(platform::Utf8ToWide(name), std::move(both));
    }
  }
  return controller;
}

}  // namespace

Config ParseConfig(const std::string& text, std::string* error) {
  Config config;
  try {
    const json root = json::parse(text);
    if (!root.is_object()) throw std::runtime_error("the description is not an object");
    const json controllers = root.value("controllers", json::object());
    for (const auto& [address, description] : controllers.items()) {
      // A description that is not an object is skipped without error.
      if (description.is_object()) {
        config.controllers.emplace(platform::Utf8ToWide(address), ReadController(description));
      }
    }
    const json discovery = root.value("discovery", json::object());
    if (discovery.is_object()) {
      config.discoveryText = platform::Utf8ToWide(discovery.value("text", std::string()));
      config.discoveryUtf8Bom = discovery.value("utf8Bom", false);
    }
    const json delays = root.value("delayMs", json::object());
    for (const auto& [entryPoint, ms] : delays.items()) {
      // Only unsigned integers count; a negative or fractional delay is skipped.
      if (ms.is_number_unsigned()) config.delayMs[entryPoint] = ms.get<uint32_t>();
    }
    const json fail = root.value("fail", json::array());
    for (const json& entryPoint : fail) {
      if (entryPoint.is_string()) config.fail.insert(entryPoint.get<std::string>());
    }
    config.callsPath = root.value("calls", std::string());
  } catch (const std::exception& e) {
    if (error != nullptr) *error = e.what();
    return Config();
  }
  return config;
}

Config LoadConfig(const std::string& path, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    if (error != nullptr) *error = "cannot read " + path;
    return Config();
  }
  std::ostringstream text;
  text << file.rdbuf();
  Config config = ParseConfig(text.str(), error);
  // Relative paths in a description are relative to the description itself.
  const std::filesystem::path base = std::filesystem::path(path).parent_path();
  auto resolve = [&base](std::string& file) {
    // For example "a.ppd" in cfg/desc.json becomes cfg/a.ppd. Absolute and empty paths stay as
    // they are, and a description path without a directory leaves the path as given.
    if (!file.empty() && std::filesystem::path(file).is_relative()) file = (base / file).string();
  };
  for (auto& [address, controller] : config.controllers) resolve(controller.ppd);
  resolve(config.callsPath);
  return config;
}

}  // namespace zqsim
