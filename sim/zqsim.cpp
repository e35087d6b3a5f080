// The simulated controller library: the sixteen entry points of bidiserver/zqapi.h answered
// from the description in ZQSIM_CONFIG. Each entry point can be delayed or made to fail,
// and every call can be logged as one line: its name and its string arguments, tab-separated;
// a breach of the calling contract on a connection block is logged as a "violation" line.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "bidiserver/zqapi.h"
#include "platform/codepage.h"
#include "sim/sim_config.h"

namespace {

constexpr uint64_t kConnectedMark = 0x5A51534D434F4E4EULL;  // stored in a connected block

// Never destroyed: the server calls ZQServerTerminate from its own exit handler, after the
// library's static objects may already be gone.
const zqsim::Config& TheConfig() {
  static const zqsim::Config* config = [] {
    const char* path = std::getenv("ZQSIM_CONFIG");
    return new zqsim::Config(path != nullptr ? zqsim::LoadConfig(path, nullptr) : zqsim::Config());
  }();
  return *config;
}

std::string Utf8(const char16_t* text) {
  if (text == nullptr) return "(null)";
  return platform::WideToUtf8(text);
}

void LogLine(const std::string& line) {
  const zqsim::Config& config = TheConfig();
  if (config.callsPath.empty()) return;
  static std::mutex* logMutex = new std::mutex;
  std::lock_guard<std::mutex> hold(*logMutex);
  std::ofstream(config.callsPath, std::ios::app) << line << '\n';
}

// Logs the call, waits its delay and tells whether it is to fail.
bool Enter(const char* entryPoint, std::initializer_list<std::string> arguments = {}) {
  const zqsim::Config& config = TheConfig();
  std::string line = entryPoint;
  for (const std::string& argument : arguments) line += "\t" + argument;
  LogLine(line);
  auto delay = config.delayMs.find(entryPoint);
  if (delay != config.delayMs.end()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(delay->second));
  }
  return config.fail.count(entryPoint) == 0;
}

// Watches the calling contract on connection blocks: one connect per block, and no
// disconnect while another call still uses the block. A breach is logged as a
// "violation" line, so that tests of the server can see it.
class BlockUse {
 public:
  BlockUse(const char* entryPoint, const ZQConnectionBlock* block)
      : entryPoint_(entryPoint), block_(block) {
    if (block_ == nullptr) return;
    std::lock_guard<std::mutex> hold(Mutex());
    std::vector<const char*>& users = Users()[block_];
    const bool connect = std::strcmp(entryPoint, "ZQServerConnect") == 0;
    const bool disconnect = std::strcmp(entryPoint, "ZQServerDisconnect") == 0;
    if (connect && (!users.empty() || block_->words[0] == kConnectedMark)) {
      LogLine("violation\tZQServerConnect on a block that is connected or in use");
    }
    if (!connect && block_->words[0] != kConnectedMark) {
      LogLine(std::string("violation\t") + entryPoint + " on a block that is not connected");
    }
    if (disconnect && !users.empty()) {
      LogLine(std::string("violation\tZQServerDisconnect while ") + users.front() +
              " uses the block");
    }
    users.push_back(entryPoint_);
  }
  ~BlockUse() {
    if (block_ == nullptr) return;
    std::lock_guard<std::mutex> hold(Mutex());
    std::vector<const char*>& users = Users()[block_];
    users.erase(std::find(users.begin(), users.end(), entryPoint_));
    if (users.empty()) Users().erase(block_);
  }
  BlockUse(const BlockUse&) = delete;
  BlockUse& operator=(const BlockUse&) = delete;

 private:
  // Never destroyed, as the configuration: calls may come from exit handlers.
  static std::mutex& Mutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
  }
  static std::map<const ZQConnectionBlock*, std::vector<const char*>>& Users() {
    static auto* users = new std::map<const ZQConnectionBlock*, std::vector<const char*>>;
    return *users;
  }

  const char* entryPoint_;
  const ZQConnectionBlock* block_;
};

