// The settings manager: one CfgSettings per PPD file for the life of the process, loaded
// lazily (from the cache file beside the PPD, else by compiling the PPD) and lent to one
// thread at a time between AcquireSettings and ReleaseSettings.
//
// A PPD file is known by its identity: its canonical path, or the path as given when the
// file does not exist. Identities compare exactly, so two files whose names differ only in
// case are two drivers. The cache file (".PBJ") and the language module (".LAN") are the
// PPD's canonical path with its extension replaced, exactly as written. A path, or a
// derived name, that does not fit the system's limits is refused, never cut.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "common/queued_lock.h"
#include "common/syncher.h"
#include "compiler/cfg_settings.h"

inline constexpr char16_t kCacheFileExtension[] = u".PBJ";
inline constexpr char16_t kLanguageModuleExtension[] = u".LAN";
// The resource of the language module that holds the extensions PPD.
inline constexpr char16_t kExtensionsResourceName[] = u"IDR_PPDEXTENSIONS";

class CfgSettingsManager {
 public:
  CfgSettingsManager();
  virtual ~CfgSettingsManager();
  CfgSettingsManager(const CfgSettingsManager&) = delete;
  CfgSettingsManager& operator=(const CfgSettingsManager&) = delete;

  // The process's manager, made on the first call (however many threads make it) and
  // destroyed at exit. It holds no manager when that could not be allocated.
  static Syncher<CfgSettingsManager>& GetInstance();

  // The identity of the PPD at `ppdPath`; empty when the path or its canonical form does
  // not fit the limits.
  static std::u16string FileIdentity(std::u16string_view ppdPath);
  // `path` with its extension replaced by `extension`; empty when the result does not fit
  // the limits.
  static std::u16string ReplaceExtension(std::u16string_view path, const char16_t* extension);

  // The settings of the PPD at `ppdPath`, locked by the calling thread (waiting while
  // another thread holds them), or null. The first call for a PPD makes its entry, with
  // the language module `languagePath` read for the resource `extensionsName` (both
  // ignored unless both are given); later calls get the same settings whatever they pass.
  CfgSettings* Acquire(const char16_t* ppdPath, const char16_t* languagePath,
                       const char16_t* extensionsName);
  // Acquire with the language module beside the PPD (its identity with the extension
  // ".LAN") and the extensions resource, resolving the identity once. Null, with no entry,
  // when the module's name does not fit the limits.
  CfgSettings* AcquireWithModule(const char16_t* ppdPath);
  // Releases the settings the calling thread acquired through `ppdPath` (the same text),
  // whatever the path names by now. Does nothing when the thread acquired nothing under
  // that text, or no longer holds what it acquired.
  void Release(const char16_t* ppdPath);
  // The number of PPD files with settings.
  size_t Count() const;

 private:
  struct Entry;

  // Acquire of the PPD whose identity (not empty) is already resolved.
  CfgSettings* AcquireIdentified(const char16_t* ppdPath, const std::u16string& identity,
                                 const char16_t* languagePath, const char16_t* extensionsName);

  // The settings of `identity`, made when absent; null when they cannot be made. Called
  // with the lock held.
  Syncher<CfgSettings>* FindOrCreateHeld(const std::u16string& identity,
                                         const char16_t* languagePath,
                                         const char16_t* extensionsName);

  mutable QueuedLock lock_;  // guards the two maps, never held while waiting for settings
  std::map<std::u16string, std::unique_ptr<Entry>> entries_;  // by identity
  // What each thread acquired, by the path text it gave: Release frees exactly that, even
  // when the text names another file by then (a link repointed, a file removed), and one
  // thread's acquire never changes what another thread's release frees.
  std::map<std::pair<std::thread::id, std::u16string>, Syncher<CfgSettings>*> lent_;
};

// The settings of the PPD at `ppdPath` with the language module beside it, locked by the
// calling thread; null without a manager or when they cannot be had. Pair each success
// with one ReleaseSettings of the same path on the same thread.
CfgSettings* AcquireSettings(const char16_t* ppdPath);
// Releases what AcquireSettings lent; does nothing unless path and settings are given.
void ReleaseSettings(const char16_t* ppdPath, CfgSettings* settings);
