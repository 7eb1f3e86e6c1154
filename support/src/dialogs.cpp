/*
 * Routes engine dialogs to a pluggable handler and maps button sets to fixed layouts. Every query
 * and message goes through Handler(), which uses the handler installed by SetDialogHandler or,
 * when there is none, a built-in one that cancels everything. ChooseButtonLayout reduces a button
 * set to one layout, and LayoutResults gives the results that layout offers. The cancelling
 * handler uses those results to pick its answer.
 */
#include "support/dialogs.h"

#include "support/number_format.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace zindora {

namespace {

struct TLayoutRule {
  TMsgDlgButtons Required;
  TButtonLayout Layout;
};

// Checked in order; the first rule whose buttons are all present wins.
constexpr std::array<TLayoutRule, 5> kLayoutRules{{
    {mbAbort | mbRetry | mbIgnore, TButtonLayout::AbortRetryIgnore},
    {mbYes | mbNo | mbCancel, TButtonLayout::YesNoCancel},
    {mbYes | mbNo, TButtonLayout::YesNo},
    {mbRetry | mbCancel, TButtonLayout::RetryCancel},
    {mbOK | mbCancel, TButtonLayout::OkCancel},
}};

constexpr std::array kAbortRetryIgnore{mrAbort, mrRetry, mrIgnore};
constexpr std::array kYesNoCancel{mrYes, mrNo, mrCancel};
constexpr std::array kYesNo{mrYes, mrNo};
constexpr std::array kRetryCancel{mrRetry, mrCancel};
constexpr std::array kOkCancel{mrOk, mrCancel};
constexpr std::array kOk{mrOk};

// Most cancelling first.
constexpr std::array kCancellingResults{mrCancel, mrNo, mrAbort, mrOk};

TCancellingDialogHandler GDefaultHandler;
// Not owned here: SetDialogHandler only swaps the pointer, and nothing in this file deletes it.
std::atomic<TDialogHandler*> GInstalledHandler{nullptr};

TDialogHandler& Handler() {
  TDialogHandler* const Installed = GInstalledHandler.load();
  return Installed != nullptr ? *Installed : GDefaultHandler;
}

// Cuts Text after MaxCharacters UTF-8 characters without splitting one.
std::string LimitCharacters(const std::string& Text, std::size_t MaxCharacters) {
  // A byte starts a character unless it is a continuation byte (10xxxxxx). Cutting before the
  // start that passes the limit keeps multibyte sequences whole: "héllo" with a limit of 2 counts
  // h, then é (two bytes, one start), then l as the third, and returns "hé".
  std::size_t Characters = 0;
  for (std::size_t Position = 0; Position < Text.size(); ++Position) {
    const bool StartsCharacter = (static_cast<unsigned char>(Text[Position]) & 0xC0) != 0x80;
    if (StartsCharacter && ++Characters > MaxCharacters) return Text.substr(0, Position);
  }
  return Text;
}

using TQueryMethod = bool (TDialogHandler::*)(const std::string&, const std::string&, std::string&);

// The handler edits a copy, so a cancelled query leaves the caller's value as it was.
bool RunQuery(TQueryMethod Method, const std::string& Caption, const std::string& Prompt, std::string& Value) {
  TQueryParams Params{Caption, Prompt, Value};
  if (!(Handler().*Method)(Params.Caption, Params.Prompt, Params.Value)) return false;
  // Only an accepted answer reaches the caller, cut to kMaxQueryLength characters.
  Value = LimitCharacters(Params.Value, kMaxQueryLength);
  return true;
}

}  // namespace

// A single shared instance, built on first use; MessageBoxStyle reads its captions from it.
TDialogTexts& DialogTexts() {
  static TDialogTexts Texts;
  return Texts;
}