// The controller a connected block stands for, or null.
const zqsim::Controller* ControllerOf(const ZQConnectionBlock* block) {
  if (block == nullptr || block->words[0] != kConnectedMark) return nullptr;
  const auto& controllers = TheConfig().controllers;
  const uint64_t index = block->words[1];
  if (index >= controllers.size()) return nullptr;
  return &std::next(controllers.begin(), static_cast<long>(index))->second;
}

// Copies as much of `text` as fits; the NUL only when there is room for it, as a careless
// library would.
template <size_t N>
void CopyField(char16_t (&field)[N], const std::u16string& text) {
  const size_t units = std::min(text.size(), N);
  std::memcpy(field, text.data(), units * sizeof(char16_t));
  if (units < N) field[units] = 0;
}

bool Fill(ZQObList* list, const zqsim::ItemList& items) {
  if (list == nullptr) return false;
  for (const auto& [key, value] : items) {
    auto* item = new ZQKeyVal();
    CopyField(item->key, key);
    CopyField(item->value, value);
    if (!list->AddTail(item)) {
      delete item;
      return false;
    }
  }
  return true;
}

void Release(ZQObList* list) {
  if (list == nullptr) return;
  for (ZQObListNode* position = list->HeadPosition(); position != nullptr;) {
    delete static_cast<ZQKeyVal*>(ZQObList::Next(position));
  }
  list->RemoveAll();
}

int64_t GetList(const char* entryPoint, ZQConnectionBlock* block, ZQObList* list,
                zqsim::ItemList zqsim::Controller::*items) {
  BlockUse use(entryPoint, block);
  if (!Enter(entryPoint)) return -1;
  const zqsim::Controller* controller = ControllerOf(block);
  if (controller == nullptr || !Fill(list, controller->*items)) {
    Release(list);
    return -1;
  }
  return 0;
}

int64_t FreeList(const char* entryPoint, ZQObList* list) {
  Enter(entryPoint);
  Release(list);
  return 0;
}

}  // namespace

