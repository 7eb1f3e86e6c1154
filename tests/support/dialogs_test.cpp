/*
 * Table-driven tests cover how the dialog layer picks a button layout and a caption and icon, the
 * shared default texts, and what every dialog answers when no handler is installed. They also
 * cover how calls travel through a handler installed with SetDialogHandler, which returns the
 * handler it replaces. TRecordingHandler logs each call in order and replies with answers the test
 * sets beforehand. The InstalledHandlerTest fixture installs it in SetUp and expects it back in
 * TearDown, so each of its tests starts and ends with no handler installed.
 */
#include "support/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zindora {
namespace {

// The rows show that rules are tried in a fixed order and the first whose buttons are all present
// wins. With all six buttons set, Abort/Retry/Ignore beats Yes/No/Cancel; Yes/No/Retry lacks
// Cancel, so it falls to Yes/No. Any set that matches no rule falls back to Ok, including zero, a
// lone Cancel and Abort|Retry without Ignore.
TEST(DialogLayoutTest, FirstMatchingRuleChoosesTheButtons) {
  struct TRow {
    TMsgDlgButtons Buttons;
    TButtonLayout Expected;
  };
  const std::vector<TRow> Rows = {
      {mbAbort | mbRetry | mbIgnore, TButtonLayout::AbortRetryIgnore},
      {mbAbort | mbRetry | mbIgnore | mbYes | mbNo | mbCancel, TButtonLayout::AbortRetryIgnore},
      {mbYes | mbNo | mbCancel, TButtonLayout::YesNoCancel},
      {mbYes | mbNo | mbCancel | mbOK, TButtonLayout::YesNoCancel},
      {mbYes | mbNo, TButtonLayout::YesNo},
      {mbYes | mbNo | mbRetry | mbCancel, TButtonLayout::YesNoCancel},
      {mbYes | mbNo | mbRetry, TButtonLayout::YesNo},
      {mbRetry | mbCancel, TButtonLayout::RetryCancel},
      {mbRetry | mbCancel | mbOK, TButtonLayout::RetryCancel},
      {mbOK | mbCancel, TButtonLayout::OkCancel},
      {mbCancel, TButtonLayout::Ok},
      {mbYes, TButtonLayout::Ok},
      {mbAbort | mbRetry, TButtonLayout::Ok},
      {mbOK, TButtonLayout::Ok},
      {0, TButtonLayout::Ok},
  };
  for (const TRow& Row : Rows) EXPECT_EQ(ChooseButtonLayout(Row.Buttons), Row.Expected) << "buttons " << Row.Buttons;
}

TEST(DialogLayoutTest, DialogTypeChoosesCaptionAndIcon) {
  // DialogTexts returns one shared, writable table, so the test saves a copy and restores it at
  // the end; StartWithTheDefaults would fail if the changed Warning text leaked.
  TDialogTexts& Texts = DialogTexts();
  const TDialogTexts Saved = Texts;
  Texts.Warning = "警告";
  struct TRow {
    int DialogType;
    std::string Caption;
    TDialogIcon Icon;
  };
  // Only mtWarning uses the altered text; the other captions come from the untouched defaults.
  // Types outside the four known ones, such as 4 and -1, fall back to the Information caption and
  // icon.
  const std::vector<TRow> Rows = {
      {mtWarning, "警告", TDialogIcon::Warning},
      {mtError, "Error", TDialogIcon::Error},
      {mtConfirmation, "Confirmation", TDialogIcon::Question},
      {mtInformation, "Information", TDialogIcon::Information},
      {4, "Information", TDialogIcon::Information},
      {-1, "Information", TDialogIcon::Information},
  };
  for (const TRow& Row : Rows) {
    const TMessageBoxStyle Style = MessageBoxStyle(Row.DialogType);
    EXPECT_EQ(Style.Caption, Row.Caption) << "type " << Row.DialogType;
    EXPECT_EQ(Style.Icon, Row.Icon) << "type " << Row.DialogType;
  }
  Texts = Saved;
}

// This passes only while every test that edits the shared table puts it back.
TEST(DialogTextsTest, StartWithTheDefaults) {
  const TDialogTexts& Texts = DialogTexts();
  EXPECT_EQ(Texts.Ok, "OK");
  EXPECT_EQ(Texts.Cancel, "&Cancel");
  EXPECT_EQ(Texts.YesToAll, "Yes to &All");
  EXPECT_EQ(Texts.ReplaceFile, "Replace File :");
  EXPECT_EQ(Texts.ConfirmFileOverwrite, "Confirm File Overwrite");
  EXPECT_EQ(Texts.CanContinue, "Do you want to continue ?");
}

// With no handler installed, both queries report cancel and leave the caller's string as it was,
// and both confirmations answer qrCancel.
TEST(DefaultDialogsTest, AnswerCancelEverywhere) {
  std::string Value = "unchanged";
  EXPECT_FALSE(InputQueryDialog("Caption", "Prompt", Value));
  EXPECT_FALSE(PasswordQueryDialog("Caption", "Prompt", Value));
  EXPECT_EQ(Value, "unchanged");
  EXPECT_EQ(QueryFileOverwrite("old.txt", "new.txt", 1, 45000.0, 2, 45001.0), qrCancel);
  EXPECT_EQ(QueryContinue("Disk full", "a.txt", 3, 45000.0), qrCancel);
}

// With no handler, the box answers with the most cancelling button it would show: Cancel first,
// then No, then Abort, then OK. A lone Cancel maps to the Ok layout, as in the first table, so
// mrOk comes back.
TEST(DefaultDialogsTest, MessageBoxPicksTheMostCancellingButton) {
  struct TRow {
    TMsgDlgButtons Buttons;
    int Expected;
  };
  const std::vector<TRow> Rows = {
      {mbYes | mbNo | mbCancel, mrCancel},
      {mbOK | mbCancel, mrCancel},
      {mbRetry | mbCancel, mrCancel},
      {mbYes | mbNo, mrNo},
      {mbAbort | mbRetry | mbIgnore, mrAbort},
      {mbOK, mrOk},
      {mbCancel, mrOk},  // a lone Cancel is shown as OK
  };
  for (const TRow& Row : Rows) {
    EXPECT_EQ(EngineMessageBox("Text", mtConfirmation, Row.Buttons), Row.Expected) << "buttons " << Row.Buttons;
  }
}

// Records what the engine asked and answers as told.
class TRecordingHandler final : public TDialogHandler {
 public:
  // Both InputQuery and PasswordQuery return this value.
  bool QueryAnswer = true;
  std::string EditedValue;
  // Both confirmation overrides return this value.
  int ConfirmAnswer = qrYes;
  // Log in call order; message entries carry the type and button set as decimal numbers.
  std::vector<std::string> Calls;
  TQueryOverwriteParams Overwrite;
  TQueryContinueParams Continue;

  bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override {
    return Query("input", Caption, Prompt, Value);
  }
  bool PasswordQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override {
    return Query("password", Caption, Prompt, Value);
  }
  int QueryFileOverwrite(const TQueryOverwriteParams& Params) override {
    Calls.push_back("overwrite");
    Overwrite = Params;
    return ConfirmAnswer;
  }
  int QueryContinue(const TQueryContinueParams& Params) override {
    Calls.push_back("continue");
    Continue = Params;
    return ConfirmAnswer;
  }
  int MessageBox(const std::string& Text, int DialogType, TMsgDlgButtons Buttons) override {
    Calls.push_back("message " + Text + " " + std::to_string(DialogType) + " " + std::to_string(Buttons));
    // mrRetry differs from every default answer, so a result of mrRetry proves that the handler
    // answered.
    return mrRetry;
  }

 private:
  // The handler overwrites Value even when it returns false, so
  // CancelledQueryLeavesTheValueUntouched shows that the engine keeps the caller's string on
  // cancel.
  bool Query(const std::string& Kind, const std::string& Caption, const std::string& Prompt, std::string& Value) {
    Calls.push_back(Kind + " " + Caption + " " + Prompt + " " + Value);
    Value = EditedValue;
    return QueryAnswer;
  }
};

class InstalledHandlerTest : public testing::Test {
 protected:
  // SetUp expects nullptr, meaning no earlier test left a handler behind. TearDown both restores
  // the default and checks that nothing swapped the handler mid-test.
  void SetUp() override { EXPECT_EQ(SetDialogHandler(&Handler), nullptr); }
  void TearDown() override { EXPECT_EQ(SetDialogHandler(nullptr), &Handler); }