// Rule order settles overlaps: Yes|No|Cancel matches YesNoCancel before the YesNo rule is tried. A
// set that no rule covers, such as OK alone, falls back to Ok.
TButtonLayout ChooseButtonLayout(TMsgDlgButtons Buttons) {
  for (const TLayoutRule& Rule : kLayoutRules) {
    if ((Buttons & Rule.Required) == Rule.Required) return Rule.Layout;
  }
  return TButtonLayout::Ok;
}

std::span<const int> LayoutResults(TButtonLayout Layout) {
  switch (Layout) {
    case TButtonLayout::AbortRetryIgnore:
      return kAbortRetryIgnore;
    case TButtonLayout::YesNoCancel:
      return kYesNoCancel;
    case TButtonLayout::YesNo:
      return kYesNo;
    case TButtonLayout::RetryCancel:
      return kRetryCancel;
    case TButtonLayout::OkCancel:
      return kOkCancel;
    case TButtonLayout::Ok:
      break;
  }
  return kOk;
}

// Any type other than warning, error or confirmation gets the information caption and icon.
TMessageBoxStyle MessageBoxStyle(int DialogType) {
  const TDialogTexts& Texts = DialogTexts();
  switch (DialogType) {
    case mtWarning:
      return {Texts.Warning, TDialogIcon::Warning};
    case mtError:
      return {Texts.Error, TDialogIcon::Error};
    case mtConfirmation:
      return {Texts.Confirmation, TDialogIcon::Question};
    default:
      return {Texts.Information, TDialogIcon::Information};
  }
}

std::string FormatSizeDateLine(std::int64_t Size, TDateTime Date) {
  return FormatThousands(Size) + " bytes  " + DateTimeToString(Date);
}

bool TCancellingDialogHandler::InputQuery(const std::string&, const std::string&, std::string&) { return false; }

bool TCancellingDialogHandler::PasswordQuery(const std::string&, const std::string&, std::string&) { return false; }

int TCancellingDialogHandler::QueryFileOverwrite(const TQueryOverwriteParams&) { return qrCancel; }

int TCancellingDialogHandler::QueryContinue(const TQueryContinueParams&) { return qrCancel; }

// Returns the most cancelling result the chosen layout offers: YesNo gives mrNo, AbortRetryIgnore
// gives mrAbort, and a lone Ok gives mrOk.
int TCancellingDialogHandler::MessageBox(const std::string&, int, TMsgDlgButtons Buttons) {
  const std::span<const int> Offered = LayoutResults(ChooseButtonLayout(Buttons));
  for (const int Result : kCancellingResults) {
    if (std::find(Offered.begin(), Offered.end(), Result) != Offered.end()) return Result;
  }
  return mrOk;
}

// Returns the previous handler; passing nullptr goes back to the cancelling default.
TDialogHandler* SetDialogHandler(TDialogHandler* NewHandler) { return GInstalledHandler.exchange(NewHandler); }

bool InputQueryDialog(const std::string& Caption, const std::string& Prompt, std::string& Value) {
  return RunQuery(&TDialogHandler::InputQuery, Caption, Prompt, Value);
}

bool PasswordQueryDialog(const std::string& Caption, const std::string& Prompt, std::string& Value) {
  return RunQuery(&TDialogHandler::PasswordQuery, Caption, Prompt, Value);
}

int QueryFileOverwrite(const std::string& ExistingName, const std::string& NewName, std::int64_t ExistingSize,
                       TDateTime ExistingDate, std::int64_t NewSize, TDateTime NewDate) {
  // The params struct takes both sizes before both dates, so the arguments are reordered here.
  return Handler().QueryFileOverwrite({ExistingName, NewName, ExistingSize, NewSize, ExistingDate, NewDate});
}

int QueryContinue(const std::string& ErrorText, const std::string& EntryName, std::int64_t EntrySize,
                  TDateTime EntryDate) {
  return Handler().QueryContinue({ErrorText, EntryName, EntrySize, EntryDate});
}

int EngineMessageBox(const std::string& Text, int DialogType, TMsgDlgButtons Buttons) {
  return Handler().MessageBox(Text, DialogType, Buttons);
}

}  // namespace zindora
