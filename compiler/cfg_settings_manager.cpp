#include "compiler/cfg_settings_manager.h"

#include <exception>
#include <new>

#include "common/path.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "ppd/file_io_plugin.h"
#include "ppd/res_io_plugin.h"

// The plug-ins of one PPD's settings belong to the manager and outlive the settings: they
// are declared first, so they are destroyed last.
struct CfgSettingsManager::Entry {
  std::unique_ptr<PPDParser::CFileIOPlugIn> ppdPlugIn;
  std::unique_ptr<PPDParser::CFileIOPlugIn> cachePlugIn;
  std::unique_ptr<PPDParser::CResIOPlugIn> languagePlugIn;
  std::unique_ptr<Syncher<CfgSettings>> settings;
};

namespace {

// The manager itself lives until exit and guards its maps with a lock of its own; the
// Syncher's lock is only held while the pointer is handed over, never while settings are
// waited for.
CfgSettingsManager* Manager() {
  Syncher<CfgSettingsManager>& instance = CfgSettingsManager::GetInstance();
  CfgSettingsManager* manager = instance.Acquire();
  instance.Release();
  return manager;
}

}  // namespace

CfgSettingsManager::CfgSettingsManager() = default;
CfgSettingsManager::~CfgSettingsManager() = default;

Syncher<CfgSettingsManager>& CfgSettingsManager::GetInstance() {
  static Syncher<CfgSettingsManager> instance(
      std::unique_ptr<CfgSettingsManager>(new (std::nothrow) CfgSettingsManager));
  return instance;
}

std::u16string CfgSettingsManager::FileIdentity(std::u16string_view ppdPath) {
  const std::string given = platform::WideToUtf8(ppdPath);
  if (!platform::IsUsablePath(given)) return {};
  const std::string canonical = platform::CanonicalPath(given);
  if (!platform::IsUsablePath(canonical)) return {};
  return platform::Utf8ToWide(canonical);
}

std::u16string CfgSettingsManager::ReplaceExtension(std::u16string_view path,
                                                    const char16_t* extension) {
  const std::u16string source(path);
  const size_t size = PathReplaceExtension(nullptr, 0, source.c_str(), extension);
  if (size == 0) return {};
  std::u16string result(size, u'\0');
  if (PathReplaceExtension(result.data(), size, source.c_str(), extension) != size) return {};
  result.resize(size - 1);
  return result;
}

Syncher<CfgSettings>* CfgSettingsManager::FindOrCreateHeld(const std::u16string& identity,
                                                           const char16_t* languagePath,
                                                           const char16_t* extensionsName) {
  if (const auto found = entries_.find(identity); found != entries_.end()) {
    return found->second->settings.get();
  }
  std::u16string cachePath = ReplaceExtension(identity, kCacheFileExtension);
  if (cachePath.empty()) return nullptr;
  // A PPD named like its own cache file would be overwritten by it: such a PPD gets
  // settings that are never stored.
  if (cachePath == identity) cachePath.clear();

  auto entry = std::make_unique<Entry>();
  entry->ppdPlugIn = std::make_unique<PPDParser::CFileIOPlugIn>();
  entry->cachePlugIn = std::make_unique<PPDParser::CFileIOPlugIn>(cachePath);
  if (languagePath) {
    entry->languagePlugIn = std::make_unique<PPDParser::CResIOPlugIn>(languagePath, nullptr, u"PPD",
                                                                      std::u16string_view(), 0);
  }
  auto settings =
      std::make_unique<CfgSettings>(identity, entry->ppdPlugIn.get(), entry->cachePlugIn.get(),
                                    extensionsName, entry->languagePlugIn.get(), cachePath);
  entry->settings = std::make_unique<Syncher<CfgSettings>>(std::move(settings));
  Syncher<CfgSettings>* made = entry->settings.get();
  entries_.emplace(identity, std::move(entry));
  return made;
}

CfgSettings* CfgSettingsManager::Acquire(const char16_t* ppdPath, const char16_t* languagePath,
                                         const char16_t* extensionsName) {
  if (!ppdPath) return nullptr;
  try {
    // Resolved before the lock is taken: it asks the file system.
    const std::u16string identity = FileIdentity(ppdPath);
    if (identity.empty()) return nullptr;
    return AcquireIdentified(ppdPath, identity, languagePath, extensionsName);
  } catch (const std::exception&) {
    return nullptr;
  }
}

CfgSettings* CfgSettingsManager::AcquireWithModule(const char16_t* ppdPath) {
  if (!ppdPath) return nullptr;
  try {
    const std::u16string identity = FileIdentity(ppdPath);
    if (identity.empty()) return nullptr;
    // The module's name is as long as the cache file's: when it does not fit, neither does
    // the other, and the PPD is refused.
    const std::u16string languagePath = ReplaceExtension(identity, kLanguageModuleExtension);
    if (languagePath.empty()) return nullptr;
    return AcquireIdentified(ppdPath, identity, languagePath.c_str(), kExtensionsResourceName);
  } catch (const std::exception&) {
    return nullptr;
  }
}

CfgSettings* CfgSettingsManager::AcquireIdentified(const char16_t* ppdPath,
                                                   const std::u16string& identity,
                                                   const char16_t* languagePath,
                                                   const char16_t* extensionsName) {
  if (!languagePath || !extensionsName) languagePath = extensionsName = nullptr;
  Syncher<CfgSettings>* entry = nullptr;
  try {
    QueuedLockGuard hold(lock_);
    entry = FindOrCreateHeld(identity, languagePath, extensionsName);
    if (entry) lent_.insert_or_assign({std::this_thread::get_id(), std::u16string(ppdPath)}, entry);
  } catch (const std::exception&) {
    // An entry made before the failure stays: it is complete, only its alias is missing.
    return nullptr;
  }
  // Waits, if it must, with no manager lock held.
  return entry ? entry->Acquire() : nullptr;
}

void CfgSettingsManager::Release(const char16_t* ppdPath) {
  if (!ppdPath) return;
  Syncher<CfgSettings>* entry = nullptr;
  try {
    QueuedLockGuard hold(lock_);
    const auto found = lent_.find({std::this_thread::get_id(), std::u16string(ppdPath)});
    if (found == lent_.end()) return;
    entry = found->second;
    lent_.erase(found);
  } catch (const std::exception&) {
    return;
  }
  // Unlocking settings this thread no longer holds does nothing.
  entry->Release();
}

size_t CfgSettingsManager::Count() const {
  QueuedLockGuard hold(lock_);
  return entries_.size();
}

CfgSettings* AcquireSettings(const char16_t* ppdPath) {
  CfgSettingsManager* manager = Manager();
  return manager ? manager->AcquireWithModule(ppdPath) : nullptr;
}

void ReleaseSettings(const char16_t* ppdPath, CfgSettings* settings) {
  CfgSettingsManager* manager = Manager();
  if (manager && ppdPath && settings) manager->Release(ppdPath);
}
