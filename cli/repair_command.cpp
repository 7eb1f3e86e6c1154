/*
 * Runs the repair command. It refuses an output path that already exists, opens the damaged
 * archive in a session and lets TArchiveRepair write the repaired copy, with its OnItem callback
 * printing one line per item as each is decided. Afterwards it prints either a JSON report or a
 * plain summary. The exit code is a warning when anything was lost and ok otherwise. CauseText and
 * OutcomeName turn the enums into the texts that both outputs share.
 */
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <filesystem>
#include <iostream>

#include "cli/commands.h"
#include "engine/archive_repair.h"
#include "terminal/entry_patterns.h"
#include "terminal/terminal_text.h"

namespace zindora::cli {

namespace {

// None maps to empty text. ReportJson leaves the "cause" key out for None instead of writing that
// empty text.
std::string CauseText(TRepairCause Cause) {
  switch (Cause) {
    case TRepairCause::None:
      return "";
    case TRepairCause::NoKey:
      return "encrypted, not verified: no key";
    case TRepairCause::KeyDoesNotFit:
      return "encrypted, not verified: the key does not fit";
    case TRepairCause::BadChecksum:
      return "bad checksum";
    case TRepairCause::DoesNotUncompress:
      return "does not uncompress";
    case TRepairCause::DamagedBlockRecord:
      return "damaged block record";
    case TRepairCause::SizeMismatch:
      return "its blocks do not add up to its size";
    case TRepairCause::DamagedEntryRecord:
      return "damaged entry record";
    case TRepairCause::Truncated:
      return "truncated";
    case TRepairCause::MissingSegment:
      return "missing segment";
    case TRepairCause::BrokenContinuation:
      return "the next segment does not continue it";
    case TRepairCause::DamagedArea:
      return "damaged area";
    case TRepairCause::TooLarge:
      return "the repaired archive would pass 2 GiB";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

std::string OutcomeName(TRepairOutcome Outcome) {
  switch (Outcome) {
    case TRepairOutcome::Kept:
      return "kept";
    case TRepairOutcome::KeptUnverified:
      return "kept unverified";
    case TRepairOutcome::Lost:
      return "lost";
  }
  return "";
}

// What an item is called in the report: its path, or where the nameless
// damage lies.
std::string ItemName(const TRepairItem& Item, const TNameEncoding& Encoding) {
  // A named item is shown by its path, converted from the archive's stored encoding to the native
  // one.
  if (!Item.Name.empty()) return terminal::EntryPath(Encoding.ToNative(Item.Name));
  // For example, segment 3 gives "the files of segment 3".
  if (Item.Cause == TRepairCause::MissingSegment) return "the files of segment " + std::to_string(Item.Segment);
  // For example, "unknown entries in segment 2 at 4096 (512 bytes)".
  return "unknown entries in segment " + std::to_string(Item.Segment) + " at " + std::to_string(Item.Offset) + " (" +
         std::to_string(Item.Length) + " bytes)";
}

// "kept NAME", "kept NAME (encrypted, not verified: no key)", "lost NAME: cause".
std::string ItemLine(const TRepairItem& Item, const TNameEncoding& Encoding) {
  const std::string Name = ItemName(Item, Encoding);
  switch (Item.Outcome) {
    case TRepairOutcome::Kept:
      return "kept " + Name;
    case TRepairOutcome::KeptUnverified:
      return "kept " + Name + " (" + CauseText(Item.Cause) + ")";
    case TRepairOutcome::Lost:
      break;
  }
  // Lost leaves the switch to reach this line, as does any outcome value outside the enum.
  return "lost " + Name + ": " + CauseText(Item.Cause);
}

nlohmann::json ReportJson(const TRepairReport& Report, const std::string& Out, const TNameEncoding& Encoding) {
  nlohmann::json Items = nlohmann::json::array();
  for (const TRepairItem& Item : Report.Items) {
    // Every item carries its result and segment. The path appears only for named items, and offset
    // and length only for a damaged area.
    nlohmann::json Entry = {{"result", OutcomeName(Item.Outcome)}, {"segment", Item.Segment}};
    if (!Item.Name.empty()) Entry["path"] = terminal::EntryPath(Encoding.ToNative(Item.Name));
    if (Item.Cause != TRepairCause::None) Entry["cause"] = CauseText(Item.Cause);
    if (Item.Cause == TRepairCause::DamagedArea) {
      Entry["offset"] = Item.Offset;
      Entry["length"] = Item.Length;
    }
    Items.push_back(std::move(Entry));
  }
  // "kept" adds verified and unverified items together, the same total the plain summary prints.
  return {{"output", Out},
          {"solid", Report.Solid},
          {"header_damaged", Report.HeaderDamaged},
          {"block_size", Report.BlockSize},
          {"kept", Report.Count(TRepairOutcome::Kept) + Report.Count(TRepairOutcome::KeptUnverified)},
          {"lost", Report.Count(TRepairOutcome::Lost)},
          {"items", Items}};
}

}  // namespace

int RunRepair(const TRepairCommand& Command, const TSessionSettings& Settings) {
  return RunGuarded(Command.Damaged, [&] {
    // The damaged archive is never the target, nor anything else that exists.
    struct stat Info {};
    // lstat does not follow a symbolic link, so even a link whose target is missing counts as
    // existing and is refused.
    if (::lstat(Command.Out.c_str(), &Info) == 0) {
      std::cerr << "zindora-cli: " << Command.Out << ": exists already; the repaired archive needs a new name\n";
      return kExitFatal;
    }
    // Both paths are made absolute before the session opens the damaged one. The JSON reports Out
    // in this absolute form, while the plain summary prints the name as typed.
    const std::string Damaged = std::filesystem::absolute(Command.Damaged).string();
    const std::string Out = std::filesystem::absolute(Command.Out).string();
    TArchiveSession Session(Damaged, Settings);
    const TNameEncoding& Encoding = Session.Archive().NameEncoding();
    TArchiveRepair Repair(Session.Archive());
    Repair.OnItem = [&](const TRepairItem& Item) {
      // JSON mode prints nothing per item, and Quiet keeps only the lost lines.
      if (Command.Json || (Settings.Quiet && Item.Outcome != TRepairOutcome::Lost)) return;
      // The progress display is cleared first so the item line does not mix with it.
      Session.ClearProgress();
      std::cout << terminal::ForStandardOutput(ItemLine(Item, Encoding)) << std::endl;
    };
    const TRepairReport Report = Repair.Repair(Damaged, Out);
    // The last progress output is cleared before the summary.
    Session.ClearProgress();
    const std::size_t Lost = Report.Count(TRepairOutcome::Lost);
    if (Command.Json) {
      // dump(1) indents each nesting level by one space.
      std::cout << ReportJson(Report, Out, Encoding).dump(1) << '\n';
    } else {
      if (Report.HeaderDamaged)
        std::cout << "the header is damaged: read as one unsegmented, non-solid archive whose entry records follow "
                     "the header's fixed fields; block size "
                  << Report.BlockSize << " learnt from the blocks\n";
      const std::size_t Unverified = Report.Count(TRepairOutcome::KeptUnverified);
      std::cout << (Report.Solid ? "solid archive, kept whole or not at all: " : "")
                << Report.Count(TRepairOutcome::Kept) + Unverified << " kept";
      if (Unverified > 0) std::cout << " (" << Unverified << " encrypted and not verified)";
      std::cout << ", " << Lost << " lost; written to " << Command.Out << '\n';
    }
    // Any lost item turns the result into a warning, even though the repaired archive was written.
    return Lost > 0 ? kExitWarning : kExitOk;
  });
}

}  // namespace zindora::cli
