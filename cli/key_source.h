// Where the keys of one command come from, and which new keys are refused.
//
// A key comes from a key file (--key-file, its first line), from one line of
// standard input in scripts, or from the terminal: standard input when it is
// one, the controlling terminal with -p. Once handed in, a key serves every
// question of the command: a solid encrypted box asks for its new key when
// it is created and again when it is packed, and a script has one line.
//
// Every key goes through the box's key convention (the suffix for short
// keys) unless --raw-key is given. A new key is checked before it is used:
// a typed key shorter than the minimum, or a component key the cipher cannot
// take, is refused with the catalogue's text. On a terminal the question is
// asked again; a given key ends the command before anything is written.
#pragma once

#include <optional>
#include <string>

#include "engine/exceptions.h"
#include "engine/message_catalogue.h"

namespace zindora::cli {

// A script gave no key line. An abort, so that work that can go on without
// the key does (repair keeps encrypted files as they are); a command that
// ends on it names the cause instead of stopping silently.
class ENoKeyGiven : public EAbort {
 public:
  [[nodiscard]] const char* what() const noexcept override {
    return "no key: standard input ended before a key line (give the key as one line of standard input, with "
           "--key-file, or type it on the terminal with -p)";
  }
};

struct TKeySettings {
  bool RawKey = false;  // keys as typed, without the suffix
  bool StandardInputIsTerminal = false;
  bool AskOnTerminal = false;          // ask on the controlling terminal even in a script
  std::optional<std::string> KeyFile;  // the key is this file's first line
};

class TKeySource {
 public:
  TKeySource(TKeySettings Settings, const TArchMessages& Messages);

  // The key for data to be written: asked with confirmation on a terminal,
  // refused (EArchiver) when a given key does not qualify. EAbort when the
  // user gives up on the terminal, ENoKeyGiven when a script gives no line.
  [[nodiscard]] std::string NewKey();
  // The key for reading: not checked, the archive tells whether it fits.
  [[nodiscard]] std::string ExistingKey();

 private:
  [[nodiscard]] bool IsGiven() const { return FSettings.KeyFile || !AsksOnTerminal(); }
  [[nodiscard]] bool AsksOnTerminal() const { return FSettings.StandardInputIsTerminal || FSettings.AskOnTerminal; }
  // The key of the file or the script's line, read once.
  [[nodiscard]] std::string GivenKey() const;
  [[nodiscard]] std::string AskNewKeyOnTerminal() const;
  [[nodiscard]] std::string ComponentKeyOf(const std::string& Typed) const;

  TKeySettings FSettings;
  const TArchMessages& FMessages;
  std::optional<std::string> FKey;  // the component key handed in first
};

}  // namespace zindora::cli
