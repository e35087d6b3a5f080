// Filing statements into feature entries and buckets.
#include <string_view>
#include <unordered_map>

#include "platform/codepage.h"
#include "ppd/ppd_settings.h"

namespace PPDParser {

namespace {

// These are bucket indices into `buckets`. They are the same numbers as the group column of the
// keyword table, so a row's group can serve as a bucket directly.
constexpr size_t kGeneralBucket = 1;
constexpr size_t kInstallableBucket = 2;
constexpr size_t kDriverPropertiesBucket = 3;
constexpr size_t kUserInterfaceBucket = 5;
constexpr size_t kPrivateUIBucket = 6;
constexpr size_t kPrivateNonUIBucket = 7;

// An entry's name without a leading "*Default" or "*?" (its '*' kept). Most names have
// neither and are returned as they are; the others are built in `scratch`.
std::u16string_view NormalisedName(std::u16string_view name, std::u16string& scratch) {
  // Only a name whose second character is 'D' or '?' can carry either prefix, so other names skip
  // both comparisons. For example, "*DefaultPageSize" becomes "*PageSize" in scratch, while
  // "*Duplex" passes this test but matches neither prefix and is returned as is.
  if (name.size() < 2 || (name[1] != u'D' && name[1] != u'?')) return name;
  for (const std::u16string_view prefix :
       {std::u16string_view(u"*Default"), std::u16string_view(u"*?")}) {
    if (name.starts_with(prefix)) {
      scratch.assign(1, u'*');
      scratch.append(name.substr(prefix.size()));
      // The view points into scratch and stays valid only until the next call reuses it.
      return scratch;
    }
  }
  return name;
}

// Finds entries by name in each bucket while grouping.
class BucketIndex {
 public:
  BucketIndex(std::array<Bucket, kBucketCount>& buckets, std::pmr::memory_resource* lists)
      : buckets_(buckets), lists_(lists) {}

  CPPDEntry* Find(size_t bucket, std::u16string_view name) const {
    const auto it = byName_[bucket].find(name);
    return it == byName_[bucket].end() ? nullptr : it->second;
  }

  // The entry's name is copied only when the entry is created. Runs of statements with the
  // same keyword ("*UIConstraints", "*Font") are common, so the last entry is tried first.
  CPPDEntry* FindOrCreate(size_t bucket, std::u16string_view name, int kind) {
    if (last_ && lastBucket_ == bucket && TextsEqual(last_->name, name)) return last_;
    CPPDEntry* entry = Find(bucket, name);
    if (!entry) {
      // The kind is that of the first statement filed under the name; later statements never
      // change it.
      auto created = std::make_unique<CPPDEntry>(kind, std::u16string(name), lists_);
      entry = created.get();
      buckets_[bucket].push_back(std::move(created));
      // The key views the name inside the heap-held entry. That entry stays put when the bucket's
      // vector grows, so the key stays valid.
      byName_[bucket].emplace(entry->name, entry);
    }
    last_ = entry;
    lastBucket_ = bucket;
    return entry;
  }