extern "C" {

int64_t ZQServerInitialize(uint64_t* /*context*/) { return Enter("ZQServerInitialize") ? 0 : -1; }

int64_t ZQServerTerminate(uint64_t* /*context*/) { return Enter("ZQServerTerminate") ? 0 : -1; }

int64_t ZQServerConnect(uint64_t* /*context*/, const char16_t* address, ZQConnectionBlock* block) {
  BlockUse use("ZQServerConnect", block);
  if (!Enter("ZQServerConnect", {Utf8(address)}) || address == nullptr || block == nullptr) {
    return -1;
  }
  const auto& controllers = TheConfig().controllers;
  auto found = controllers.find(address);
  if (found == controllers.end() || !found->second.connect) return -1;
  block->words[0] = kConnectedMark;
  block->words[1] = static_cast<uint64_t>(std::distance(controllers.begin(), found));
  return 0;
}

int64_t ZQServerDisconnect(uint64_t* /*context*/, ZQConnectionBlock* block) {
  BlockUse use("ZQServerDisconnect", block);
  Enter("ZQServerDisconnect");
  if (block != nullptr) block->words[0] = 0;
  return 0;
}

int64_t ZQServerGetInstallablesList(uint64_t* /*context*/, ZQConnectionBlock* block, ZQObList* list,
                                    uint64_t /*reserved*/) {
  return GetList("ZQServerGetInstallablesList", block, list, &zqsim::Controller::installables);
}

int64_t ZQServerFreeInstallablesList(uint64_t* /*context*/, ZQConnectionBlock* /*block*/,
                                     ZQObList* list) {
  return FreeList("ZQServerFreeInstallablesList", list);
}

int64_t ZQServerGetFeaturesList(uint64_t* /*context*/, ZQConnectionBlock* block, ZQObList* list,
                                uint64_t /*reserved*/) {
  return GetList("ZQServerGetFeaturesList", block, list, &zqsim::Controller::features);
}

int64_t ZQServerFreeFeaturesList(uint64_t* /*context*/, ZQConnectionBlock* /*block*/,
                                 ZQObList* list) {
  return FreeList("ZQServerFreeFeaturesList", list);
}

int64_t ZQServerGetEMailNotifyInfo(uint64_t* /*context*/, ZQConnectionBlock* block,
                                   ZQEmailNotification* record, uint64_t /*reserved*/) {
  BlockUse use("ZQServerGetEMailNotifyInfo", block);
  if (!Enter("ZQServerGetEMailNotifyInfo")) return -1;
  const zqsim::Controller* controller = ControllerOf(block);
  if (controller == nullptr || record == nullptr) return -1;
  record->ready = controller->emailReady ? 1 : 0;
  return 0;
}

int64_t ZQServerGetMultipleDefaults(uint64_t* /*context*/, ZQConnectionBlock* block, ZQObList* list,
                                    uint64_t /*reserved*/) {
  return GetList("ZQServerGetMultipleDefaults", block, list, &zqsim::Controller::multipleDefaults);
}

int64_t ZQServerFreeMultipleDefaults(uint64_t* /*context*/, ZQConnectionBlock* /*block*/,
                                     ZQObList* list) {
  return FreeList("ZQServerFreeMultipleDefaults", list);
}

int64_t ZQServerGetVPAttributes(uint64_t* /*context*/, ZQConnectionBlock* block,
                                const char16_t* attributeName, ZQObList* first, ZQObList* second) {
  BlockUse use("ZQServerGetVPAttributes", block);
  if (!Enter("ZQServerGetVPAttributes", {Utf8(attributeName)})) return -1;
  const zqsim::Controller* controller = ControllerOf(block);
  if (controller == nullptr || first == nullptr || second == nullptr) return -1;
  if (attributeName == nullptr) return 0;
  auto found = controller->attributes.find(attributeName);
  if (found == controller->attributes.end()) return 0;
  if (!Fill(first, found->second.first) || !Fill(second, found->second.second)) {
    Release(first);
    Release(second);
    return -1;
  }
  return 0;
}

int64_t ZQServerFreeVPAttributes(uint64_t* /*context*/, ZQConnectionBlock* /*block*/,
                                 ZQObList* first, ZQObList* second) {
  Enter("ZQServerFreeVPAttributes");
  Release(first);
  Release(second);
  return 0;
}

int64_t ZQServerDiscover(uint64_t* /*context*/, uint32_t* byteCount, char** data,
                         const char16_t* first, const char16_t* second, int32_t number) {
  if (!Enter("ZQServerDiscover", {Utf8(first), Utf8(second), std::to_string(number)})) return -1;
  if (byteCount == nullptr || data == nullptr) return -1;
  const zqsim::Config& config = TheConfig();
  std::string bytes;
  if (config.discoveryUtf8Bom) {
    bytes = "\xEF\xBB\xBF" + platform::WideToUtf8(config.discoveryText);
  } else if (!platform::WideToMultiByte(platform::kCodePageThreadAnsi, config.discoveryText,
                                        bytes)) {
    return -1;
  }
  *data = new char[bytes.size() + 1];
  std::memcpy(*data, bytes.c_str(), bytes.size() + 1);
  *byteCount = static_cast<uint32_t>(bytes.size());
  return 0;
}

int64_t ZQServerFreeDiscover(uint64_t* /*context*/, char** data) {
  Enter("ZQServerFreeDiscover");
  if (data != nullptr) {
    delete[] * data;
    *data = nullptr;
  }
  return 0;
}

int64_t ZQServerGetPPD(uint64_t* /*context*/, ZQConnectionBlock* block,
                       const char16_t* destination) {
  BlockUse use("ZQServerGetPPD", block);
  if (!Enter("ZQServerGetPPD", {Utf8(destination)})) return -1;
  const zqsim::Controller* controller = ControllerOf(block);
  if (controller == nullptr || destination == nullptr || controller->ppd.empty()) return -1;
  std::error_code error;
  std::filesystem::copy_file(controller->ppd, platform::WideToUtf8(destination),
                             std::filesystem::copy_options::overwrite_existing, error);
  return error ? -1 : 0;
}

}  // extern "C"
