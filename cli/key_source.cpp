#include "cli/key_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "engine/archiver_root.h"
#include "engine/key_convention.h"
#include "terminal/terminal_echo.h"
#include "terminal/user_settings.h"

namespace zindora::cli {

namespace {

// Closes a descriptor this module opened.
class TDescriptor {
 public:
  explicit TDescriptor(int Value) : FValue(Value) {}
  ~TDescriptor() {
    if (FValue >= 0) ::close(FValue);
  }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  [[nodiscard]] int Get() const { return FValue; }

 private:
  int FValue;
};

// Reads up to the end of the line (not kept) or of the input; false when
// nothing at all came.
bool ReadLine(int Descriptor, std::string& Line) {
  Line.clear();
  bool ReadAny = false;
  char Character = 0;
  for (;;) {
    const ssize_t Read = ::read(Descriptor, &Character, 1);
    if (Read < 0 && errno == EINTR) continue;
    if (Read <= 0 || Character == '\n') return ReadAny || Read > 0;
    Line += Character;
    ReadAny = true;
  }
}

// A key's line may end as a Windows editor ends it: the same key typed
// later would not match with the carriage return kept.
std::string WithoutCarriageReturn(std::string Line) {
  if (!Line.empty() && Line.back() == '\r') Line.pop_back();
  return Line;
}

std::string ReadKeyFile(const std::string& Name) {
  const TDescriptor File(::open(Name.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat Info {};
  if (File.Get() < 0 || ::fstat(File.Get(), &Info) != 0)
    throw EArchiver(Name + ": the key file cannot be read: " + std::strerror(errno));
  // As ssh does with private keys: a key others may read is no secret.
  if ((Info.st_mode & 077) != 0) {
    char Mode[8];
    std::snprintf(Mode, sizeof Mode, "%04o", static_cast<unsigned>(Info.st_mode & 07777));
    throw EArchiver(Name + ": the key file may be read by others (mode " + Mode +
                    "); it must be private to its owner (chmod 600)");
  }
  std::string Line;
  if (!ReadLine(File.Get(), Line)) throw EArchiver(Name + ": the key file is empty");
  return Line;
}

// The terminal keys are typed on: standard input when it is one, else the
// controlling terminal. Questions go where the answers come from.
class TKeyTerminal {
 public:
  explicit TKeyTerminal(bool UseStandardInput)
      : FOpened(UseStandardInput ? -1 : ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY)),
        FInput(UseStandardInput ? STDIN_FILENO : FOpened.Get()),
        FOutput(UseStandardInput ? STDERR_FILENO : FOpened.Get()) {
    if (FInput < 0) throw EArchiver(std::string("no terminal to ask for the key on: ") + std::strerror(errno));
  }

  void Say(const std::string& Text) const { Write(Text + '\n'); }
  // Asks without echo; false at the end of input.
  [[nodiscard]] bool Ask(const std::string& Prompt, std::string& Answer) const {
    // Echo goes off before the question shows: whatever is typed after it stays unseen.
    const terminal::TEchoOff Silent(FInput);
    Write(Prompt + ' ');
    const bool Answered = ReadLine(FInput, Answer);
    Write("\n");
    return Answered;
  }

 private:
  void Write(const std::string& Text) const {
    std::cerr.flush();
    for (std::size_t Done = 0; Done < Text.size();) {
      const ssize_t Written = ::write(FOutput, Text.data() + Done, Text.size() - Done);
      if (Written < 0 && errno == EINTR) continue;
      if (Written <= 0) return;  // a closed terminal: the answer will not come either
      Done += static_cast<std::size_t>(Written);
    }
  }

  TDescriptor FOpened;
  int FInput;
  int FOutput;
};

}  // namespace

TKeySource::TKeySource(TKeySettings Settings, const TArchMessages& Messages)
    : FSettings(std::move(Settings)), FMessages(Messages) {}

std::string TKeySource::ComponentKeyOf(const std::string& Typed) const {
  return FSettings.RawKey ? Typed : ComponentKey(Typed, terminal::KeySuffixSetting());
}

std::string TKeySource::GivenKey() const {
  if (FSettings.KeyFile) return WithoutCarriageReturn(ReadKeyFile(*FSettings.KeyFile));
  std::string Line;
  if (!ReadLine(STDIN_FILENO, Line)) throw ENoKeyGiven();
  return WithoutCarriageReturn(Line);
}

std::string TKeySource::NewKey() {
  if (FKey) return *FKey;
  if (!IsGiven()) return *(FKey = AskNewKeyOnTerminal());
  const std::string Typed = GivenKey();
  const std::string Key = ComponentKeyOf(Typed);
  if (const std::string Refusal = NewKeyRefusal(Typed, Key, FMessages); !Refusal.empty()) throw EArchiver(Refusal);
  return *(FKey = Key);
}

std::string TKeySource::ExistingKey() {
  if (FKey) return *FKey;
  if (IsGiven()) return *(FKey = ComponentKeyOf(GivenKey()));
  const TKeyTerminal Terminal(FSettings.StandardInputIsTerminal);
  std::string Typed;
  if (!Terminal.Ask(FMessages.EnterDecryptKey, Typed)) throw EAbort();
  return *(FKey = ComponentKeyOf(Typed));
}

std::string TKeySource::AskNewKeyOnTerminal() const {
  const TKeyTerminal Terminal(FSettings.StandardInputIsTerminal);
  for (;;) {
    std::string Typed;
    if (!Terminal.Ask(FMessages.EnterCryptKey, Typed)) throw EAbort();
    const std::string Key = ComponentKeyOf(Typed);
    if (const std::string Refusal = NewKeyRefusal(Typed, Key, FMessages); !Refusal.empty()) {
      Terminal.Say(Refusal);
      continue;
    }
    std::string Confirmation;
    if (!Terminal.Ask(FMessages.ConfirmCryptKey, Confirmation)) throw EAbort();
    if (Confirmation == Typed) return Key;
    Terminal.Say(FMessages.KeyNotConfirmed);
  }
}

}  // namespace zindora::cli