 private:
  std::array<Bucket, kBucketCount>& buckets_;
  std::pmr::memory_resource* lists_;
  std::array<std::unordered_map<std::u16string_view, CPPDEntry*>, kBucketCount> byName_;
  CPPDEntry* last_ = nullptr;
  size_t lastBucket_ = 0;
};

}  // namespace

int CPPDSettings::Group() {
  // Everything is cleared first, so Group can run again over the same statements.
  for (Bucket& bucket : buckets) bucket.clear();
  uiConstraints = nullptr;
  nonUIConstraints = nullptr;

  BucketIndex index(buckets, &statementMemory_);
  const CPPDStmtInfo info;
  size_t currentBucket = kGeneralBucket;
  CPPDEntry* openEntry = nullptr;
  std::u16string scratch;                   // a normalised name that differs from the statement's
  const CPPDStmt* openStatement = nullptr;  // the "*OpenUI" of openEntry
  const auto warn = [this](const CPPDStmt& statement, std::string message,
                           Diagnostic::Kind kind = Diagnostic::Kind::kSyntax) {
    Report(statement, Diagnostic::Severity::kWarning, kind, std::move(message));
  };
  const auto blockOf = [](const CPPDStmt& openUI) {
    return "the feature block of " + platform::WideToUtf8(openUI.option) + " (line " +
           std::to_string(openUI.line) + ")";
  };

  for (const CPPDStmt* statement : statements) {
    // A statement with an error or without a keyword row gets id -1. It falls through to the
    // default case and is filed under its keyword.
    const bool special = statement->error == kErrorNone && statement->entry;
    const int id = special ? statement->entry->id : -1;
    int kind = kEntryOptions;
    std::u16string_view name = statement->keyword;
    size_t target = currentBucket;
    int group = statement->group;

    switch (id) {
      case kIdOpenGroup:
        // Only a group opened from the general bucket picks a bucket. The group's name chooses
        // installable options or driver properties, and any other name chooses the user-interface
        // bucket.
        if (currentBucket == kGeneralBucket) {
          if (statement->value == u"InstallableOptions") {
            currentBucket = kInstallableBucket;
          } else if (statement->value == u"DriverProperties") {
            currentBucket = kDriverPropertiesBucket;
          } else {
            currentBucket = kUserInterfaceBucket;
          }
        } else if (diagnostics()) {
          warn(*statement, "a group inside a group is ignored");
        }
        continue;
      case kIdCloseGroup:
        if (currentBucket == kGeneralBucket && diagnostics()) warn(*statement, "no group is open");
        // Any close returns to the general bucket; nesting is not counted.
        currentBucket = kGeneralBucket;
        continue;
      case kIdOpenSubGroup:
      case kIdCloseSubGroup:
        continue;
      case kIdCloseUI:
        if (!openEntry && diagnostics()) warn(*statement, "no feature block is open");
        openEntry = nullptr;
        openStatement = nullptr;
        continue;
      case kIdOpenUI: {
        if (openEntry && diagnostics()) {
          warn(*statement,
               "opens a block inside " + blockOf(*openStatement) + ", whose statement it becomes");
        }
        // An OpenUI entry is named by its option keyword, and its group comes from that keyword's
        // own row. So "*OpenUI *InputSlot" (group 5) lands in the user-interface bucket whatever
        // group is open. An unknown feature has group 0 and stays in the current bucket, or,
        // outside any group, goes to the OpenUI row's bucket.
        name = statement->option;
        if (currentBucket == kGeneralBucket) {
          target = static_cast<size_t>(statement->entry->group);
        }
        const KeywordRow* optionRow = info.FindKeyword(statement->option);
        group = optionRow ? optionRow->group : 0;
        break;
      }
      case kIdRange:
      case kIdUnitRange:
        kind = kEntryRange;
        name = statement->option;
        break;
      case kIdFloatRange:
        kind = kEntryFloatRange;
        name = statement->option;
        break;
      case kIdJobNote:
        kind = kEntryNote;
        name = statement->option;
        break;
      case kIdStringSoup:
        kind = kEntryStringSoup;
        name = statement->option;
        break;
      case kIdMixedMedia:
        kind = kEntryMixedMedia;
        name = statement->option;
        break;
      case kIdUIConstraints:
      case kIdNonUIConstraints:
        // Constraint statements keep their keyword as name, so all "*UIConstraints" of one bucket
        // share one entry.
        kind = kEntryConstraints;
        break;
      default:
        break;
    }

    // Inside an open feature block, every statement goes to the block's entry whatever its
    // keyword, and skips the bucket choice below.
    CPPDEntry* filedInto = openEntry;
    if (!filedInto) {
      if (group > 0 && static_cast<size_t>(group) < kBucketCount) {
        target = static_cast<size_t>(group);
      }
      const std::u16string_view entryName = NormalisedName(name, scratch);
      // A private non-UI statement joins an entry of the same name already in the private UI
      // bucket instead of starting its own.
      if (group == static_cast<int>(kPrivateNonUIBucket) &&
          index.Find(kPrivateUIBucket, entryName)) {
        target = kPrivateUIBucket;
      }
      filedInto = index.FindOrCreate(target, entryName, kind);
      // Only an OpenUI outside a block opens one. A nested OpenUI is filed into the outer entry,
      // and the outer block stays open.
      if (id == kIdOpenUI) {
        openEntry = filedInto;
        openStatement = statement;
      }
    }
    filedInto->AddStatement(statement);

    // The first entry that receives each kind of constraint is kept. Later statements of that kind
    // filed into another entry, through a different bucket or an open block, draw the warning
    // below.
    if (id == kIdUIConstraints && !uiConstraints) uiConstraints = filedInto;
    if (id == kIdNonUIConstraints && !nonUIConstraints) nonUIConstraints = filedInto;
    // Only the first entry of each kind of constraint is compiled.
    const CPPDEntry* compiled = id == kIdUIConstraints      ? uiConstraints
                                : id == kIdNonUIConstraints ? nonUIConstraints
                                                            : filedInto;
    if (filedInto != compiled && diagnostics()) {
      warn(
          *statement,
          openStatement
              ? "stands inside " + blockOf(*openStatement) + " and is not applied"
              : "stands in another group than the first constraints of its kind and is not applied",
          Diagnostic::Kind::kConstraint);
    }
  }
  // A block still open after the last statement is reported at its OpenUI.
  if (openStatement && diagnostics()) warn(*openStatement, "the feature block is never closed");
  return 1;
}

}  // namespace PPDParser