  TRecordingHandler Handler;
};

TEST_F(InstalledHandlerTest, CallsReachTheHandlerWithTheirParameters) {
  EXPECT_EQ(QueryFileOverwrite("old.txt", "new.txt", 10, 45000.5, 20, 45001.5), qrYes);
  EXPECT_EQ(Handler.Overwrite.ExistingName, "old.txt");
  EXPECT_EQ(Handler.Overwrite.NewName, "new.txt");
  EXPECT_EQ(Handler.Overwrite.ExistingSize, 10);
  EXPECT_EQ(Handler.Overwrite.ExistingDate, 45000.5);
  EXPECT_EQ(Handler.Overwrite.NewSize, 20);
  EXPECT_EQ(Handler.Overwrite.NewDate, 45001.5);

  Handler.ConfirmAnswer = qrYesToAll;
  // 5000000000 does not fit in 32 bits, so this checks that the entry size passes through
  // unclipped.
  EXPECT_EQ(QueryContinue("Disk full", "a.txt", 5000000000, 45002.0), qrYesToAll);
  EXPECT_EQ(Handler.Continue.ErrorText, "Disk full");
  EXPECT_EQ(Handler.Continue.EntryName, "a.txt");
  EXPECT_EQ(Handler.Continue.EntrySize, 5000000000);
  EXPECT_EQ(Handler.Continue.EntryDate, 45002.0);

  EXPECT_EQ(EngineMessageBox("Retry?", mtError, mbRetry | mbCancel), mrRetry);
  // The log shows mtError as 1 and mbRetry | mbCancel as 40.
  EXPECT_EQ(Handler.Calls, (std::vector<std::string>{"overwrite", "continue", "message Retry? 1 40"}));
}

TEST_F(InstalledHandlerTest, ConfirmedQueryHandsBackTheEditedValue) {
  Handler.EditedValue = "E:";
  std::string Drive = "D:";
  EXPECT_TRUE(InputQueryDialog("Disk", "Insert disk 2", Drive));
  EXPECT_EQ(Drive, "E:");
  Handler.EditedValue = "secret";
  std::string Key;
  EXPECT_TRUE(PasswordQueryDialog("Key", "Enter key", Key));
  EXPECT_EQ(Key, "secret");
  // The password entry ends in a space because Key was empty when asked.
  EXPECT_EQ(Handler.Calls, (std::vector<std::string>{"input Disk Insert disk 2 D:", "password Key Enter key "}));
}

TEST_F(InstalledHandlerTest, CancelledQueryLeavesTheValueUntouched) {
  Handler.QueryAnswer = false;
  Handler.EditedValue = "typed before cancelling";
  std::string Value = "original";
  EXPECT_FALSE(InputQueryDialog("Caption", "Prompt", Value));
  EXPECT_EQ(Value, "original");
  EXPECT_FALSE(PasswordQueryDialog("Caption", "Prompt", Value));
  EXPECT_EQ(Value, "original");
}

// The cut counts characters, not bytes. In the last row, 512 three-byte UTF-8 characters (1536
// bytes) come back as 511 characters, 1533 bytes.
TEST_F(InstalledHandlerTest, EditedValueIsCutTo511Characters) {
  struct TRow {
    const char* Label;
    std::string Edited;
    std::string Expected;
  };
  const std::string Chinese511 = [] {
    std::string Text;
    for (int Index = 0; Index < 511; ++Index) Text += "文";
    return Text;
  }();
  const std::vector<TRow> Rows = {
      {"exactly 511", std::string(511, 'a'), std::string(511, 'a')},
      {"512 loses the last", std::string(511, 'a') + "b", std::string(511, 'a')},
      {"far longer", std::string(2000, 'x'), std::string(511, 'x')},
      {"multi-byte characters are counted, not bytes", Chinese511 + "件", Chinese511},
  };
  for (const TRow& Row : Rows) {
    Handler.EditedValue = Row.Edited;
    std::string Value;
    EXPECT_TRUE(InputQueryDialog("Caption", "Prompt", Value)) << Row.Label;
    EXPECT_EQ(Value, Row.Expected) << Row.Label;
  }
}

TEST(SetDialogHandlerTest, NullRestoresTheDefault) {
  TRecordingHandler Handler;
  Handler.ConfirmAnswer = qrYes;
  EXPECT_EQ(SetDialogHandler(&Handler), nullptr);
  // While installed, the handler answers qrYes; after removal the default qrCancel returns. A
  // single logged call proves the second query never reached the handler.
  EXPECT_EQ(QueryContinue("e", "n", 0, 0), qrYes);
  EXPECT_EQ(SetDialogHandler(nullptr), &Handler);
  EXPECT_EQ(QueryContinue("e", "n", 0, 0), qrCancel);
  EXPECT_EQ(Handler.Calls.size(), 1u);
}

// The date is 45418 days plus 25690 seconds, which is 25690/86400 of a day.
TEST(SizeDateLineTest, GroupsThousandsAndAppendsTheDate) {
  // 2024-05-06 07:08:10 as an OLE date.
  const TDateTime Date = 45418.0 + (7 * 3600 + 8 * 60 + 10) / 86400.0;
  const std::string DateText = DateTimeToString(Date);
  EXPECT_EQ(DateText, "2024-05-06 07:08:10");
  struct TRow {
    std::int64_t Size;
    const char* Digits;
  };
  // Commas go every three digits counted from the right, and the minus sign stays ahead of the
  // grouping; 64-bit sizes such as 5000000000 group the same way.
  const std::vector<TRow> Rows = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {123456, "123,456"},
      {1234567, "1,234,567"},
      {-1234, "-1,234"},
      {5000000000, "5,000,000,000"},
  };
  for (const TRow& Row : Rows) {
    // The line is the grouped digits, " bytes" and two spaces, then the same date text that
    // DateTimeToString gives.
    EXPECT_EQ(FormatSizeDateLine(Row.Size, Date), std::string(Row.Digits) + " bytes  " + DateText);
  }
}

}  // namespace
}  // namespace zindora
